// The bundled demo game, as `make run` shows it: it boots through its
// autoexec.qz and draws its title screen, a picture with text above, a
// caption below and a start button that answer the pointer and the keys.
#include <gtest/gtest.h>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

// Whether any pixel of the rectangle from (x0, y0) to before (x1, y1) is not black.
static bool Inked(const PngPicture &picture, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (picture.At(x, y) != 0)
                return true;
    return false;
}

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
    // The picture fills its rectangle at (160, 120), 320 x 96.
    EXPECT_NE(picture.At(320, 130), 0u);
    EXPECT_NE(picture.At(320, 130), picture.At(320, 200));   // its bands differ
    EXPECT_TRUE(Inked(picture, 280, 90, 360, 115));                    // "Vorlo" above it
    EXPECT_TRUE(Inked(picture, 160, 265, 480, 290));                   // the caption below
    EXPECT_TRUE(Inked(picture, 272, 320, 368, 352));                   // the start button
    EXPECT_FALSE(Inked(picture, 0, 360, 640, 480));                    // the banner is hidden
    EXPECT_FALSE(Inked(picture, 160, 296, 480, 320));                  // and so are the sparks
}

// A replayed session on the title screen: the pointer over the caption, then
// over the start button, a click, the space key, and the tree listed through
// the console. The button lights while hovered, each start logs a line and
// shows the hidden banner and sparks.
TEST(Demo, TitleScreenAnswersPointerClicksAndKeys)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt",
               "2 move 320 280\n"
               "3 command guidir /s\n"
               "4 move 320 336\n"
               "6 press MOUSE1\n"
               "9 press SPACE\n"
               "11 command guidir title.gl\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "12", "--input", game.Path("../input.txt"),
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    int first = FindLine(log, "bt!: Demo: start pressed");
    ASSERT_GE(first, 0);
    EXPECT_GE(FindLine(log, "bt!: Demo: start pressed", first + 1), 0);   // the space key
    EXPECT_EQ(game.Read("error.log"), "");
    // Before the click the banner and the sparks are hidden; after it the
    // listing of the layer's children shows them without the mark.
    EXPECT_NE(run.out.find("Gui_Dir: .\n"
                           "   3   (   0,  0) [ 640x 420] title.gl\n"
                           "   6   ( 160,120) [ 320x  96]  +-title.gl/picture\n"
                           "   9   (   0,260) [ 640x  40]  +-title.gl/caption\n"
                           "  12   ( 272,320) [  96x  32]  +-title.gl/start\n"
                           "  18 H (   0,380) [ 640x  40]  +-title.gl/banner\n"
                           "  20 H ( 160,296) [ 320x  24]  +-title.gl/sparks\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Gui_Dir: title.gl\n"
                           "   6   ( 160,120) [ 320x  96] title.gl/picture\n"
                           "   9   (   0,260) [ 640x  40] title.gl/caption\n"
                           "  12   ( 272,320) [  96x  32] title.gl/start\n"
                           "  18   (   0,380) [ 640x  40] title.gl/banner\n"
                           "  20   ( 160,296) [ 320x  24] title.gl/sparks\n"),
              std::string::npos)
        << run.out;

    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    // The button is lit (amber 207,159,0 through 5-6-5) under the pointer,
    // its frame white.
    EXPECT_EQ(picture.At(280, 345), 0xCE9E00u);
    EXPECT_EQ(picture.At(272, 320), 0xFFFFFFu);
    EXPECT_TRUE(Inked(picture, 160, 385, 480, 415));   // the banner's text
    // The sparks rise from the button's top edge inside their strip above it.
    EXPECT_TRUE(Inked(picture, 272, 316, 368, 320));
    EXPECT_TRUE(Inked(picture, 160, 296, 480, 310));
}
