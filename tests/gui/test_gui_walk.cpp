// The walks over the GUI tree: visiting order, hidden subtrees, pre-events,
// the creation-frame and once-per-frame rules, hiding and showing, the frame
// passes, and walks that survive handlers releasing nodes.
#include <gtest/gtest.h>

#include "gui_fixture.h"

using Events = std::vector<std::string>;

// Broadcasting from a visits a, then b, then b's child d, then c, so each node comes before its
// children and children go in order. The separate top-level node e is never reached. Each node's
// @predraw comes just before its @draw.
TEST_F(GuiTest, BroadcastWalksTheSubtreeInPreOrderAndSkipsHiddenOnes)
{
    Gui *a = Node("a");
    Gui *b = Node("b", a);
    Node("d", b);
    Node("c", a);
    Node("e");

    GuiBroadcast(a, GUI_EVENT_DRAW, 0);
    EXPECT_EQ(Take(), (Events{"a @predraw", "a @draw", "b @predraw", "b @draw", "d @predraw", "d @draw",
                              "c @predraw", "c @draw"}));
    // From here on @predraw is left out of what Take returns, so the later expectations list only
    // @draw.
    guitest::ignored.insert("@predraw");

    // The start node's siblings are not visited, nor what follows its parent.
    GuiBroadcast(b, GUI_EVENT_DRAW, 0);
    EXPECT_EQ(Take(), (Events{"b @draw", "d @draw"}));
    GuiBroadcast(Named("d"), GUI_EVENT_DRAW, 0);
    EXPECT_EQ(Take(), (Events{"d @draw"}));

    // Hiding b drops both b and its child d from the walk, while its sibling c is still drawn.
    b->gHidden = 1;
    GuiBroadcast(a, GUI_EVENT_DRAW, 0);
    EXPECT_EQ(Take(), (Events{"a @draw", "c @draw"}));
}

TEST_F(GuiTest, PreEventVetoSkipsTheNodesOwnEventButNotItsChildren)
{
    // A pre-event answered with 1 skips b's own @animate and @draw, yet the walk still goes down
    // to b's child d.
    guitest::answers["b @preanimate"] = 1;
    guitest::answers["b @predraw"] = 1;
    guitest::ignored.insert({"@preanimate", "@predraw"});
    Gui *a = Node("a");
    Node("d", Node("b", a));

    GuiBroadcast(a, GUI_EVENT_ANIMATE, 0);
    GuiBroadcast(a, GUI_EVENT_DRAW, 0);
    EXPECT_EQ(Take(), (Events{"a @animate", "d @animate", "a @draw", "d @draw"}));
}

TEST_F(GuiTest, NodesAreAnimatedOncePerFrameAndNotInTheFrameTheyWereMadeIn)
{
    Gui *a = Node("a");
    // With a creation time one past the current sysTime, the node counts as made this frame.
    // Neither pass sends it anything, not even the pre-events, which are not yet ignored here.
    a->gRes.rCreateTime = sys.sysTime + 1;
    GuiAnimateAll();
    GuiDrawAll();
    EXPECT_EQ(Take(), Events{});

    a->gRes.rCreateTime = sys.sysTime;
    guitest::ignored.insert({"@preanimate", "@predraw"});
    // Two animate passes in frame 5 give one @animate, and the frame is kept in the
    // LastAnimatedFrame property.
    sys.sysFrames = 5;
    GuiAnimateAll();
    GuiAnimateAll();
    EXPECT_EQ(Take(), (Events{"a @animate"}));
    int frame = 0;
    EXPECT_EQ(ResPropGetInt(&a->gRes, "LastAnimatedFrame", &frame, 0), 1);
    EXPECT_EQ(frame, 5);
    // A new frame number lets the node animate again.
    sys.sysFrames = 6;
    GuiAnimateAll();
    GuiDrawAll();
    EXPECT_EQ(Take(), (Events{"a @animate", "a @draw"}));
}

TEST_F(GuiTest, ActiveWhileHiddenIsAnimatedButNotDrawn)
{
    guitest::ignored.insert({"@preanimate", "@predraw"});
    Gui *a = Node("a");
    Node("b", a);
    // Hidden a is still animated because of its own flag. Its child c is animated because c also
    // has the flag, and b is not. The draw pass sends nothing under a hidden node.
    Node("c", a)->gActiveWhileHidden = 1;
    a->gHidden = 1;
    a->gActiveWhileHidden = 1;

    GuiAnimateAll();
    GuiDrawAll();
    EXPECT_EQ(Take(), (Events{"a @animate", "c @animate"}));
}

TEST_F(GuiTest, DrawPassPositionsEveryNodeThenDrawsTheVisibleOnes)
{
    guitest::ignored.insert("@predraw");
    // Screen positions add up down the tree: b is (10+5, 20+5) = (15,25) and c is (15+1, 25-2) =
    // (16,23). These are set even though b is hidden and neither b nor c is drawn.
    Gui *a = Node("a", nullptr, 10, 20);
    Gui *b = Node("b", a, 5, 5);
    Gui *c = Node("c", b, 1, -2);
    b->gHidden = 1;
    Node("t", nullptr, 7, 7);

    GuiDrawAll();
    EXPECT_EQ(Take(), (Events{"a @draw", "t @draw"}));
    EXPECT_EQ(std::make_pair(c->gScreenX, c->gScreenY), std::make_pair(16, 23));
    EXPECT_EQ(std::make_pair(b->gScreenX, b->gScreenY), std::make_pair(15, 25));
    int screenY = 0;
    // The ScreenY property reads back the same value as gScreenY.
    EXPECT_EQ(ResPropGetInt(&c->gRes, "ScreenY", &screenY, 0), 1);
    EXPECT_EQ(screenY, 23);
}

TEST_F(GuiTest, HidingAndShowingTellTheVisiblePartOfTheSubtree)
{
    guitest::ignored.insert("@preanimate");
    Gui *p = Node("p");
    Gui *a = Node("a", p);
    Gui *x = Node("x", a);
    // b is already hidden, so it gets no @hide, and p, a and x get it in pre-order.
    Node("b", p)->gHidden = 1;

    EXPECT_EQ(ResPropSetInt(&p->gRes, "Hidden", 1, 0), 1);
    EXPECT_EQ(Take(), (Events{"p @hide", "a @hide", "x @hide"}));
    // Only p's own flag changes, yet x counts as hidden through its ancestor. A null node also
    // counts as hidden.
    EXPECT_EQ(p->gHidden, 1);
    EXPECT_EQ(a->gHidden, 0);
    EXPECT_EQ(GuiIsHidden(x), 1);
    EXPECT_EQ(GuiIsHidden(nullptr), 1);

    // Setting the value p already has sends no events.
    EXPECT_EQ(ResPropSetInt(&p->gRes, "Hidden", 1, 0), 1);
    EXPECT_EQ(Take(), Events{});

    // Showing sends @show down the visible part of the subtree and then an animate walk over it.
    // b, which is still hidden, gets neither.
    EXPECT_EQ(ResPropSetInt(&p->gRes, "Hidden", 0, 0), 1);
    EXPECT_EQ(Take(), (Events{"p @show", "a @show", "x @show", "p @animate", "a @animate", "x @animate"}));
    int hidden = 1;
    EXPECT_EQ(ResPropGetInt(&p->gRes, "Hidden", &hidden, 0), 1);
    EXPECT_EQ(hidden, 0);
}

// Walks keep identifiers, not pointers, across handlers: a handler that
// releases nodes (and so lets new ones take their memory) must not make the
// walk step onto a released node.
TEST_F(GuiTest, WalksGoOnPastASiblingReleasedByAHandler)
{
    guitest::ignored.insert("@predraw");
    // Siblings x1, x2, x3 below p, then at the top level; x2 is released by
    // the draw handler of x1.
    for (bool topLevel : {false, true}) {
        // Everything made in one case is released at its end, so the top-level case starts without
        // p's nodes.
        ResMark("case");
        Gui *p = topLevel ? nullptr : Node("p");
        auto link = [p](Gui *n) { p ? GuiAppendChild(p, n) : AppendTop(n); };
        Gui *x1 = Make("x1"), *x3 = Make("x3");
        link(x1);
        // The mark is taken after x1 and x3 exist, so releasing to it frees only x2.
        ResMark("m");
        link(Make("x2"));
        link(x3);
        guitest::actions["x1 @draw"] = ReleaseAndReuse("m", "z");

        if (p)
            GuiBroadcast(p, GUI_EVENT_DRAW, 0);
        else
            GuiDrawAll();
        Events drawn = {"x1 @draw", "x3 @draw"};
        if (p)
            drawn.insert(drawn.begin(), "p @draw");
        EXPECT_EQ(Take(), drawn);
        // x1's link now goes straight to x3, and z, made in x2's place, is not in the list.
        EXPECT_EQ(p ? Children(p) : Order(guiRootID), "x1,x3");
        EXPECT_EQ(x1->gNextID, x3->gRes.rID);
        ResRelease("case");
    }
}

TEST_F(GuiTest, ReleasingTheCurrentNodeEndsTheWalk)
{
    Gui *p = Node("p");
    // The mark comes after p, so a's handler releases both a and b but leaves p. The walk stops
    // there and p is left with no child id.
    ResMark("m");
    Node("a", p);
    Node("b", p);
    guitest::actions["a @predraw"] = ReleaseAndReuse("m", "z");

    GuiDrawAll();
    EXPECT_EQ(Take(), (Events{"p @predraw", "p @draw", "a @predraw"}));
    EXPECT_EQ(p->gChildID, -1);
}

TEST_F(GuiTest, HidingANodeWhoseHandlerReleasesItLeavesItsMemoryAlone)
{
    // Here the mark comes before p, so p's own @hide handler releases p and z reuses its memory.
    // z's gHidden staying 0 shows that the hide left that memory alone.
    ResMark("m");
    Gui *p = Node("p");
    guitest::actions["p @hide"] = ReleaseAndReuse("m", "z");

    EXPECT_EQ(ResPropSetInt(&p->gRes, "Hidden", 1, 0), 1);
    Gui *z = Named("z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ((void *)z, (void *)p); // the new node took the released memory
    EXPECT_EQ(z->gHidden, 0);
}
