// A particle-system view in a whole headless run: the layer and the system
// come from a property file, the particles (lines) reach the screenshot only
// inside the view, and the view's script hears two draws for every step.
#include <gtest/gtest.h>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

int Count(const std::vector<std::string> &lines, const std::string &text)
{
    int n = 0;
    for (const std::string &line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

TEST(ParticlesGame, AViewShowsItsParticlesInsideItsRectangle)
{
    EngineGame game("particles");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "4", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    EXPECT_EQ(picture.Box(0xFF0000), (std::vector<int>{200, 150, 100, 50}));
    std::vector<std::string> log = game.Lines("boot.log");
    int steps = Count(log, "view: animate");
    EXPECT_GE(steps, 3);
    EXPECT_EQ(Count(log, "view: draw"), 2 * steps);
    for (const std::string &line : game.Lines("error.log"))
        EXPECT_NE(line.find("vorlo.ini"), std::string::npos) << line;
}

}  // namespace
