// List boxes and scroll bars driven by pointer events as the input poll
// delivers them: selecting by dragging, scrolling past the edges, stepping a
// scroll bar while its button is held, dragging its thumb, and the bar and
// the list box keeping each other in step. Checked against the events
// scripts receive and the pixels drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/strlist.h"
#include "gui/gui_listbox.h"
#include "gui/gui_scrollbar.h"
#include "gui_widget_fixture.h"
#include "input/input.h"
#include "res/restype.h"

namespace {

class ListboxTest : public GuiWidgetTest {
protected:
    void SetUp() override
    {
        GuiWidgetTest::SetUp();
        StrListTypeID();
        GuiScrollBarTypeID();
        GuiListboxTypeID();
        // The bar's children must be buttons; where the button type is not
        // registered, a plain widget type of that name stands in for it.
        if (ResTypeFindByName("GuiButton") < 0)
            ResTypeCreate("GuiButton", RESTYPE_VIRTUAL, nullptr, ButtonAlloc, GuiFreeProc, GuiAnimationInitProc,
                          nullptr, nullptr, nullptr, GuiAnimationTypeID());
    }

    void TearDown() override
    {
        StrListUnInit();
        GuiWidgetTest::TearDown();
    }

    static Res *ButtonAlloc(const char *name, ResID id, int flags)
    {
        return GuiAnimationRecordAlloc(256);
    }

    static int Send(int code, int flags, int x, int y)
    {
        InputEvent event = {INPUT_DEVICE_MOUSE, code, flags, x, y};
        return GuiInput(&event);
    }
    static void Move(int x, int y) { Send(INPUT_CODE_MOUSE_MOVE, 0, x, y); }
    static void Press(int x, int y, int flags = 0) { Send(INPUT_CODE_MOUSE1, INPUT_FLAG_PRESSED | flags, x, y); }
    static void Release(int x, int y, int flags = 0) { Send(INPUT_CODE_MOUSE1, INPUT_FLAG_RELEASED | flags, x, y); }

    static int Count(const std::vector<std::string> &events, const std::string &what)
    {
        return (int)std::count(events.begin(), events.end(), what);
    }

    static const char *barChildren;
};

const char *ListboxTest::barChildren = "ChildID = { GuiButton(\"thumb\") { Width = 10; Height = 10; },"
                                       " GuiButton(\"dec\") { Width = 10; Height = 10; },"
                                       " GuiButton(\"inc\") { Width = 10; Height = 10; } };";

// The block font's lines are 2 pixels high: a 40 x 20 box at (10, 10)
// shows 6 of its 20 entries in the area from (14, 14). Holding the button
// selects the entry under the pointer; below the box every input event
// scrolls 10 pixels, down to the last entry; above it scrolls back.
TEST_F(ListboxTest, DraggingSelectsAndScrollsPastTheEdges)
{
    Layer("screen.gl", "{ ChildID = { GuiListbox(\"lb\") { X = 10; Y = 10; Width = 40; Height = 20;"
                    " ListHilightedColor = 16711680; } }; }");
    GuiListbox *lb = GuiListboxOf(&Named("screen.gl/lb")->gRes);
    ASSERT_TRUE(lb);
    for (int i = 0; i < 20; i++)
        GuiListboxAppend(lb, i % 2 ? "W" : "i");
    Frame();
    EXPECT_EQ(lb->lbExtentY, 40);
    EXPECT_EQ(lb->lbExtentX, 3);
    Take();

    Move(20, 15);
    Press(20, 15);
    EXPECT_EQ(lb->lbSelectedIndex, 2);
    Move(20, 21);
    EXPECT_EQ(lb->lbSelectedIndex, 5);
    std::vector<int> scrolls, rows;
    for (int i = 0; i < 4; i++) {
        Move(20, 40);
        scrolls.push_back(lb->lbScrollY);
        rows.push_back(lb->lbSelectedIndex);
    }
    // Lowest: -(40 - 4 + 8 - 20).
    EXPECT_EQ(scrolls, (std::vector<int>{-10, -20, -24, -24}));
    EXPECT_EQ(rows, (std::vector<int>{10, 15, 19, 19}));
    Move(20, 0);
    EXPECT_EQ(lb->lbScrollY, -14);
    EXPECT_EQ(lb->lbSelectedIndex, 12);
    Move(20, 0);
    Move(20, 0);
    EXPECT_EQ(lb->lbScrollY, 0);
    Move(20, 17);
    Release(20, 17);
    EXPECT_EQ(lb->lbSelectedIndex, 3);
    // The press activates (with the old selection), the release once more.
    std::vector<std::string> clicks;
    for (const std::string &event : Take())
        if (event == "screen.gl/lb @mousedown" || event == "screen.gl/lb @mouseup" || event == "screen.gl/lb @activate")
            clicks.push_back(event.substr(13));
    EXPECT_EQ(clicks, (std::vector<std::string>{"@mousedown", "@activate", "@mouseup", "@activate"}));
    Move(20, 25);
    EXPECT_EQ(lb->lbSelectedIndex, 3);

    // Entry 3 is the fourth line: a red bar across the area behind a 'W'.
    Frame();
    uint32_t red = VideoColorToPixel(0xFF0000);
    EXPECT_EQ(Pixel(VideoGetPrimary(), 45, 20), red);
    EXPECT_NE(Pixel(VideoGetPrimary(), 45, 18), red);
    EXPECT_EQ(Shot(14, 20, 3, 2), (std::vector<std::string>{"###", "###"}));
    EXPECT_EQ(Shot(14, 18, 1, 2), (std::vector<std::string>{"#", "#"}));
}

// Holding the increment button steps the value once per frame by the scroll
// rate, never past the maximum; any release stops it. Each step and each
// frame's layout reach the parent as "@scroll" and the bar as "@CHANGED".
TEST_F(ListboxTest, HeldButtonStepsOncePerFrame)
{
    Layer("panel.gl", std::string("{ ChildID = { GuiAnimation(\"box\") { ChildID = { GuiScrollBar(\"bar\") {"
                                  " X = 100; Y = 10; Width = 10; Height = 120;"
                                  " MinValue = 0; MaxValue = 50; PageSize = 50; Value = 25; ScrollRate = 3; ") +
                          barChildren + " } }; } }; }");
    GuiScrollBar *bar = GuiScrollBarOf(&Named("panel.gl/box/bar")->gRes);
    ASSERT_TRUE(bar);
    Gui *thumb = Named("panel.gl/box/bar/thumb");
    Frame();
    // A 100-pixel track: 50 x 101 / 100 = 50 pixels long, at 10 + 51 x 25 / 50.
    EXPECT_EQ(thumb->gHeight, 50);
    EXPECT_EQ(thumb->gY, 35);
    Take();

    Move(105, 125);
    Press(105, 125);
    std::vector<int> values;
    for (int i = 0; i < 10; i++) {
        Frame();
        values.push_back(bar->sbValue);
    }
    EXPECT_EQ(values, (std::vector<int>{28, 31, 34, 37, 40, 43, 46, 49, 50, 50}));
    Release(300, 300);
    Frame();
    EXPECT_EQ(bar->sbValue, 50);
    EXPECT_EQ(thumb->gY, 61);
    std::vector<std::string> events = Take();
    EXPECT_GE(Count(events, "panel.gl/box @scroll"), 11);
    EXPECT_EQ(Count(events, "panel.gl/box @scroll"), Count(events, "panel.gl/box/bar @CHANGED"));

    // A press on the track's middle sets half the range.
    Move(105, 70);
    Press(105, 70);
    Release(105, 70);
    EXPECT_EQ(bar->sbValue, 25);
}

// The thumb's share of the track: a range whose divisor (page size plus
// range) is 0 or less fills the track, and large values do not overflow.
TEST(GuiScrollBarThumb, LengthIsThePagesShareOfTheTrack)
{
    struct Case {
        int page, track, min, max, length;
    } cases[] = {
        {1, 100, 1, 100, 1},
        {50, 100, 0, 50, 50},
        {0, 100, 7, 7, 100},
        {-20, 100, 0, 10, 100},
        {2000000000, 3000, 0, 1000000000, 2000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GuiScrollBarThumbLength(c.page, c.track, c.min, c.max), c.length) << c.page << " " << c.max;
}

// A thumb drag follows the pointer until a release without modifiers.
TEST_F(ListboxTest, ThumbDragEndsOnlyOnAPlainRelease)
{
    Layer("panel.gl", std::string("{ ChildID = { GuiScrollBar(\"bar\") { X = 100; Y = 10; Width = 10; Height = 120;"
                               " MinValue = 0; MaxValue = 100; PageSize = 10; Value = 0; ") +
                       barChildren + " } }; }");
    GuiScrollBar *bar = GuiScrollBarOf(&Named("panel.gl/bar")->gRes);
    Frame();
    Move(105, 22);
    Press(105, 22);
    EXPECT_EQ(bar->sbDragging, 1);
    Move(105, 70);
    EXPECT_EQ(bar->sbValue, 50);
    Release(105, 70, INPUT_FLAG_SHIFT);
    Move(105, 45);
    EXPECT_EQ(bar->sbValue, 25);
    Release(105, 45);
    Move(105, 200);
    EXPECT_EQ(bar->sbValue, 25);
}

// A vertical bar inside a list box gets the list's range every frame, and
// moving it scrolls the list.
TEST_F(ListboxTest, VerticalBarAndListScrollTogether)
{
    Layer("screen.gl", std::string("{ ChildID = { GuiListbox(\"lb\") { X = 10; Y = 10; Width = 60; Height = 40;"
                                " ScrollY = -30; ChildID = { GuiScrollBar(\"v\") { Width = 10; Height = 30; ") +
                        barChildren + " } }; } }; }");
    GuiListbox *lb = GuiListboxOf(&Named("screen.gl/lb")->gRes);
    GuiScrollBar *v = GuiScrollBarOf(&Named("screen.gl/lb/v")->gRes);
    ASSERT_TRUE(lb && v);
    EXPECT_EQ(lb->lbVBarID, v->sbAnimation.aGui.gRes.rID);
    EXPECT_EQ(lb->lbScrollY, 0);
    Gui *vnode = &v->sbAnimation.aGui;
    EXPECT_EQ(vnode->gX, 60 - 4 - 10);
    EXPECT_EQ(vnode->gY, 4);
    EXPECT_EQ(vnode->gHeight, 32);
    for (int i = 0; i < 50; i++)
        GuiListboxAppend(lb, "W");
    Frame();
    // The area is 40 - 8 = 32 high: range 100 - 32.
    EXPECT_EQ(v->sbMinValue, 0);
    EXPECT_EQ(v->sbMaxValue, 68);
    EXPECT_EQ(v->sbPageSize, 32);
    v->sbValue = 40;
    GuiScrollBarUpdate(v);
    EXPECT_EQ(lb->lbScrollY, -40);
}

// Activating a subdirectory's entry opens it, "[Parent]" goes back; from
// the game directory itself (an empty "Directory") a subdirectory is its
// name alone. Each load starts without a selection.
TEST_F(ListboxTest, DirectoryListboxWalksIntoDirectoriesAndBack)
{
    GuiDirListboxTypeID();
    Put("dir/sub/inner.txt", "x");
    Put("dir/top.txt", "x");
    Layer("files.gl", "{ ChildID = { GuiDirListbox(\"dl\") { Width = 40; Height = 40; ChildID = {"
                      " GuiLayer(\"icon\") { ChildID = { GuiAnimation(\"default_dir\") { },"
                      " GuiAnimation(\"default_file\") { } }; } }; } }; }");
    GuiDirListbox *dl = GuiDirListboxOf(&Named("files.gl/dl")->gRes);
    ASSERT_TRUE(dl);
    Gui *node = &dl->dlListbox.lbAnimation.aGui;
    StrList *list = GuiListboxStrList(&dl->dlListbox);
    auto entries = [&] {
        std::vector<std::string> texts;
        StrListIter it;
        for (int more = StrListFirst(list, &it); more; more = StrListNext(list, &it))
            texts.push_back(std::string(it.sliText) + ":" + std::to_string(StrListTagGet(list, it.sliText)));
        return texts;
    };
    auto open = [&](const char *entry) {
        GuiListboxSetSelected(&dl->dlListbox, entry);
        GuiSend(node, GUI_EVENT_ACTIVATE, 0);
        return std::string(dl->dlDirectory ? dl->dlDirectory : "");
    };
    ASSERT_EQ(GuiDirListboxLoadDir(dl, "dir"), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"[Parent]:2", "sub:1", "top.txt:0"}));
    EXPECT_EQ(open("SUB"), "dir/sub");
    EXPECT_EQ(entries(), (std::vector<std::string>{"[Parent]:2", "inner.txt:0"}));
    EXPECT_EQ(dl->dlListbox.lbSelectedIndex, -1);
    EXPECT_EQ(open("[Parent]"), "dir");
    EXPECT_EQ(open("[parent]"), "");
    EXPECT_EQ(open("dir"), "dir");
    // A file entry only activates.
    Take();
    EXPECT_EQ(open("top.txt"), "dir");
    EXPECT_EQ(Take(), (std::vector<std::string>{"files.gl/dl @activate"}));
}

}  // namespace
