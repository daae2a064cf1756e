// Text input fields: editing keys in insert and overwrite mode at every
// edge of the text, the buffer's capacity, "Length" and "CursorPos" written
// out of range, the click that takes the focus and places the cursor, and
// the drawing: padded text, the second line of a multi-line text, the
// cursor picture of each mode, the disabled font and a broken buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/gui_button.h"
#include "gui/gui_scrollbar.h"
#include "gui/gui_textinput.h"
#include "gui_widget_fixture.h"
#include "res/resprop.h"

namespace {

struct GuiKeys : GuiTest {
    using GuiTest::Send;
};

enum { LEFT = 302, RIGHT = 303, INSERT = 305, BACKSPACE = 8, DELETE = 308, ENTER = 10, HOME = 306 };

class GuiTextinputTest : public GuiWidgetTest {
protected:
    void SetUp() override
    {
        GuiWidgetTest::SetUp();
        GuiTextinputTypeID();
        guitest::ignored.insert("@mousemove");
        // Cursor pictures, 1 x 2: insert mode shows the overwrite picture (C),
        // overwrite mode the insert picture (D).
        Picture("overwrite_cursor.pcx", {"C", "C"});
        Picture("insert_cursor.pcx", {"D", "D"});
    }

    // A field of 20 x 16 (a text area of 12 x 8) at (0, 0) in a layer, given the focus by a click
    // at its right edge (the cursor goes to the end of a short text).
    static GuiTextinput *Field(const std::string &props)
    {
        Layer("ui.gl", "{ ChildID = { GuiTextinput(\"t\") { Width = 20; Height = 16; " + props + " } }; }");
        Frame();
        GuiPointer::Move(19, 1);
        GuiPointer::Press(19, 1);
        GuiPointer::Release(19, 1);
        return (GuiTextinput *)Named("ui.gl/t");
    }

    static void Key(int code, int flags = 0)
    {
        GuiKeys::Send(INPUT_DEVICE_KEYBOARD, code, INPUT_FLAG_PRESSED | flags, 0, 0);
        GuiKeys::Send(INPUT_DEVICE_KEYBOARD, code, INPUT_FLAG_RELEASED | flags, 0, 0);
    }

    // Keys of a script: letters type themselves ('W' with shift), '<' '>'
    // the arrows, '^' INSERT, '-' BACKSPACE, 'x' DELETE, '|' ENTER, 'h' HOME.
    static void Keys(const std::string &keys)
    {
        for (char c : keys) {
            switch (c) {
            case '<': Key(LEFT); break;
            case '>': Key(RIGHT); break;
            case '^': Key(INSERT); break;
            case '-': Key(BACKSPACE); break;
            case 'x': Key(DELETE); break;
            case '|': Key(ENTER); break;
            case 'h': Key(HOME); break;
            case 'W': Key('w', INPUT_FLAG_SHIFT); break;
            default: Key(c); break;
            }
        }
    }

    static std::string Text(GuiTextinput *t)
    {
        return t->tiText;
    }
};

TEST_F(GuiTextinputTest, KeysEditInInsertAndOverwriteModeAtEveryEdge)
{
    struct {
        const char *props;
        const char *keys;
        const char *text;
        int cursor;
    } cases[] = {
        {"", "iW", "iW", 2},
        {"InputText = \"ab\";", "<<i", "iab", 1},          // insert before the first character
        {"InputText = \"ab\"; Overwrite = 1;", "<<i", "ib", 1},
        {"InputText = \"ab\"; Overwrite = 1;", "i", "abi", 3}, // appended at the end
        {"InputText = \"ab\";", "^<i^i", "aii", 3},          // INSERT switches back and forth
        {"InputText = \"abc\";", "<-", "ac", 1},
        {"InputText = \"abc\";", "<<<-", "abc", 0},          // BACKSPACE at the start
        {"InputText = \"abc\";", "<x", "ab", 2},
        {"InputText = \"abc\";", "x>>", "abc", 3},           // DELETE at the end; RIGHT stops there
        {"InputText = \"abc\";", "h<<<<<", "abc", 0},        // no HOME; LEFT stops at 0
        {"InputText = \"ab\";", "|", "ab", 2},               // ENTER on a single line
        {"InputText = \"ab\"; Multiline = 1;", "<|", "a\nb", 2},
        {"InputText = 4:\"abc\";", "i<i", "abc", 2},         // full: 3 characters in 4 bytes
        {"InputText = 4:\"abc\"; Overwrite = 1;", "i<<<i", "ibc", 1},
        {"InputText = \"ab\"; InputDisabled = 1;", "i-", "ab", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.props) + " keys " + c.keys);
        ResMark("case");
        GuiTextinput *t = Field(c.props);
        Keys(c.keys);
        EXPECT_EQ(Text(t), c.text);
        EXPECT_EQ(Prop(&t->tiAnimation.aGui, "Length"), (int)strlen(c.text));
        EXPECT_EQ(Prop(&t->tiAnimation.aGui, "CursorPos"), c.cursor);
        ResRelease("case");
    }
}

TEST_F(GuiTextinputTest, BuffersAreSizedByTheTextAndATooLongTextIsNotTaken)
{
    GuiTextinput *t = Field("");
    Gui *node = &t->tiAnimation.aGui;
    EXPECT_EQ(Prop(node, "MaxLength"), 4096);
    EXPECT_EQ(Text(t), "");

    Gui *bare = (Gui *)ResCreateWithPropFileByTypeID(GuiTextinputTypeID(), 0, "bare", nullptr);
    EXPECT_EQ(Prop(bare, "MaxLength"), -1);
    std::string text(300, 'i');
    ASSERT_TRUE(ResPropCopyStr(&bare->gRes, "InputText", text.c_str(), 1));
    EXPECT_EQ(Prop(bare, "MaxLength"), 512);
    EXPECT_EQ(Prop(bare, "CursorPos"), 300);
    char *got = nullptr;
    ASSERT_TRUE(ResPropGetResStr(&bare->gRes, "InputText", &got, 0));
    EXPECT_EQ(std::string(got), text);
    // The buffer is there now: a longer text does not fit and ends the program.
    std::string longer(600, 'i');
    EXPECT_EXIT(ResPropCopyStr(&bare->gRes, "InputText", longer.c_str(), 1), ::testing::ExitedWithCode(314 & 0xFF),
                "");
    EXPECT_EQ(Prop(bare, "Length"), 300);
}

TEST_F(GuiTextinputTest, LengthAndCursorWrittenOutOfRangeAreBroughtBackBeforeAKey)
{
    GuiTextinput *t = Field("InputText = 4:\"abc\";");
    Gui *node = &t->tiAnimation.aGui;
    ResPropSetInt(&node->gRes, "Length", 5000, 1);
    ResPropSetInt(&node->gRes, "CursorPos", 6000, 1);
    Keys("-");
    EXPECT_EQ(Text(t), "ab");
    EXPECT_EQ(t->tiCursorPos, 2);
    ResPropSetInt(&node->gRes, "CursorPos", -7, 1);
    Keys("x");
    EXPECT_EQ(Text(t), "b");
    EXPECT_EQ(t->tiCursorPos, 0);
    ResPropSetInt(&node->gRes, "Length", -2, 1);
    Keys(">");
    EXPECT_EQ(t->tiLength, 0);
    EXPECT_EQ(t->tiCursorPos, 0);
}

TEST_F(GuiTextinputTest, AClickTakesTheFocusAndPlacesTheCursor)
{
    Layer("ui.gl", "{ ChildID = { GuiTextinput(\"a\") { Width = 20; Height = 10; InputText = \"WiW\"; },\n"
                   "              GuiTextinput(\"b\") { Y = 12; Width = 20; Height = 10; } }; }");
    Frame();
    Gui *a = Named("ui.gl/a"), *b = Named("ui.gl/b");
    Take();
    // 4 pixels of padding, then W (3) and i (1): a click 3 pixels in lands after the W.
    GuiPointer::Move(7, 1);
    GuiPointer::Press(7, 1);
    GuiPointer::Release(7, 1);
    EXPECT_EQ(Prop(a, "CursorPos"), 1);
    EXPECT_TRUE(GuiHasFocus(a));
    EXPECT_EQ(Take(), (std::vector<std::string>{"ui.gl/a @mouseenter", "ui.gl/a @mousedown", "ui.gl/a @activate",
                                                "ui.gl/a @mousedown", "ui.gl/a @mouseup"}));
    // Keys go to the field with the focus only.
    GuiPointer::Move(1, 13);
    GuiPointer::Press(1, 13);
    GuiPointer::Release(1, 13);
    Keys("i");
    EXPECT_EQ(Text((GuiTextinput *)a), "WiW");
    EXPECT_EQ(Text((GuiTextinput *)b), "i");
}

TEST_F(GuiTextinputTest, TheTextIsDrawnInsideThePaddingWithTheCursorOfItsMode)
{
    Field("InputText = \"iW\"; Multiline = 1;");
    Frame();
    // The text from (4, 4); the cursor's foot at the end of the line.
    EXPECT_EQ(Shot(4, 4, 6, 2), (std::vector<std::string>{"####C.", "####C."}));
    Keys("^");
    Frame();
    EXPECT_EQ(Shot(8, 4, 1, 2), (std::vector<std::string>{"D", "D"}));
    Keys("^|i");
    VideoClear(VideoGetPrimary(), 0);
    Frame();
    // The second line one line lower, the cursor after its character.
    EXPECT_EQ(Shot(4, 4, 6, 4), (std::vector<std::string>{"####..", "####..", "#C....", "#C...."}));
    // Without the focus no cursor.
    GuiLayerOf(Named("ui.gl"))->lFocusID = -1;
    VideoClear(VideoGetPrimary(), 0);
    Frame();
    EXPECT_EQ(Shot(4, 6, 6, 2), (std::vector<std::string>{"#.....", "#....."}));
}

TEST_F(GuiTextinputTest, FontsCursorPicturesAndABrokenBufferAreHandled)
{
    Picture("pic.pcx", {"A"});
    GuiTextinput *t = Field("InputText = \"i\"; InputFontID = \"pic.pcx\"; InsertCursorID = \"pic.pcx\";");
    Gui *node = &t->tiAnimation.aGui;
    // The named font is no font: nothing is drawn, until the field is disabled.
    Frame();
    EXPECT_EQ(Shot(4, 4, 2, 2), (std::vector<std::string>{"..", ".."}));
    ResPropSetInt(&node->gRes, "Disabled", 1, 1);
    Frame();
    EXPECT_EQ(Shot(4, 4, 2, 2), (std::vector<std::string>{"#C", "#C"}));
    // A cursor that is no picture (here a font) is left out.
    ResPropSetResID(&node->gRes, "OverwriteCursorID", ResAlloc("font/default_aliased.tf", 0)->rID, 1);
    VideoClear(VideoGetPrimary(), 0);
    Frame();
    EXPECT_EQ(Shot(4, 4, 2, 2), (std::vector<std::string>{"#.", "#."}));
    // A buffer without its end is reported and emptied.
    memset(t->tiText, 'i', 4096);
    Frame();
    EXPECT_EQ(t->tiText[0], 0);
}

// A vertical scroll bar inside a field sits at its padded right edge, gets
// the text's height as its range every frame, and moving it scrolls the text.
TEST_F(GuiTextinputTest, AScrollBarChildGetsTheTextsExtentAndScrollsIt)
{
    GuiButtonTypeID();
    GuiScrollBarTypeID();
    const char *buttons = "ChildID = { GuiButton(\"thumb\") { Width = 4; Height = 2; },"
                          " GuiButton(\"dec\") { Width = 4; Height = 2; },"
                          " GuiButton(\"inc\") { Width = 4; Height = 2; } };";
    GuiTextinput *t = Field(std::string("InputText = \"i\"; Multiline = 1; ChildID = {"
                                        " GuiScrollBar(\"v\") { Width = 4; MinValue = 0; Value = 0; ") +
                            buttons + " } };");
    Keys("|W|i|i|i|W");
    Frame();
    Gui *vnode = Named("ui.gl/t/v");
    GuiScrollBar *v = GuiScrollBarOf(&vnode->gRes);
    ASSERT_TRUE(v);
    EXPECT_EQ(t->tiVBarID, vnode->gRes.rID);
    EXPECT_EQ(vnode->gX, 20 - 4 - 4);
    EXPECT_EQ(vnode->gY, 4);
    EXPECT_EQ(vnode->gHeight, 8);
    // Six lines of 2 pixels in an area 8 high.
    EXPECT_EQ(v->sbMinValue, 0);
    EXPECT_EQ(v->sbPageSize, 8);
    EXPECT_EQ(v->sbMaxValue, 4);
    EXPECT_EQ(Shot(4, 4, 3, 4), (std::vector<std::string>{"#..", "#..", "###", "###"}));
    v->sbValue = 4;
    GuiScrollBarUpdate(v);
    EXPECT_EQ(t->tiScrollY, -4);
    VideoClear(VideoGetPrimary(), 0);
    Frame();
    // The third line (i) now at the top, the sixth (W) at the bottom.
    EXPECT_EQ(Shot(4, 4, 3, 8), (std::vector<std::string>{"#..", "#..", "#..", "#..", "#..", "#..", "###", "###"}));
}

}  // namespace
