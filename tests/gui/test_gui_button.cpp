// Buttons: the event order of clicks and drags with the picture of each
// state, the fallbacks of missing pictures and the style that wins, the text
// that moves while pressed; button groups that cycle or act as radio groups,
// a hidden group that is not hit, and "RadioGroupSelectedID" set to what is
// not a group.
#include <gtest/gtest.h>

#include "gfx/animation.h"
#include "gui/gui_button.h"
#include "gui_widget_fixture.h"

namespace {

class GuiButtonTest : public GuiWidgetTest {
protected:
    void SetUp() override
    {
        GuiWidgetTest::SetUp();
        GuiButtonTypeID();
        GuiButtonGroupTypeID();
        GuiButtonStyleTypeID();
        guitest::ignored.insert("@mousemove");
        guitest::ignored.insert("@create");
        // A 2 x 2 picture per state: up A, down B, selected C, hilighted D.
        for (char c : std::string("ABCD"))
            Picture(std::string(1, c) + ".pcx", {std::string(2, c), std::string(2, c)});
    }

    // The name of the picture a widget's player shows, "" for none.
    static std::string Shows(Gui *node)
    {
        AnimationPlayer *player = AnimationPlayerByID(((GuiAnimation *)node)->aPlayerID);
        Res *r = player ? ResByID(player->apAnimationID) : nullptr;
        return r ? ResNameOf(r) : "";
    }

    static std::string ActiveName(const char *group)
    {
        Gui *node = Named(group);
        ResID id = -1;
        EXPECT_TRUE(ResPropGetResID(&node->gRes, "ActiveButtonID", &id, 0));
        Res *r = ResByID(id);
        return r ? ResNameOf(r) : "";
    }

    static void Click(int x, int y)
    {
        GuiPointer::Move(x, y);
        GuiPointer::Press(x, y);
        GuiPointer::Release(x, y);
    }
};

TEST_F(GuiButtonTest, AClickAndADragOutsideGiveTheirEventsAndPictures)
{
    Layer("ui.gl", "{ ChildID = { GuiButton(\"b\") { X = 2; Y = 2; UpID = \"A.pcx\"; DownID = \"B.pcx\";\n"
                   "                                 HilightedID = \"D.pcx\"; } }; }");
    Gui *b = Named("ui.gl/b");
    Frame();
    EXPECT_EQ(Shot(2, 2, 2, 1), std::vector<std::string>{"AA"});
    Take();

    GuiPointer::Move(3, 3);
    GuiPointer::Press(3, 3);
    EXPECT_EQ(Shows(b), "B.pcx");
    GuiPointer::Release(3, 3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"ui.gl/b @mouseenter", "ui.gl/b @mousedown", "ui.gl/b @mousedown",
                                                "ui.gl/b @mouseup", "ui.gl/b @activate", "ui.gl/b @mouseup"}));
    EXPECT_EQ(Shows(b), "D.pcx");
    Frame();
    EXPECT_EQ(Shot(2, 2, 2, 1), std::vector<std::string>{"DD"});

    // Pressed, dragged out (hilighted), back in (down), out and released: no click.
    GuiPointer::Press(3, 3);
    std::vector<std::string> seen;
    for (int x : {12, 3, 12}) {
        GuiPointer::Move(x, 3);
        seen.push_back(Shows(b));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"D.pcx", "B.pcx", "D.pcx"}));
    GuiPointer::Release(12, 3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"ui.gl/b @mousedown", "ui.gl/b @mousedown", "ui.gl/b @mouseup",
                                                "ui.gl/b @mouseup"}));
    EXPECT_EQ(Shows(b), "A.pcx");
}

TEST_F(GuiButtonTest, MissingPicturesFallBackAndAStyleAlwaysWins)
{
    Put("only_up.gbs.p", "{ UpID = \"A.pcx\"; HilightedID = \"D.pcx\"; }");
    Put("no_up.gbs.p", "{ DownID = \"B.pcx\"; }");
    Layer("ui.gl", "{ ChildID = {\n"
                   "  GuiButton(\"up\") { UpID = \"A.pcx\"; },\n"
                   "  GuiButton(\"sel\") { UpID = \"A.pcx\"; SelectedID = \"C.pcx\"; },\n"
                   "  GuiButton(\"styled\") { UpID = \"C.pcx\"; DownID = \"C.pcx\"; StyleID = \"only_up.gbs\"; },\n"
                   "  GuiButton(\"hidden_up\") { UpID = \"A.pcx\"; StyleID = \"no_up.gbs\"; }\n"
                   "}; }");
    struct {
        const char *name;
        std::vector<std::string> pictures; // up, down, selected, hilighted
    } cases[] = {
        {"ui.gl/up", {"A.pcx", "A.pcx", "A.pcx", "A.pcx"}},
        {"ui.gl/sel", {"A.pcx", "A.pcx", "C.pcx", "C.pcx"}},
        {"ui.gl/styled", {"A.pcx", "A.pcx", "A.pcx", "D.pcx"}},
        {"ui.gl/hidden_up", {"", "B.pcx", "", ""}},
    };
    for (const auto &c : cases) {
        GuiButton *button = (GuiButton *)Named(c.name);
        std::vector<std::string> got;
        for (int state : {GUI_BUTTON_UP, GUI_BUTTON_DOWN, GUI_BUTTON_SELECTED, GUI_BUTTON_HILIGHTED}) {
            GuiButtonSetState(button, state);
            got.push_back(Shows(&button->bAnimation.aGui));
        }
        EXPECT_EQ(got, c.pictures) << c.name;
    }
}

TEST_F(GuiButtonTest, APressedButtonsTextMovesByTheDownOffsets)
{
    Picture("big.pcx", std::vector<std::string>(6, std::string(8, 'A')));
    Layer("ui.gl", "{ ChildID = { GuiButton(\"b\") { UpID = \"big.pcx\"; TextID = \"i\"; },\n"
                   "              GuiButton(\"far\") { Y = 6; TextDownOffsetX = 3; TextDownOffsetY = 0; } }; }");
    Gui *b = Named("ui.gl/b"), *far = Named("ui.gl/far");
    Frame();
    EXPECT_EQ(Shot(3, 2, 3, 3), (std::vector<std::string>{"#AA", "#AA", "AAA"}));
    GuiButtonSetState((GuiButton *)b, GUI_BUTTON_DOWN);
    Frame();
    EXPECT_EQ(Shot(3, 2, 3, 3), (std::vector<std::string>{"AAA", "A#A", "A#A"}));
    GuiButtonSetState((GuiButton *)far, GUI_BUTTON_DOWN);
    EXPECT_EQ(Prop(far, "TextOffsetX"), 3);
    EXPECT_EQ(Prop(far, "TextOffsetY"), 0);
    GuiButtonSetState((GuiButton *)far, GUI_BUTTON_HILIGHTED);
    EXPECT_EQ(Prop(far, "TextOffsetX"), 0);
}

// Three groups of one radio group, side by side, each with an "off" and an
// "on" button.
static const char RADIO_LAYER[] =
    "{ ChildID = {\n"
    "  GuiButtonGroup(\"g1\") { RadioGroupID = 1; ChildID = { GuiButton(\"off\") { UpID = \"A.pcx\"; },\n"
    "                                                         GuiButton(\"on\") { UpID = \"B.pcx\"; } }; },\n"
    "  GuiButtonGroup(\"g2\") { X = 4; RadioGroupID = 1; ChildID = { GuiButton(\"off\") { UpID = \"A.pcx\"; },\n"
    "                                                         GuiButton(\"on\") { UpID = \"B.pcx\"; } }; },\n"
    "  GuiButtonGroup(\"g3\") { X = 8; RadioGroupID = 1; ChildID = { GuiButton(\"off\") { UpID = \"A.pcx\"; },\n"
    "                                                         GuiButton(\"on\") { UpID = \"B.pcx\"; } }; }\n"
    "}; }";

TEST_F(GuiButtonTest, ARadioGroupShowsOneSelectedGroupAndFollowsClicks)
{
    Layer("ui.gl", RADIO_LAYER);
    Frame();
    EXPECT_EQ(Shot(0, 0, 10, 1), std::vector<std::string>{"BB..AA..AA"});
    Take();
    Click(9, 1);
    Frame();
    EXPECT_EQ(Shot(0, 0, 10, 1), std::vector<std::string>{"AA..AA..BB"});
    EXPECT_EQ(ActiveName("ui.gl/g3"), "ui.gl/g3/on");
    EXPECT_EQ(ActiveName("ui.gl/g1"), "ui.gl/g1/off");
    ResID g3 = Named("ui.gl/g3")->gRes.rID;
    for (const char *group : {"ui.gl/g1", "ui.gl/g2", "ui.gl/g3"})
        EXPECT_EQ(Prop(Named(group), "RadioGroupSelectedID"), g3) << group;
    EXPECT_EQ(Take(), (std::vector<std::string>{"ui.gl/g3/off @mouseenter", "ui.gl/g3/off @mousedown",
                                                "ui.gl/g3/off @mousedown", "ui.gl/g3/off @mouseup",
                                                "ui.gl/g3/off @activate", "ui.gl/g3/off @mouseup",
                                                // the group's click reaches its new active button first
                                                "ui.gl/g3/on @activate", "ui.gl/g3 @activate"}));
    // Selected from a script: the same as a click.
    ResPropSetResID(&Named("ui.gl/g1")->gRes, "RadioGroupSelectedID", Named("ui.gl/g2")->gRes.rID, 1);
    Frame();
    EXPECT_EQ(Shot(0, 0, 10, 1), std::vector<std::string>{"AA..BB..AA"});
}

TEST_F(GuiButtonTest, AGroupOutsideARadioGroupCyclesThroughItsButtons)
{
    Layer("ui.gl", "{ ChildID = { GuiButtonGroup(\"g\") { RadioGroupID = 0; ChildID = {\n"
                   "  GuiButton(\"a\") { UpID = \"A.pcx\"; }, GuiButton(\"b\") { UpID = \"B.pcx\"; },\n"
                   "  GuiButton(\"c\") { UpID = \"C.pcx\"; } }; } }; }");
    std::string shown;
    for (int i = 0; i < 4; i++) {
        Frame();
        shown += Shot(0, 0, 1, 1)[0];
        Click(1, 1);
        GuiPointer::Move(15, 9); // off the group: the next button gets the pointer anew
    }
    // Number 0 counts as a radio group of one at creation: the group starts
    // on its second button.
    EXPECT_EQ(shown, "BCAB");
    EXPECT_EQ(ActiveName("ui.gl/g"), "ui.gl/g/c");
}

TEST_F(GuiButtonTest, AHiddenGroupIsNotHitAndOnlyAGroupCanBeSelected)
{
    Layer("ui.gl", RADIO_LAYER);
    Frame();
    Gui *g2 = Named("ui.gl/g2");
    ResPropSetInt(&g2->gRes, "Hidden", 1, 1);
    Frame();
    GuiPointer::Move(5, 1);
    EXPECT_EQ(guiHoverID, -1);
    GuiPointer::Press(5, 1);
    GuiPointer::Release(5, 1);
    EXPECT_EQ(ActiveName("ui.gl/g2"), "ui.gl/g2/off");

    // A button is not a group: the choice is cleared, nothing else moves.
    Gui *g1 = Named("ui.gl/g1");
    ResPropSetResID(&g1->gRes, "RadioGroupSelectedID", Named("ui.gl/g3/on")->gRes.rID, 1);
    EXPECT_EQ(Prop(g1, "RadioGroupSelectedID"), -1);
    EXPECT_EQ(ActiveName("ui.gl/g1"), "ui.gl/g1/on");

    // A group without a parent selects itself alone.
    Gui *lone = (Gui *)ResCreateWithPropFileByTypeID(GuiButtonGroupTypeID(), 0, "lone", nullptr);
    for (const char *name : {"lone/x", "lone/y"}) {
        Gui *button = (Gui *)ResCreateWithPropFileByTypeID(GuiButtonTypeID(), 0, name, nullptr);
        GuiAppendChild(lone, button);
    }
    ResPropSetInt(&lone->gRes, "RadioGroupID", 1, 1);
    ResPropSetResID(&lone->gRes, "RadioGroupSelectedID", lone->gRes.rID, 1);
    EXPECT_EQ(ActiveName("lone"), "lone/y");
    EXPECT_EQ(Prop(lone, "RadioGroupSelectedID"), lone->gRes.rID);
    EXPECT_EQ(ActiveName("ui.gl/g1"), "ui.gl/g1/on");
}

}  // namespace
