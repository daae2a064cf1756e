// The bundled demo game, as `make run` shows it: it boots through its
// autoexec.qz and draws its title screen, a picture with text above and a
// caption below.
#include <gtest/gtest.h>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

TEST(Demo, BootsAndDrawsItsTitleScreen)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");   // a run in the source tree may have left one
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "4", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "bt!: Demo: Vorlo "), 0);
    EXPECT_EQ(game.Read("error.log"), "");

    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    auto inked = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (picture.At(x, y) != 0)
                    return true;
        return false;
    };
    // The picture fills its rectangle at (160, 120), 320 x 96.
    EXPECT_NE(picture.At(320, 130), 0u);
    EXPECT_NE(picture.At(320, 130), picture.At(320, 200));   // its bands differ
    EXPECT_TRUE(inked(280, 90, 360, 115));                    // "Vorlo" above it
    EXPECT_TRUE(inked(160, 265, 480, 290));                   // the caption below
    EXPECT_FALSE(inked(0, 320, 640, 480));                    // the rest is black
}
