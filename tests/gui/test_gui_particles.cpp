// Particle-system views: the events of a frame with and without a system,
// one step of the system per frame, particles clipped to the view's own
// rectangle, and a script that takes the system away during the draw.
#include <gtest/gtest.h>

#include "gfx/line.h"
#include "gfx/particles.h"
#include "gui/gui_particles.h"
#include "gui_widget_fixture.h"

namespace {

class GuiParticlesTest : public GuiWidgetTest {
protected:
    void SetUp() override
    {
        GuiWidgetTest::SetUp();
        LineTypeID();
        ParticleSystemTypeID();
        GuiParticleSystemTypeID();
        guitest::StartRecording({"@LOADED", "@unload", "@input", "@preanimate", "@predraw"});
        srand(3);
    }

    // A layer with the view "fx.gl/view" at (2, 1), 4 x 3, showing a system
    // that fills a wider rectangle around it with one-pixel dots, and the
    // view "fx.gl/empty" without a system.
    Gui *Views()
    {
        Picture("dot.pcx", {"A"});
        Cleared(2, '.', 10, 6);
        Gui *layer = Layer("fx.gl", "{ ChildID = {\n"
                                 "  GuiParticleSystem(\"view\") { X = 2; Y = 1; Width = 4; Height = 3;\n"
                                 "    ParticleSystemID = ParticleSystem(\"sparks\") { EmitterType = PLANE;\n"
                                 "      EmitterX = -2; EmitterY = -1; EmitterWidth = 7; EmitterHeight = 5;\n"
                                 "      BirthRate = 40; LeadTime = 20; Life = 100; AnimationID = \"dot.pcx\"; };\n"
                                 "  },\n"
                                 "  GuiParticleSystem(\"empty\") { X = 0; Y = 0; Width = 10; Height = 6; }\n"
                                 "}; }");
        Take();
        return layer;
    }

    static ParticleSystem *Sparks()
    {
        return ParticleSystemByID(ResAlloc("sparks", RES_LOAD_FIND_ONLY)->rID);
    }

    // The events of the two views, in order.
    static std::vector<std::string> ViewEvents()
    {
        std::vector<std::string> got;
        for (const std::string &e : Take())
            if (e.rfind("fx.gl/", 0) == 0)
                got.push_back(e);
        return got;
    }
};

TEST_F(GuiParticlesTest, AViewStepsItsSystemOncePerFrameBetweenTwoDrawEvents)
{
    Views();
    Gui *view = Named("fx.gl/view");
    EXPECT_EQ(Prop(view, "ScrollX"), 0);
    EXPECT_TRUE(ResPropSetInt(&view->gRes, "ScrollY", -7, 1));
    EXPECT_EQ(Prop(view, "ScrollY"), -7);
    Frame();
    EXPECT_EQ(ViewEvents(), (std::vector<std::string>{"fx.gl/view @animate", "fx.gl/view @draw", "fx.gl/view @draw",
                                                      "fx.gl/empty @draw"}));
    Frame();
    EXPECT_EQ(Sparks()->psStep, 22);   // 21 steps ahead in the first
    EXPECT_EQ(Prop(view, "ParticleSystemID"), Sparks()->psRes.rID);
    EXPECT_EQ(Prop(Named("fx.gl/empty"), "ParticleSystemID"), -1);

    // A script that takes the system away in the first "@draw": nothing is
    // drawn and the second "@draw" does not come.
    ViewEvents();
    guitest::actions["fx.gl/view @draw"] = [view] { ResPropSetResID(&view->gRes, "ParticleSystemID", -1, 1); };
    Frame();
    EXPECT_EQ(ViewEvents(), (std::vector<std::string>{"fx.gl/view @animate", "fx.gl/view @draw", "fx.gl/empty @draw"}));
    Frame();
    EXPECT_EQ(ViewEvents(), (std::vector<std::string>{"fx.gl/view @draw", "fx.gl/empty @draw"}));
    EXPECT_EQ(Sparks()->psStep, 23);
}

// The view's rectangle runs from (2, 1) to (5, 3): the particles around it,
// in its last column and row too, stay inside; the clip of the screen is
// given back.
TEST_F(GuiParticlesTest, ParticlesAreClippedToTheViewsRectangle)
{
    Views();
    Frame();
    Frame();
    EXPECT_EQ(Letters(VideoGetPrimary()), (std::vector<std::string>{"..........", "..AAAA....", "..AAAA....",
                                                                    "..AAAA....", "..........", ".........."}));
    VideoSurface *primary = VideoGetPrimary();
    EXPECT_EQ(primary->vsClipX1, 0);
    EXPECT_EQ(primary->vsClipY1, 0);
    EXPECT_EQ(primary->vsClipX2, 9);
    EXPECT_EQ(primary->vsClipY2, 5);
}

}  // namespace
