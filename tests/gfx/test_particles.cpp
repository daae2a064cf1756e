// Lines and particle systems: births per step, lead time, life and death
// bounds with no variation, emitters of every kind and extent sign, settings
// at the ends of the int range, the list properties in property files, and
// drawing as pictures, animation frames and other resources.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "../gui/gui_widget_fixture.h"
#include "gfx/line.h"
#include "gfx/particles.h"
#include "res/respropfile.h"

namespace {

class ParticlesTest : public GuiWidgetTest {
protected:
    void SetUp() override
    {
        GuiWidgetTest::SetUp();
        LineTypeID();
        ParticleSystemTypeID();
        srand(7);
    }

    // A particle system read from a property block.
    ParticleSystem *System(const std::string &block)
    {
        std::string name = "fx" + std::to_string(made_++);
        Put(name + ".p", block);
        return (ParticleSystem *)ResCreateWithPropFileByTypeID(ParticleSystemTypeID(), 0, name.c_str(),
                                                               (name + ".p").c_str());
    }

    static int Prop(ParticleSystem *ps, const char *name)
    {
        int value = -12345;
        EXPECT_TRUE(ResPropGetInt(&ps->psRes, name, &value, 0)) << name;
        return value;
    }

    // The death bounds, "minX..maxX,minY..maxY".
    static std::string Bounds(ParticleSystem *ps)
    {
        return std::to_string(ps->DeathMinX) + ".." + std::to_string(ps->DeathMaxX) + "," +
               std::to_string(ps->DeathMinY) + ".." + std::to_string(ps->DeathMaxY);
    }

    static void Steps(ParticleSystem *ps, int n)
    {
        for (int i = 0; i < n; i++)
            ParticleSystemAnimate(ps);
    }

    int made_ = 0;
};

TEST_F(ParticlesTest, BirthsLeadTimeAndLifeGiveTheseCounts)
{
    struct {
        const char *block;
        std::vector<int> live;   // "SystemNum" after each call
        int step;                // psStep after the calls
    } cases[] = {
        {"{ BirthRate = 3; Life = 10; }", {3, 6, 9, 12}, 4},
        {"{ BirthRate = 0; Life = 10; }", {0, 0}, 2},
        // One particle in steps 0, 4, 8.
        {"{ BirthRate = -4; Life = 100; }", {1, 1, 1, 1, 2, 2, 2, 2, 3}, 9},
        // The first call runs 11 steps, later calls one each.
        {"{ BirthRate = 1; Life = 100; LeadTime = 10; }", {11, 12}, 12},
        // Born in step t, shown after it, removed in step t + 1.
        {"{ BirthRate = 1; Life = 0; }", {1, 1, 1}, 3},
        // A life below 0 ends in the step of the birth.
        {"{ BirthRate = 2; Life = -5; }", {0, 0}, 2},
        // A negative lead time runs nothing ahead: the system still starts.
        {"{ BirthRate = 1; Life = 100; LeadTime = -3; }", {1, 2}, 2},
        // A lead time beyond the cap runs the cap.
        {"{ BirthRate = 0; LeadTime = 2147483647; }", {0}, PARTICLE_LEAD_MAX + 1},
    };
    for (const auto &c : cases) {
        ParticleSystem *ps = System(c.block);
        std::vector<int> live;
        for (size_t i = 0; i < c.live.size(); i++) {
            ParticleSystemAnimate(ps);
            live.push_back(Prop(ps, "SystemNum"));
        }
        EXPECT_EQ(live, c.live) << c.block;
        EXPECT_EQ(ps->psStep, c.step) << c.block;
    }
    ParticleSystemAnimate(nullptr);
}

TEST_F(ParticlesTest, DeadSlotsAreReusedAndTheListPropertiesDescribeThem)
{
    ParticleSystem *ps = System("{ BirthRate = 4; Life = 0; }");
    EXPECT_EQ(Prop(ps, "SystemSize"), 8192);
    EXPECT_EQ(Prop(ps, "SystemNum"), 0);
    EXPECT_EQ(Prop(ps, "SystemFree"), 0);
    Steps(ps, 1);
    EXPECT_EQ(Prop(ps, "SystemFree"), 0);
    // Step 1 takes four fresh slots and frees four; later steps reuse them.
    Steps(ps, 5);
    EXPECT_EQ(Prop(ps, "SystemNum"), 4);
    EXPECT_EQ(Prop(ps, "SystemFree"), 4);

    // Growth past the first storage keeps every particle.
    ps = System("{ BirthRate = 300; Life = 1000; }");
    Steps(ps, 3);
    EXPECT_EQ(Prop(ps, "SystemNum"), 900);
    EXPECT_GT(Prop(ps, "SystemSize"), 8192);
    int n = 0;
    for (void *p = DeckFirst(&ps->psList->plDeck); p; p = DeckNext(p))
        n++;
    EXPECT_EQ(n, 900);
}

TEST_F(ParticlesTest, ParticlesMoveUntilTheyDieAndTheBoundsCoverWhereTheyDied)
{
    struct {
        const char *block;
        int steps;
        std::string bounds;
    } cases[] = {
        // Before any death: the defaults.
        {"{ BirthRate = 1; Life = 5; }", 3, "2147483647..-1,2147483647..-1"},
        // Born in step 0 with death step 2: moved in steps 0 .. 3, removed in step 3.
        {"{ BirthRate = -100; EmitterType = POINT; EmitterX = 2; EmitterY = 3; VelMX = 1500; VelMY = -500; "
         "Life = 2; }",
         4, "8..8,1..1"},
        // Pixels are milli-pixels divided toward zero: -1400 is -1.
        {"{ BirthRate = -100; EmitterType = POINT; VelMX = -700; VelMY = 700; Life = 0; }", 2, "-1..-1,1..1"},
        // Deaths left of the origin bound the maximum too, not only the starting -1.
        {"{ BirthRate = 3; EmitterType = LINE_HORIZONTAL; EmitterX = -3; EmitterWidth = -2; EmitterY = 9; "
         "Life = 0; }",
         20, "-5..-3,9..9"},
        // A horizontal line from x 10, 10 wide, at y 5.
        {"{ BirthRate = 50; EmitterType = LINE_HORIZONTAL; EmitterX = 10; EmitterY = 5; EmitterWidth = 10; "
         "EmitterHeight = 30; }",
         20, "10..20,5..5"},
        {"{ BirthRate = 50; EmitterType = LINE_HORIZONTAL; EmitterX = 10; EmitterY = 5; }", 5, "10..10,5..5"},
        {"{ BirthRate = 50; EmitterType = LINE_VERTICAL; EmitterX = 7; EmitterY = -2; EmitterWidth = 30; "
         "EmitterHeight = 4; }",
         20, "7..7,-2..2"},
        {"{ BirthRate = 50; EmitterType = PLANE; EmitterX = 1; EmitterY = 2; EmitterWidth = 3; "
         "EmitterHeight = 4; }",
         20, "1..4,2..6"},
        // Negative extents reach left of and above the emitter.
        {"{ BirthRate = 50; EmitterType = PLANE; EmitterX = 10; EmitterY = 10; EmitterWidth = -4; "
         "EmitterHeight = -1; }",
         20, "6..10,9..10"},
        // No emitter type: the emitter's position.
        {"{ BirthRate = 5; EmitterX = 3; EmitterY = 4; EmitterWidth = 9; EmitterHeight = 9; }", 3, "3..3,4..4"},
        // A variation below 0 is as wide as its size: one pixel per step
        // and a life of 5 +- 3 die 4 .. 10 pixels on.
        {"{ BirthRate = 20; EmitterType = POINT; VelMX = 1000; Life = 5; LifeVariation = -3; }", 40, "4..10,0..0"},
    };
    for (const auto &c : cases) {
        ParticleSystem *ps = System(c.block);
        Steps(ps, c.steps);
        EXPECT_EQ(Bounds(ps), c.bounds) << c.block;
    }
}

TEST_F(ParticlesTest, SettingsAtTheEndsOfTheIntRangeStayInRange)
{
    // Positions stop at the edge of the range; nothing overflows on the way.
    ParticleSystem *ps = System(
        "{ BirthRate = -100; EmitterType = PLANE; EmitterX = 2147483647; EmitterY = -2147483648; "
        "EmitterWidth = 2147483647; EmitterHeight = -2147483648; VelMX = 2147483647; VelMXVariation = 2147483647; "
        "VelMY = -2147483648; VelMYVariation = -2147483648; Life = 2; LifeVariation = 0; }");
    Steps(ps, 4);
    EXPECT_EQ(Bounds(ps), "2147483..2147483,-2147483..-2147483");

    // Births stop at the cap, with one warning, until particles die.
    LogChannelSwitch("warning", 1);
    ps = System("{ BirthRate = 2147483647; Life = 0; EmitterType = LINE_VERTICAL; EmitterHeight = -2147483648; }");
    Steps(ps, 1);
    EXPECT_EQ(Prop(ps, "SystemNum"), PARTICLE_SYSTEM_MAX);
    Steps(ps, 1);
    EXPECT_EQ(Prop(ps, "SystemNum"), 0);
    EXPECT_EQ(Prop(ps, "SystemFree"), PARTICLE_SYSTEM_MAX);
    EXPECT_LE(ps->DeathMaxY, 0);
    EXPECT_EQ(ps->DeathMinY, -2147483);
    std::string warning = "wrn: ParticleSystemAnimate: " + std::string(ResNameOf(&ps->psRes)) +
                          " holds 1048576 particles, no more are born\n";
    EXPECT_EQ(LogFile("warning.log"), warning);
    // A birth rate of minus the largest int is one particle in step 0.
    ps = System("{ BirthRate = -2147483648; Life = 2147483647; }");
    Steps(ps, 3);
    EXPECT_EQ(Prop(ps, "SystemNum"), 1);
}

TEST_F(ParticlesTest, TheListPropertiesAreWrittenAndReadingThemBackSetsNothing)
{
    ParticleSystem *ps = System("{ EmitterType = PLANE; BirthRate = 2; Life = 50; AnimationID = -1; }");
    Steps(ps, 2);
    ASSERT_TRUE(ResPropSaveFile(&ps->psRes, "saved.p", 0));
    std::string saved = LogFile("saved.p");
    EXPECT_NE(saved.find("EmitterType = PLANE;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SystemNum = 4;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SystemSize = 8192;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("DeathMinX = 2147483647;"), std::string::npos) << saved;

    ParticleSystem *back = System(saved);
    EXPECT_EQ(back->EmitterType, PARTICLE_EMITTER_PLANE);
    EXPECT_EQ(back->BirthRate, 2);
    EXPECT_EQ(Prop(back, "SystemNum"), 0);
    EXPECT_EQ(Prop(back, "SystemFree"), 0);
    EXPECT_EQ(Prop(back, "SystemSize"), 8192);
    EXPECT_EQ(back->psList->plDeck.first, nullptr);

    // The emitter type is kept in 16 bits.
    EXPECT_TRUE(ResPropSetInt(&back->psRes, "EmitterType", 65536 + 3, 1));
    EXPECT_EQ(Prop(back, "EmitterType"), 3);
}

TEST_F(ParticlesTest, LinesMeasureTheirEndsAndDrawBetweenThem)
{
    Line *line = (Line *)ResCreateWithPropFileByTypeID(LineTypeID(), 0, "line", nullptr);
    struct {
        int x1, y1, x2, y2, width, height;
    } cases[] = {
        {5, 0, 2, 0, 4, 1},
        {0, -3, 0, 3, 1, 7},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto &c : cases) {
        line->X1 = c.x1, line->Y1 = c.y1, line->X2 = c.x2, line->Y2 = c.y2;
        int width = 0, height = 0, offset = -1;
        EXPECT_TRUE(ResPropGetInt(&line->lnRes, "Width", &width, 0));
        EXPECT_TRUE(ResPropGetInt(&line->lnRes, "Height", &height, 0));
        EXPECT_TRUE(ResPropGetInt(&line->lnRes, "OffsetY", &offset, 0));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(offset, 0);
    }

    // Loaded by name with its companion file; drawn relative to the position.
    Put("dash.l.p", "{ X1 = 0; Y1 = 0; X2 = 3; Y2 = 0; LineWidth = 9; Color = " +
                        std::to_string(Color(Index('B'))) + "; }");
    Res *dash = ResAlloc("dash.l", 0);
    ASSERT_TRUE(ResTypeIsA(dash->rTypeID, LineTypeID()));
    EXPECT_EQ(((Line *)dash)->LineWidth, 9);
    VideoSurface *screen = Cleared(2, '.', 8, 3);
    ResCallDraw(dash, 2, 1, 0, 0);
    // Ends beyond the int range: the part on the surface is drawn.
    ((Line *)dash)->X1 = INT_MIN;
    ((Line *)dash)->X2 = INT_MAX;
    ResCallDraw(dash, INT_MAX, 2, 0, 0);
    EXPECT_EQ(Letters(screen), (std::vector<std::string>{"........", "..BBBB..", "BBBBBBBB"}));
}

TEST_F(ParticlesTest, ParticlesDrawAsPicturesFramesOrResourcesOldestFirst)
{
    Picture("dot.pcx", {"AB"});
    Put("dot.pcx.p", "{ OffsetX = -1; }");
    for (int i = 0; i < 3; i++)
        Picture("anim/spark" + std::to_string(i) + ".pcx", {std::string(1, (char)('C' + i))});
    Put("mark.l.p", "{ X2 = 0; Y2 = 1; Color = " + std::to_string(Color(Index('F'))) + "; }");
    VideoSurface *screen = Cleared(2, '.', 10, 4);

    // A picture at each particle's point plus its offset; the younger
    // particle (further on, drawn later) covers the older one.
    ParticleSystem *ps = System("{ EmitterType = POINT; EmitterX = 1; BirthRate = 1; VelMX = 1000; Life = 9; "
                                "AnimationID = \"dot.pcx\"; }");
    Steps(ps, 3);
    ParticleSystemDraw(ps, 2, 1);
    EXPECT_EQ(Letters(screen), (std::vector<std::string>{"..........", "...ABBB...", "..........",
                                                         ".........."}));

    // Frames: each particle shows frame (step + death step) mod 3. After
    // three steps: deaths 9, 10, 11 with step 3 give frames 0, 1, 2.
    VideoClear(screen, 0);
    ps->AnimationID = ResAlloc("anim/spark.anm", 0)->rID;
    ParticleSystemDraw(ps, 0, 0);
    EXPECT_EQ(Window(screen, 0, 0, 6, 1), (std::vector<std::string>{"..EDC."}));

    // A death step far beyond the step count still picks a frame:
    // (1 + 2147483647) mod 3 is 2.
    VideoClear(screen, 0);
    ParticleSystem *far = System("{ EmitterType = POINT; BirthRate = -100; Life = 2147483647; }");
    far->AnimationID = ps->AnimationID;
    Steps(far, 1);
    ParticleSystemDraw(far, 0, 3);
    EXPECT_EQ(Window(screen, 0, 3, 2, 1), (std::vector<std::string>{"E."}));

    // Any other resource draws itself at each point.
    VideoClear(screen, 0);
    ps->AnimationID = ResAlloc("mark.l", 0)->rID;
    ParticleSystemDraw(ps, 0, 1);
    EXPECT_EQ(Letters(screen), (std::vector<std::string>{"..........", "..FFF.....", "..FFF.....",
                                                         ".........."}));

    // Nothing without a look, without a system, or far beyond the screen.
    VideoClear(screen, 0);
    ParticleSystemDraw(ps, INT_MAX, INT_MAX);
    ps->AnimationID = -1;
    ParticleSystemDraw(ps, 0, 0);
    ps->AnimationID = 999999;
    ParticleSystemDraw(ps, 0, 0);
    ParticleSystemDraw(nullptr, 0, 0);
    EXPECT_EQ(Letters(screen), (std::vector<std::string>(4, "..........")));
}

}  // namespace
