// The tree itself: draw order and its refusals, unlinking on release, focus
// bookkeeping through the layer hook, the default event procedure's events,
// and text alignment.
#include <gtest/gtest.h>

#include <functional>

#include "gui_fixture.h"

using Events = std::vector<std::string>;
static const ::testing::ExitedWithCode fatal(314 & 0xFF);

TEST_F(GuiTest, DrawOrderOperations)
{
    struct Case {
        const char *what;
        std::function<void(Gui *a, Gui *b, Gui *c, Gui *other)> op;
        const char *order;
    };
    const Case cases[] = {
        {"MoveFrontOf a b", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiMoveFrontOf(a, b); }, "b,a,c"},
        {"MoveFrontOf c a", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiMoveFrontOf(c, a); }, "a,c,b"},
        {"MoveFrontOf a other", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiMoveFrontOf(a, o); }, "b,c,a"},
        {"BackFrontOf c b", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiBackFrontOf(c, b); }, "a,c,b"},
        {"BackFrontOf a c", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiBackFrontOf(a, c); }, "b,a,c"},
        {"BackFrontOf b other", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiBackFrontOf(b, o); }, "b,a,c"},
        {"ToFront c", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiToFront(c); }, "a,b,c"},
        {"ToFront a", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiToFront(a); }, "b,c,a"},
        {"ToBack c", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiToBack(c); }, "c,a,b"},
        {"Swap a c", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiSwap(a, c); }, "c,b,a"},
        {"Swap a b", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiSwap(a, b); }, "b,a,c"},
        {"Swap c b", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiSwap(c, b); }, "a,c,b"},
        {"Swap a other", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiSwap(a, o); }, "a,b,c"},
        {"Swap a a", [](Gui *a, Gui *b, Gui *c, Gui *o) { GuiSwap(a, a); }, "a,b,c"},
    };
    Gui *p = Node("p");
    Gui *other = Node("other");
    for (const Case &c : cases) {
        ResMark("case");
        Gui *a = Node("a", p), *b = Node("b", p), *cc = Node("c", p);
        c.op(a, b, cc, other);
        EXPECT_EQ(Children(p), c.order) << c.what;
        EXPECT_EQ(Order(guiRootID), "p,other") << c.what;
        ResRelease("case");
        ASSERT_EQ(p->gChildID, -1);
    }
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(GuiTest, SingleStepsReturnTheSiblingPassed)
{
    Gui *p = Node("p");
    Gui *a = Node("a", p), *b = Node("b", p), *c = Node("c", p);
    EXPECT_EQ(GuiMoveForward(c), nullptr);
    EXPECT_EQ(GuiBackward(a), nullptr);
    EXPECT_EQ(GuiMoveForward(a), b);
    EXPECT_EQ(GuiBackward(c), a);
    EXPECT_EQ(Children(p), "b,c,a");

    // Top-level nodes: the head of the list follows.
    Gui *q = Node("q");
    GuiSwap(q, p);
    EXPECT_EQ(Order(guiRootID), "q,p");
    EXPECT_EQ(GuiBackward(p), q);
    EXPECT_EQ(Order(guiRootID), "p,q");
}

TEST_F(GuiTest, DrawOrderWaitsForTheLoadedEvent)
{
    Gui *p = Node("p");
    Gui *a = Node("a", p);
    Gui *u = (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "u", nullptr);
    GuiAppendChild(p, u);
    Node("b", p);

    EXPECT_EQ(GuiMoveForward(u), nullptr);
    EXPECT_EQ(GuiBackward(u), nullptr);
    GuiToBack(u);
    GuiToFront(u);
    GuiBackFrontOf(u, a);
    GuiMoveFrontOf(u, a);
    EXPECT_EQ(Children(p), "a,u,b");
    std::string expected;
    for (const char *op : {"GuiMoveForward", "GuiBackward", "GuiToBack", "GuiToFront", "GuiBackFrontOf",
                           "GuiMoveFrontOf"})
        expected += std::string("err: ") + op + ": gui 'u' cannot be moved (in draw order) until after its @loaded "
                                                 "event.\n";
    EXPECT_EQ(ErrorLog(), expected);
}

TEST_F(GuiTest, SwapWithABrokenSiblingLinkIsFatal)
{
    Gui *p = Node("p");
    Gui *a = Node("a", p), *b = Node("b", p);
    b->gNextID = 4321;
    EXPECT_EXIT(GuiSwap(a, b), fatal, "");
    EXPECT_EQ(ErrorLog(), "err: GuiSwap: ID lookup failed! 4321\n");
}

TEST_F(GuiTest, ReleasedNodesLeaveTheTree)
{
    Gui *r2 = Make("r2");
    ResMark("m");
    Gui *r1 = Make("r1");
    AppendTop(r1);
    AppendTop(r2);
    Node("gone", r2);
    Node("last", r2);
    ASSERT_EQ(Order(guiRootID), "r1,r2");
    ResRelease("m");
    // The head of the top-level list moves on to the next node.
    EXPECT_EQ(guiRootID, r2->gRes.rID);
    EXPECT_EQ(Order(guiRootID), "r2");
    EXPECT_EQ(r2->gChildID, -1);

    // A middle child: its neighbours are joined.
    Node("k1", r2);
    Gui *k3 = Make("k3");
    ResMark("m");
    GuiAppendChild(r2, Make("k2"));
    GuiAppendChild(r2, k3);
    ResRelease("m");
    EXPECT_EQ(Children(r2), "k1,k3");
    // The first child: the parent's first child moves on.
    ResMark("m");
    Gui *k0 = Node("k0", r2);
    GuiToBack(k0);
    EXPECT_EQ(Children(r2), "k0,k1,k3");
    ResRelease("m");
    EXPECT_EQ(Children(r2), "k1,k3");
}

// The layer hook of this test: nodes whose names begin with "layer" are layers.
static std::map<ResID, ResID> layerFocus;

static ResID *TestLayerFocus(Gui *node)
{
    if (strncmp(ResNameOf(&node->gRes), "layer", 5) != 0)
        return nullptr;
    return &layerFocus.try_emplace(node->gRes.rID, -1).first->second;
}

TEST_F(GuiTest, FocusGoesToTheFirstLayerAbove)
{
    Gui *layerA = Node("layerA");
    Gui *w1 = Node("w1", layerA);
    Gui *inner = Node("inner", w1);
    Gui *layerB = Node("layerB");
    ResMark("m");
    Gui *w2 = Node("w2", layerB);

    // Without the layer module no node is a layer.
    GuiSetFocus(inner);
    EXPECT_EQ(guiFocusLayerID, -1);
    EXPECT_EQ(GuiHasFocus(inner), 0);
    EXPECT_EQ(GuiHasFocus(nullptr), 0);

    layerFocus.clear();
    guiLayerFocusProc = TestLayerFocus;
    GuiSetFocus(inner);
    EXPECT_EQ(guiFocusLayerID, layerA->gRes.rID);
    EXPECT_EQ(layerFocus[layerA->gRes.rID], inner->gRes.rID);
    EXPECT_EQ(GuiHasFocus(inner), 1);
    EXPECT_EQ(GuiHasFocus(w1), 0);
    EXPECT_EQ(GuiHasFocus(nullptr), 0);

    GuiSetFocus(w2);
    EXPECT_EQ(guiFocusLayerID, layerB->gRes.rID);
    EXPECT_EQ(layerFocus[layerA->gRes.rID], inner->gRes.rID);
    EXPECT_EQ(GuiHasFocus(inner), 0);
    EXPECT_EQ(GuiHasFocus(w2), 1);

    // A released focused widget leaves its layer without one.
    ResRelease("m");
    EXPECT_EQ(GuiHasFocus(nullptr), 1);

    GuiSetFocus(w1);
    ResMark("m");
    Gui *layerC = Node("layerC");
    GuiSetFocus(Node("w3", layerC));
    ResRelease("m");
    EXPECT_EQ(guiFocusLayerID, -1);
    EXPECT_EQ(GuiHasFocus(w1), 0);
}

// Every event code's script event, bit and answer.
TEST_F(GuiTest, DefaultProcedureEvents)
{
    struct Case {
        int code;
        const char *label;
        uint32_t bit;
        int result;
    };
    const Case cases[] = {
        {GUI_EVENT_RADIO, nullptr, 0, 0},
        {GUI_EVENT_ACTIVATE, "@activate", 0x100, 1},
        {GUI_EVENT_ANIMATE_END, "@animateend", 0x200, 1},
        {GUI_EVENT_CREATE, "@create", 0x400, 1},
        {GUI_EVENT_FREE, "@free", 0x800, 0},
        {GUI_EVENT_HIDE, "@hide", 0x1000, 0},
        {GUI_EVENT_INPUT, "@input", 0x2000, 0},
        {GUI_EVENT_MOUSE_ENTER, "@mouseenter", 0x8000, 1},
        {GUI_EVENT_MOUSE_LEAVE, "@mouseleave", 0x10000, 1},
        {GUI_EVENT_MOUSE_MOVE, "@mousemove", 0x20000, 1},
        {GUI_EVENT_MOUSE_UP, "@mouseup", 0x40000, 1},
        {GUI_EVENT_SCROLL, "@scroll", 0x80000, 1},
        {GUI_EVENT_SELECT, "@select", 0x100000, 0},
        {GUI_EVENT_SHOW, "@show", 0x200000, 0},
        {GUI_EVENT_ANIMATE, "@animate", 0x800000, 0},
        {GUI_EVENT_DRAW, "@draw", 0x2000000, 0},
        {GUI_EVENT_GAIN_FOCUS, "@gainfocus", 0x8000000, 0},
        {GUI_EVENT_LOSE_FOCUS, "@losefocus", 0x20000000, 0},
        {GUI_EVENT_COUNT, nullptr, 0, 0},
        {-1, nullptr, 0, 0},
    };
    Gui *n = Node("n");
    guitest::ignored.clear();
    for (const Case &c : cases) {
        EXPECT_EQ(GuiEventProcDefault(n, c.code, 0), c.result) << c.code;
        EXPECT_EQ(Take(), c.label ? Events{std::string("n ") + c.label} : Events{}) << c.code;
        if (c.label) {
            EXPECT_EQ(guitest::bits[c.label], c.bit) << c.code;
        }
    }

    EXPECT_EQ(GuiEventProcDefault(n, GUI_EVENT_MOUSE_DOWN, 0), 1);
    EXPECT_EQ(Take(), (Events{"n @mousedown", "n @activate"}));
    EXPECT_EQ(guitest::bits["@mousedown"], 0x4000u);

    // Hidden: no hide, no show; disabled: no focus and no selection.
    n->gHidden = 1;
    EXPECT_EQ(GuiEventProcDefault(n, GUI_EVENT_HIDE, 0), 1);
    EXPECT_EQ(GuiEventProcDefault(n, GUI_EVENT_SHOW, 0), 1);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(GuiEventProcDefault(n, GUI_QUERY_FOCUS, 0), 0);
    n->gHidden = 0;
    n->gDisabled = 1;
    EXPECT_EQ(GuiEventProcDefault(n, GUI_QUERY_SELECT, 0), 0);
    EXPECT_EQ(GuiEventProcDefault(n, GUI_QUERY_INPUT, 0), 1);

    // The walk's pre-events.
    n->gDisabled = 0;
    GuiBroadcast(n, GUI_EVENT_GAIN_FOCUS, 0);
    GuiBroadcast(n, GUI_EVENT_LOSE_FOCUS, 0);
    sys.sysFrames++;
    GuiAnimateAll();
    GuiDrawAll();
    EXPECT_EQ(Take(), (Events{"n @pregainfocus", "n @gainfocus", "n @prelosefocus", "n @losefocus",
                              "n @preanimate", "n @animate", "n @predraw", "n @draw"}));
    EXPECT_EQ(guitest::bits["@preanimate"], 0x400000u);
    EXPECT_EQ(guitest::bits["@predraw"], 0x1000000u);
    EXPECT_EQ(guitest::bits["@pregainfocus"], 0x4000000u);
    EXPECT_EQ(guitest::bits["@prelosefocus"], 0x10000000u);
}

TEST_F(GuiTest, NewNodesStartWithTheirDefaults)
{
    guiCurrentParentID = 77;
    Gui *n = (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "n", nullptr);
    guiCurrentParentID = -1;
    EXPECT_EQ(n->gParentID, 77);
    EXPECT_EQ(n->gChildID, -1);
    EXPECT_EQ(n->gNextID, -1);
    EXPECT_EQ(n->gPrevID, -1);
    EXPECT_EQ(n->gAutoSize, GUI_AUTOSIZE_BOTH);
    EXPECT_EQ(n->gPauseOnEdit, 1);
    EXPECT_EQ(n->gRes.rScriptID, -1);
    EXPECT_EQ(n->gEventProc, GuiEventProcDefault);
    EXPECT_EQ(GuiByID(n->gRes.rID), n);
    EXPECT_EQ(GuiByID(restest::NewThing("thing")->hdr.rID), nullptr);
}

TEST(GuiAlign, PlacesAnItemInsideOrAroundABox)
{
    struct Case {
        int align, expectX, expectY;
    };
    // Box 10 + 100, item 30, padding 4.
    const Case cases[] = {
        {0, -24, -24}, {1, 14, 14}, {2, 45, 45}, {3, 76, 76}, {4, 114, 114}, {9, 14, 45},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GuiAlignX(c.align, 10, 100, 30, 4), c.expectX) << c.align;
        EXPECT_EQ(GuiAlignY(c.align, 10, 100, 30, 4), c.expectY) << c.align;
    }
    // Halves are cut toward zero.
    EXPECT_EQ(GuiAlignX(GUI_ALIGN_CENTER, 0, 3, 10, 0), -3);
    EXPECT_EQ(GuiAlignY(GUI_ALIGN_MIDDLE, 0, 3, 10, 0), -3);
}

// The links as properties, set the way scripts and the console set them: a
// set that would make the tree run in a circle is refused, logged and changes
// nothing; sets that close none go through.
TEST_F(GuiTest, LinkSetsThatWouldCloseACircleAreRefused)
{
    Gui *top = Node("top");
    Gui *a = Node("a", top);
    Node("x", a);
    Node("b", top);
    Node("c", top);
    Make("n");
    ResCreateWithPropFileByTypeID(ResBaseType(), 0, "plain", nullptr);
    struct Case {
        const char *node, *property, *value;
        bool refused;
    };
    const Case cases[] = {
        {"a", "ChildID", "a", true},      // itself
        {"x", "ChildID", "a", true},      // its parent
        {"x", "ChildID", "top", true},    // an ancestor further up
        {"b", "ChildID", "a", true},      // a sibling, walked into again
        {"c", "ChildID", "x", true},      // a child of another node
        {"a", "ParentID", "x", true},     // below its own child
        {"c", "NextID", "a", true},       // siblings in a ring
        {"a", "PrevID", "c", true},
        {"top", "NextID", "top", true},
        {"c", "ChildID", "n", false},     // an unlinked node
        {"top", "NextID", "n", false},
        {"a", "ChildID", "plain", false}, // no node: no walk follows it
        {"x", "NextID", "b", false},      // untidy but no circle
    };
    for (const Case &c : cases) {
        std::filesystem::remove("error.log");
        Gui *node = Named(c.node);
        Res *value = ResAlloc(c.value, RES_LOAD_FIND_ONLY);
        ResID before = -2;
        ASSERT_TRUE(ResPropGetResID(&node->gRes, c.property, &before, 0));
        // By identifier and by number: the same set.
        for (int asInt : {0, 1}) {
            int done = asInt ? ResPropSetInt(&node->gRes, c.property, value->rID, 1)
                             : ResPropSetResID(&node->gRes, c.property, value->rID, 0);
            ResID after = -2;
            ResPropGetResID(&node->gRes, c.property, &after, 0);
            EXPECT_EQ(done, c.refused ? 0 : 1) << c.node << "." << c.property << " = " << c.value;
            EXPECT_EQ(after, c.refused ? before : value->rID) << c.node << "." << c.property << " = " << c.value;
            ResPropSetResID(&node->gRes, c.property, before, 0);
        }
        std::string line = std::string("err: GuiLinkSet: ") + c.property + " of '" + c.node + "' cannot be '" +
                           c.value + "': the gui tree would run in a circle\n";
        EXPECT_EQ(ErrorLog(), c.refused ? line + line : "") << c.node << "." << c.property << " = " << c.value;
    }
    EXPECT_EQ(Order(guiRootID), "top");
    EXPECT_EQ(Children(top), "a,b,c");
    EXPECT_EQ(Children(a), "x");
    // Taking links away is never refused.
    EXPECT_EQ(ResPropSetResID(&a->gRes, "ChildID", -1, 0), 1);
    EXPECT_EQ(a->gChildID, -1);
}

// Links put in a circle behind the property checks' back: every walk, the
// frame passes, hit tests, layout, draw order and focus still come to an end,
// and the circle is reported once.
TEST_F(GuiTest, WalksStopOnACircleOfLinks)
{
    guitest::ignored.insert({"@preanimate", "@predraw", "@animate", "@draw", "@mousemove"});
    Gui *top = Node("top", nullptr, 0, 0, 100, 100);
    Gui *a = Node("a", top, 0, 0, 10, 10);
    Node("b", top, 10, 0, 10, 10);
    Gui *c = Node("c", top, 20, 0, 10, 10);
    Gui *x = Node("x", a, 1, 1, 5, 5);
    c->gNextID = a->gRes.rID;   // siblings in a ring
    x->gChildID = top->gRes.rID; // the top below its grandchild
    Gui *lone = Node("lone");
    lone->gNextID = lone->gRes.rID; // the top-level list in a ring
    for (int frame = 2; frame < 5; frame++) {
        sys.sysFrames = frame;
        GuiAnimateAll();
        GuiDrawAll();
        Move(3, 3);
    }
    GuiBroadcast(a, GUI_EVENT_HIDE, 0);
    GuiToFront(a);
    GuiToBack(c);
    // A parent chain in a ring.
    a->gParentID = x->gRes.rID;
    GuiDrawAll();
    EXPECT_EQ(GuiIsHidden(x), 0);
    GuiSetFocus(x);
    EXPECT_EQ(GuiIsDescendant(top, x), 0);
    EXPECT_EQ(ErrorLog(), "err: GuiBroadcastTop: the gui tree runs in a circle at 'lone'; the walk stops there\n");
}
