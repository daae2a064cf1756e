// Animated widgets: text placed by alignment, padding and fixed offsets; the
// font found up the tree; sizes snapped to the picture; the pointer falling
// through transparent pixels; the player's properties passed through (and
// kept from resource 0 before the player exists); animation through the
// GUI's passes, with a widget released by its own end-of-run handler.
#include <gtest/gtest.h>

#include "gui_widget_fixture.h"

namespace {

class GuiAnimationTest : public GuiWidgetTest {
protected:
    // The rectangle around the white ink in the screen: x, y, width, height;
    // all -1 without ink.
    std::vector<int> InkBox()
    {
        VideoSurface *screen = VideoGetPrimary();
        std::vector<std::string> rows = Shot(0, 0, screen->vsWidth, screen->vsHeight);
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        for (int y = 0; y < (int)rows.size(); y++)
            for (int x = 0; x < (int)rows[y].size(); x++)
                if (rows[y][x] == '#') {
                    x0 = x0 < 0 || x < x0 ? x : x0;
                    y0 = y0 < 0 ? y : y0;
                    x1 = x > x1 ? x : x1;
                    y1 = y;
                }
        return x0 < 0 ? std::vector<int>{-1, -1, -1, -1} : std::vector<int>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    static GuiAnimation *Widget(const char *name)
    {
        return (GuiAnimation *)Named(name);
    }
};

TEST_F(GuiAnimationTest, TextIsAlignedInsideOrAroundTheWidget)
{
    Layer("ui.gl", "{ ChildID = { GuiAnimation(\"w\") { X = 10; Y = 5; Width = 12; Height = 6; TextID = \"iW\"; } }; }");
    Gui *w = Named("ui.gl/w");
    struct {
        const char *name;
        int value;
        int x, y; // top left of the 4 x 2 text
    } cases[] = {
        {nullptr, 0, 14, 7}, // centred both ways
        {"HorizontalAlign", GUI_ALIGN_LEFTOF, 6, 7},
        {"HorizontalAlign", GUI_ALIGN_LEFT, 10, 7},
        {"HorizontalAlign", GUI_ALIGN_RIGHT, 18, 7},
        {"HorizontalAlign", GUI_ALIGN_RIGHTOF, 22, 7},
        {"HorizontalPadding", 4, 26, 7}, // right of the widget, 4 pixels off
        {"TextX", 5, 15, 7},            // whatever the alignment says
        {"VerticalAlign", GUI_ALIGN_ABOVE, 15, 3},
        {"VerticalAlign", GUI_ALIGN_TOP, 15, 5},
        {"VerticalAlign", GUI_ALIGN_BOTTOM, 15, 9},
        {"VerticalPadding", 1, 15, 8},
        {"VerticalAlign", GUI_ALIGN_BELOW, 15, 12},
        {"TextY", 2, 15, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "defaults");
        if (c.name) {
            ASSERT_TRUE(ResPropSetInt(&w->gRes, c.name, c.value, 0));
        }
        VideoClear(VideoGetPrimary(), 0);
        GuiDrawAll();
        EXPECT_EQ(InkBox(), (std::vector<int>{c.x, c.y, 4, 2}));
    }
}

TEST_F(GuiAnimationTest, TheFontComesFromTheWidgetOrTheNearestAncestorThatHasOne)
{
    BlockFont("f/big.tf");
    BlockFont("f/small.tf");
    Picture("pic.pcx", {"A"});
    Layer("a.gl", "{ FontID = \"f/big.tf\";\n"
                  "  ChildID = {\n"
                  "    GuiAnimation(\"outer\") { FontID = \"f/small.tf\"; ChildID = { GuiAnimation(\"inner\") { } }; },\n"
                  "    GuiAnimation(\"plain\") { },\n"
                  "    GuiAnimation(\"odd\") { FontID = \"pic.pcx\"; TextID = \"iW\"; }\n"
                  "  };\n"
                  "}\n");
    Layer("b.gl", "{ ChildID = { GuiAnimation(\"lone\") { } }; }");
    ASSERT_EQ(ResAlloc("font/default_aliased.tf", RES_LOAD_FIND_ONLY), nullptr);
    Res *big = ResAlloc("f/big.tf", RES_LOAD_FIND_ONLY), *small = ResAlloc("f/small.tf", RES_LOAD_FIND_ONLY);
    EXPECT_EQ((Res *)GuiAnimationFont(Named("a.gl/outer")), small);
    EXPECT_EQ((Res *)GuiAnimationFont(Named("a.gl/outer/inner")), small);
    EXPECT_EQ((Res *)GuiAnimationFont(Named("a.gl/plain")), big);
    EXPECT_EQ(GuiAnimationFont(Named("a.gl/odd")), nullptr);
    Res *fallback = (Res *)GuiAnimationFont(Named("b.gl/lone"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, ResAlloc("font/default_aliased.tf", RES_LOAD_FIND_ONLY));
    // A font that is not a textfont draws no text.
    GuiDrawAll();
    EXPECT_EQ(InkBox(), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(GuiAnimationTest, APictureWithPixelsImposesItsSizeAtOnce)
{
    Picture("small.pcx", {"ABC", "ABC"});
    Picture("tall.pcx", {"AB", "AB", "AB", "AB", "AB"});
    Put("tall.pcx.p", "{ OffsetX = 2; OffsetY = 1; }");
    Res *proxy = ResCreateWithPropFileByTypeID(ImageProxyType(), 0, "proxy", nullptr);
    ResPropSetInt(proxy, "Width", 7, 0);
    ResPropSetInt(proxy, "Height", 7, 0);
    Layer("ui.gl", "{ X = 1; ChildID = { GuiAnimation(\"w\") { X = 2; Width = 50; Height = 40; AnimationID = "
                   "\"small.pcx\"; } }; }");
    Gui *w = Named("ui.gl/w");
    EXPECT_EQ(w->gWidth, 3);
    EXPECT_EQ(w->gHeight, 2);
    // Set from a script: the size and the position follow without waiting for a frame.
    ResPropSetResID(&w->gRes, "AnimationID", ResAlloc("tall.pcx", 0)->rID, 1);
    EXPECT_EQ(w->gWidth, 2);
    EXPECT_EQ(w->gHeight, 5);
    EXPECT_EQ(w->gScreenX, 5);
    EXPECT_EQ(w->gScreenY, 1);
    EXPECT_EQ(Prop(w, "OffsetX"), 2);
    // A proxy has no pixels of its own: the widget keeps its size.
    w->gWidth = 9;
    ResPropSetResID(&w->gRes, "AnimationID", proxy->rID, 1);
    EXPECT_EQ(w->gWidth, 9);
    EXPECT_EQ(w->gHeight, 5);
}

TEST_F(GuiAnimationTest, ThePointerFallsThroughTransparentPixels)
{
    Picture("back.pcx", {"AAAA", "AAAA", "AAAA", "AAAA"});
    Picture("round.pcx", {"kBBk", "BBBB", "BBBB", "kBBk"});
    ResCreateWithPropFileByTypeID(ImageProxyType(), 0, "proxy", nullptr);
    Layer("ui.gl", "{ ChildID = {\n"
                   "  GuiAnimation(\"back\") { AnimationID = \"back.pcx\"; },\n"
                   "  GuiAnimation(\"round\") { AnimationID = \"round.pcx\"; },\n"
                   "  GuiAnimation(\"box\") { X = 10; Width = 4; Height = 4; AnimationID = \"proxy\";\n"
                   "                          ChildID = { GuiAnimation(\"tip\") { Width = 1; Height = 1; } }; }\n"
                   "} ; }");
    GuiDrawAll();
    ResID back = Named("ui.gl/back")->gRes.rID, round = Named("ui.gl/round")->gRes.rID;
    ResID box = Named("ui.gl/box")->gRes.rID;
    struct {
        int x, y;
        ResID hit;
    } cases[] = {
        {0, 0, back}, {3, 3, back}, {1, 0, round}, {0, 1, round},
        {13, 3, box}, // a picture without pixels: the whole rectangle
        {10, 0, Named("ui.gl/box/tip")->gRes.rID},
    };
    for (const auto &c : cases) {
        GuiPointer::Move(c.x, c.y);
        EXPECT_EQ(guiHoverID, c.hit) << c.x << "," << c.y;
    }
    ResPropSetInt(&Named("ui.gl/round")->gRes, "IgnoreTransparency", 1, 0);
    GuiPointer::Move(3, 3);
    EXPECT_EQ(guiHoverID, round);
    // Nothing below a hidden widget is hit.
    ResPropSetInt(&Named("ui.gl/box")->gRes, "Hidden", 1, 0);
    GuiPointer::Move(10, 0);
    EXPECT_EQ(guiHoverID, -1);
}

TEST_F(GuiAnimationTest, PlayerPropertiesPassThroughAndTheirDefaultsReachNoOtherResource)
{
    // Resource 0 is a player of its own, set apart from every default.
    AnimationPlayer *first =
        (AnimationPlayer *)ResCreateWithPropFileByTypeID(AnimationPlayerTypeID(), 0, "first", nullptr);
    ASSERT_EQ(first->apRes.rID, 0);
    first->apState = ANIMATION_STOPPED;
    first->apLoop = 0;
    first->apDirection = ANIMATION_REVERSE;
    first->apCurrentFrame = 3;
    Layer("ui.gl", "{ ChildID = { GuiAnimation(\"w\") { Loop = 0; Direction = REVERSE; } }; }");
    EXPECT_EQ(first->apState, ANIMATION_STOPPED);
    EXPECT_EQ(first->apLoop, 0);
    EXPECT_EQ(first->apDirection, ANIMATION_REVERSE);
    EXPECT_EQ(first->apCurrentFrame, 3);

    Gui *w = Named("ui.gl/w");
    AnimationPlayer *player = (AnimationPlayer *)ResByID(((GuiAnimation *)w)->aPlayerID);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->apOwnerID, w->gRes.rID);
    EXPECT_EQ(player->apLoop, 0);
    EXPECT_EQ(player->apDirection, ANIMATION_REVERSE);
    EXPECT_EQ(Prop(w, "State"), ANIMATION_PLAYING);
    EXPECT_TRUE(ResPropSetInt(&w->gRes, "State", ANIMATION_STOPPED, 1));
    EXPECT_EQ(player->apState, ANIMATION_STOPPED);
    EXPECT_EQ(Prop(w, "AnimationID"), -1);
    EXPECT_EQ(Prop(w, "TextOffsetX"), 0);
    // A player that is not one: the passed-through properties fail quietly.
    ResPropSetResID(&w->gRes, "AnimationPlayerID", ResAlloc("font/default_aliased.tf", 0)->rID, 1);
    int value = 0;
    EXPECT_FALSE(ResPropGetInt(&w->gRes, "State", &value, 0));
    EXPECT_FALSE(ResPropSetInt(&w->gRes, "Loop", 1, 1));
    EXPECT_FALSE(ResPropSetResID(&w->gRes, "AnimationID", 0, 1));
}

TEST_F(GuiAnimationTest, WidgetsAnimateInTheGuiPassAndHearTheEndOfARun)
{
    for (int i = 0; i < 3; i++)
        Picture("anim/run" + std::to_string(i) + ".pcx", {std::string(2, (char)('A' + i))});
    Layer("ui.gl", "{ ChildID = {\n"
                   "  GuiAnimation(\"once\") { AnimationID = \"anim/run.anm\"; Loop = 0; },\n"
                   "  GuiAnimation(\"held\") { Y = 2; AnimationID = \"anim/run.anm\"; State = STOPPED; }\n"
                   "}; }");
    Take();
    std::vector<std::string> shots;
    for (int i = 0; i < 4; i++) {
        Frame();
        shots.push_back(Window(VideoGetPrimary(), 0, 0, 2, 3)[0] + Window(VideoGetPrimary(), 0, 0, 2, 3)[2]);
    }
    // Frame 0 is shown before the first step: drawn after it, A is never seen.
    EXPECT_EQ(shots, (std::vector<std::string>{"BBAA", "CCAA", "CCAA", "CCAA"}));
    EXPECT_EQ(Take(), std::vector<std::string>{"ui.gl/once @animateend"});
    EXPECT_EQ(Prop(Named("ui.gl/once"), "State"), ANIMATION_STOPPED);
}

TEST_F(GuiAnimationTest, AWidgetReleasedByItsEndOfRunHandlerEndsItsPartOfTheWalk)
{
    Picture("anim/run0.pcx", {"A"});
    Picture("anim/run1.pcx", {"B"});
    ResMark("screen");
    Layer("ui.gl", "{ ChildID = { GuiAnimation(\"w\") { AnimationID = \"anim/run.anm\"; Loop = 0; } }; }");
    guitest::ignored.erase("@animate");
    Take();
    // The handler releases the whole screen and takes its memory for new nodes.
    guitest::actions["ui.gl/w @animateend"] = [] {
        ResRelease("screen");
        for (const char *name : {"reused1", "reused2", "reused3"})
            ResCreateWithPropFileByTypeID(GuiAnimationTypeID(), 0, name, nullptr);
    };
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"ui.gl @animate", "ui.gl/w @animateend"}));
    EXPECT_EQ(guiRootID, -1);
    Frame();
    EXPECT_EQ(Take(), std::vector<std::string>{});
}

}  // namespace
