// A particle-system view in a whole headless run: the layer and the system
// come from a property file, the particles (lines) reach the screenshot only
// inside the view, and the view's script hears two draws for every step.
#include <gtest/gtest.h>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

// The rectangle x, y, width, height around the pixels of a colour; all -1
// when there are none.
std::vector<int> Box(const PngPicture &picture, uint32_t color)
{
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++)
            if (picture.At(x, y) == color) {
                x0 = x0 < 0 || x < x0 ? x : x0;
                y0 = y0 < 0 ? y : y0;
                x1 = x > x1 ? x : x1;
                y1 = y;
            }
    return x0 < 0 ? std::vector<int>{-1, -1, -1, -1} : std::vector<int>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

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
    EXPECT_EQ(Box(picture, 0xFF0000), (std::vector<int>{200, 150, 100, 50}));
    std::vector<std::string> log = game.Lines("boot.log");
    int steps = Count(log, "view: animate");
    EXPECT_GE(steps, 3);
    EXPECT_EQ(Count(log, "view: draw"), 2 * steps);
    for (const std::string &line : game.Lines("error.log"))
        EXPECT_NE(line.find("vorlo.ini"), std::string::npos) << line;
}

}  // namespace
