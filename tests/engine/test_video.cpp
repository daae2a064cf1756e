// The screen of whole headless runs: the primary at both depths and other
// sizes, read back through --screenshot, and the display's log lines.
#include <gtest/gtest.h>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

TEST(Video, DefaultScreenIsBlackSixFortyByFourEightyAtSixteenBits)
{
    EngineGame game;
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_TRUE(picture.All(0x000000));

    std::vector<std::string> log = game.Lines("boot.log");
    const char *expected[] = {
        "bt!: VideoPlatInit: Initializing the display",
        "bt!: Setting primary surface to 640x480x16 fullscreen=1",
        "bt!: VideoPlatCreateWindow: Creating application window",
        "bt!: VideoPlatCreateWindowSurface: Creating a windowed primary surface",
        "bt!: Primary Video surface is 565 - (0xf800<<8,0x07e0<<5,0x001f<<3)",
        "bt!: VideoSetPrimary: Primary surface is 8 byte aligned",
        "bt!: SystemInit: Vorlo startup complete",
        "bt!: SysPlatUnInit: UnInitializing",
        "bt!: VideoPlatUnInit: UnInitializing",
        "bt!: SystemUnInit: Shutting down vorlo",
        "bt!: VideoUnInit: UnInitializing Video",
        "bt!: VideoUnInit: No blits performed",
    };
    int at = 0;
    for (const char *line : expected) {
        int found = FindLine(log, line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line;
        at = found + 1;
    }
    EXPECT_EQ(FindLine(log, "VideoPlatUnInit: UnInitializing", at), -1);   // once only
}

TEST(Video, ScreenDepthAndSizeComeFromAutoexecCfg)
{
    struct {
        const char *cfg;
        int width, height;
        const char *line;
    } cases[] = {
        {"set SCREEN_BYTES_PER_PIXEL 1\n", 640, 480, "bt!: Primary Video surface is 8bit Indexed"},
        {"set SCREEN_MAX_X 800\nset SCREEN_MAX_Y 600\n", 800, 600,
         "bt!: Setting primary surface to 800x600x16 fullscreen=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cfg);
        EngineGame game;
        game.Write("autoexec.cfg", c.cfg);
        std::string shot = game.Dir() + "/../shot.png";
        EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
        ASSERT_EQ(run.status, 0) << run.err;
        PngPicture picture = PngRead(shot);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(picture.All(0x000000));
        EXPECT_GE(FindLine(game.Lines("boot.log"), c.line), 0);
    }
}

TEST(Video, UnwritableScreenshotIsLoggedAndTheRunEndsNormally)
{
    EngineGame game;
    EngineRun run =
        game.Run({"--headless", "--frames", "1", "--screenshot", "/nonexistent/dir/shot.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("error.log"),
                       "err: HeadlessScreenshotWrite: Unable to write /nonexistent/dir/shot.png"),
              0);
}

}  // namespace
