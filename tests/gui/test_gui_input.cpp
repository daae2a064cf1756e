// Input routing: the hover node follows the pointer, the pressed node keeps
// it while the button is held, clicks under a disabled parent, switching the
// routing off and on, and handlers that release nodes during routing.
#include <gtest/gtest.h>

#include "gui_fixture.h"

using Events = std::vector<std::string>;

// A top-level node without area holding w1 (with inner inside it) and the
// overlapping w2 and w3, w3 in front.
class GuiInputTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Gui *top = Node("top");
        w1 = Node("w1", top, 0, 0, 10, 10);
        Node("inner", w1, 2, 2, 4, 4);
        Node("w2", top, 20, 0, 10, 10);
        Node("w3", top, 25, 0, 10, 10);
        GuiDrawAll();
        guitest::ignored.insert({"@predraw", "@draw"});
        Take();
    }

    Gui *w1 = nullptr;
};

TEST_F(GuiInputTest, HoverFollowsTheFrontMostDeepestNodeUnderThePointer)
{
    EXPECT_EQ(Move(8, 8), 1);
    EXPECT_EQ(Take(), (Events{"w1 @mouseenter", "w1 @mousemove"}));
    EXPECT_EQ(Move(7, 8), 1);
    EXPECT_EQ(Take(), (Events{"w1 @mousemove"}));
    Move(3, 3);
    EXPECT_EQ(Take(), (Events{"w1 @mouseleave", "inner @mouseenter", "inner @mousemove"}));
    Move(27, 5);
    EXPECT_EQ(Take(), (Events{"inner @mouseleave", "w3 @mouseenter", "w3 @mousemove"}));
    // Right and bottom edges lie outside.
    Move(35, 5);
    EXPECT_EQ(Take(), (Events{"w3 @mouseleave"}));
    EXPECT_EQ(guiHoverID, -1);
    Move(9, 10);
    EXPECT_EQ(Take(), Events{});

    // Keys are offered to every node and not taken.
    guitest::ignored.erase("@input");
    EXPECT_EQ(Send(INPUT_DEVICE_KEYBOARD, INPUT_CODE_Q, INPUT_FLAG_PRESSED, 0, 0), 0);
    EXPECT_EQ(Take(), (Events{"top @input", "w1 @input", "inner @input", "w2 @input", "w3 @input"}));
}

TEST_F(GuiInputTest, ThePressedNodeKeepsThePointerUntilTheButtonIsReleased)
{
    // Mouse buttons are taken from the handlers below the GUI, as moves are.
    Move(8, 8);
    Take();
    EXPECT_EQ(Press(8, 8), 1);
    EXPECT_EQ(Take(), (Events{"w1 @mousedown", "w1 @activate"}));
    Move(22, 5);
    EXPECT_EQ(Take(), (Events{"w1 @mousemove"}));
    EXPECT_EQ(Release(22, 5), 1);
    EXPECT_EQ(Take(), (Events{"w1 @mouseup"}));
    Move(22, 5);
    EXPECT_EQ(Take(), (Events{"w1 @mouseleave", "w2 @mouseenter", "w2 @mousemove"}));

    // A press over nothing is held (and taken) all the same: nothing is
    // entered meanwhile.
    Move(50, 50);
    EXPECT_EQ(Press(50, 50), 1);
    Move(22, 5);
    Release(22, 5);
    EXPECT_EQ(Take(), (Events{"w2 @mouseleave"}));
    // The second button too.
    EXPECT_EQ(Send(INPUT_DEVICE_MOUSE, INPUT_CODE_MOUSE1 + 1, INPUT_FLAG_PRESSED, 22, 5), 1);
}

TEST_F(GuiInputTest, AClickUnderADisabledParentIsNoActivation)
{
    Move(3, 3);
    w1->gDisabled = 1;
    Take();
    Press(3, 3);
    Release(3, 3);
    EXPECT_EQ(Take(), (Events{"inner @mousedown", "inner @mouseup"}));
    // A disabled subtree is not hit.
    Move(3, 3);
    EXPECT_EQ(Take(), (Events{"inner @mouseleave"}));
}

TEST_F(GuiInputTest, AReleaseWhileRoutingIsOffArrivesWhenItIsBackOn)
{
    Move(8, 8);
    Press(8, 8);
    Take();
    CVar *enabled = CVarFind("guiInputEnabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(CVarGetIntValue(enabled), 1);

    CVarSetInt(enabled, 0);
    EXPECT_EQ(Release(8, 8), 0);
    EXPECT_EQ(Move(22, 5), 0);
    EXPECT_EQ(Take(), Events{});
    CVarSetInt(enabled, 1);
    EXPECT_EQ(Move(22, 5), 1);
    EXPECT_EQ(Take(), (Events{"w1 @mouseup", "w1 @mouseleave", "w2 @mouseenter", "w2 @mousemove"}));
}

TEST_F(GuiInputTest, WithoutTopLevelNodesNothingIsHovered)
{
    Move(8, 8);
    Take();
    guiRootID = -1;
    EXPECT_EQ(Move(8, 8), 0);
    EXPECT_EQ(Press(8, 8), 0);
    EXPECT_EQ(guiHoverID, -1);
    EXPECT_EQ(Take(), Events{});
}

// Routing looks nodes up again after every handler.
TEST_F(GuiTest, HandlersReleasingNodesDuringRoutingAreSurvived)
{
    Gui *top = Node("top");
    Node("w1", top, 0, 0, 10, 10);
    ResMark("m");
    Gui *w2 = Node("w2", top, 20, 0, 10, 10);
    GuiDrawAll();
    guitest::ignored.insert({"@predraw", "@draw"});
    Move(25, 5);

    // A mouse-down handler that releases its own node: no activation follows.
    guitest::actions["w2 @mousedown"] = ReleaseAndReuse("m", "z");
    Take();
    Press(25, 5);
    EXPECT_EQ(Take(), (Events{"w2 @mousedown"}));
    EXPECT_EQ((void *)Named("z"), (void *)w2);
    Release(25, 5);
    EXPECT_EQ(Take(), Events{});

    // A leave handler that releases the node about to be entered.
    ResMark("m");
    Node("w3", top, 20, 0, 10, 10);
    GuiDrawAll();
    Move(8, 8);
    guitest::actions["w1 @mouseleave"] = ReleaseAndReuse("m", "y");
    Take();
    Move(25, 5);
    EXPECT_EQ(Take(), (Events{"w1 @mouseleave"}));
}
