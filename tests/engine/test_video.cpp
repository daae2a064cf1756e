// The screen of whole headless runs: the primary at both depths and other
// sizes, read back through --screenshot, and the display's log lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

// True when the picture is black apart from the default cursor (its arrow's
// 63 white pixels) drawn at (x, y): nothing else is drawn.
bool BlackButTheCursorAt(const PngPicture &picture, int x, int y)
{
    // A quick first check turns a picture away before the full scan: the arrow's tip at (x + 1, y
    // + 2) must be white and the hot spot (x, y) black. An empty rgb buffer from a failed PngRead
    // also fails here.
    if (picture.rgb.empty() || picture.At(x + 1, y + 2) != 0xFFFFFF || picture.At(x, y) != 0)
        return false;
    int white = 0;
    // Every pixel is scanned. Inside the 9 by 15 box from (x + 1, y + 2) to (x + 9, y + 16) a
    // pixel may be white or black, and outside it only black. Any other colour ends the scan with
    // false.
    for (int j = 0; j < picture.height; j++)
        for (int i = 0; i < picture.width; i++) {
            uint32_t c = picture.At(i, j);
            bool inArrow = i >= x + 1 && i <= x + 9 && j >= y + 2 && j <= y + 16;
            if (c == 0xFFFFFF && inArrow)
                white++;
            else if (c != 0)
                return false;
        }
    // A white pixel outside the box already fails, so the count only checks that the arrow is
    // complete: 63 of the box's 135 pixels.
    return white == 63;
}

TEST(Video, DefaultScreenIsBlackSixFortyByFourEightyAtSixteenBits)
{
    EngineGame game;
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_TRUE(BlackButTheCursorAt(picture, 0, 0));

    std::vector<std::string> log = game.Lines("boot.log");
    // Each entry must be found after the one before it. The blit total is two cursor draws of 11
    // by 18, so 2 × 198 = 396 pixels.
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
        "bt!: VideoUnInit: 2 blits (0.000396 megapixels) performed",   // the cursor, 11 x 18
    };
    // at moves past each match, so FindLine searches only later lines and a line logged out of
    // order fails the ASSERT.
    int at = 0;
    for (const char *line : expected) {
        int found = FindLine(log, line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line;
        at = found + 1;
    }
    // The search starts after the last expected line, so a second shutdown line from the display
    // layer would be found here.
    EXPECT_EQ(FindLine(log, "VideoPlatUnInit: UnInitializing", at), -1);   // once only
}

TEST(Video, ScreenDepthAndSizeComeFromAutoexecCfg)
{
    // Each case pairs an autoexec.cfg text with the screen size it must give and one boot.log line
    // naming that depth or size.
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
        // A new EngineGame is built for each case, so one case's autoexec.cfg is not read by the
        // next.
        EngineGame game;
        game.Write("autoexec.cfg", c.cfg);
        std::string shot = game.Dir() + "/../shot.png";
        EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
        ASSERT_EQ(run.status, 0) << run.err;
        PngPicture picture = PngRead(shot);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(BlackButTheCursorAt(picture, 0, 0));
        EXPECT_GE(FindLine(game.Lines("boot.log"), c.line), 0);
    }
}

TEST(Video, CursorIsDrawnAtTheReplayedPointerOnBothDepths)
{
    // The empty text keeps the default 16-bit screen; the other switches to one byte per pixel.
    for (const char *cfg : {"", "set SCREEN_BYTES_PER_PIXEL 1\n"}) {
        SCOPED_TRACE(cfg);
        EngineGame game;
        // Each frame starts cleared: only the last pointer position shows.
        game.Write("autoexec.cfg", std::string(cfg) + "set systemVideoClear 1\n");
        game.Write("../input.txt", "2 move 100 120\n");
        std::string shot = game.Dir() + "/../shot.png";
        EngineRun run = game.Run({"--headless", "--frames", "4", "--input", game.Dir() + "/../input.txt",
                                  "--screenshot", shot});
        ASSERT_EQ(run.status, 0) << run.err;
        // The cursor's hot spot lands where the replayed move put the pointer, and the cleared
        // screen shows nothing else.
        EXPECT_TRUE(BlackButTheCursorAt(PngRead(shot), 100, 120));
        // The finished picture is cached for the screen's depth.
        EXPECT_TRUE(game.Exists(cfg[0] ? "default_cursor.im2" : "default_cursor.im1"));
    }
}

TEST(Video, StartUpPicturesThatAreMissingEndTheRun)
{
    // Each case removes the picture its depth needs at start-up and gives the cached image the
    // error line reports: .im1 on the 16-bit screen and .im2 on the 8-bit one.
    struct {
        const char *cfg, *remove, *message;
    } cases[] = {
        {"", "default_cursor.pcx", "err: ImageRead: default_cursor.im1 - XFile error"},
        {"set SCREEN_BYTES_PER_PIXEL 1\n", "default_palette.pcx", "err: ImageRead: default_palette.im2 - XFile error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remove);
        EngineGame game;
        game.Write("autoexec.cfg", c.cfg);
        std::filesystem::remove(game.Path(c.remove));
        EngineRun run = game.Run({"--headless", "--frames", "2"});
        // An exit status keeps only its low eight bits, so 314 arrives as 58.
        EXPECT_EQ(run.status, 314 & 0xFF);
        EXPECT_GE(FindLine(game.Lines("error.log"), c.message), 0) << game.Read("error.log");
    }
    // A 16-bit screen never reads the palette picture.
    EngineGame game;
    std::filesystem::remove(game.Path("default_palette.pcx"));
    EXPECT_EQ(game.Run({"--headless", "--frames", "2"}).status, 0);
}

TEST(Video, UnwritableScreenshotIsLoggedAndTheRunEndsNormally)
{
    EngineGame game;
    EngineRun run =
        game.Run({"--headless", "--frames", "1", "--screenshot", "/nonexistent/dir/shot.png"});
    // A screenshot that cannot be written still gives exit status 0; only error.log records it.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("error.log"),
                       "err: HeadlessScreenshotWrite: Unable to write /nonexistent/dir/shot.png"),
              0);
}

}  // namespace
