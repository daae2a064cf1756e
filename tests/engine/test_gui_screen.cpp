// A whole headless run whose screen is a GUI layer loaded from a property
// file through the console: its animated picture and its text reach the
// screenshot.
#include <gtest/gtest.h>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

// The rectangle x, y, width, height around the pixels of a colour below the
// cursor's rows; all -1 when there are none.
std::vector<int> Box(const PngPicture &picture, uint32_t color, int fromY)
{
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    for (int y = fromY; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++)
            if (picture.At(x, y) == color) {
                x0 = x0 < 0 || x < x0 ? x : x0;
                y0 = y0 < 0 ? y : y0;
                x1 = x > x1 ? x : x1;
                y1 = y;
            }
    return x0 < 0 ? std::vector<int>{-1, -1, -1, -1} : std::vector<int>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(GuiScreen, ALayerFromAPropertyFileShowsItsAnimationAndText)
{
    EngineGame game("gui_layer");
    game.Write("autoexec.cfg", "set systemVideoClear 1\n");
    game.Write("../input.txt", "1 command resloadas GuiLayer title.gl title.p\n");
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run(
        {"--headless", "--frames", "6", "--input", game.Dir() + "/../input.txt", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    ASSERT_FALSE(picture.rgb.empty());
    // The run of two frames that does not loop has stopped on the red one:
    // 24 x 16 at (100, 60), the corners transparent.
    EXPECT_EQ(Box(picture, 0xFF0000, 20), (std::vector<int>{100, 60, 24, 16}));
    EXPECT_EQ(picture.At(100, 60), 0u);
    EXPECT_EQ(picture.At(123, 75), 0u);
    EXPECT_EQ(Box(picture, 0x00FF00, 0), (std::vector<int>{-1, -1, -1, -1}));
    // "VORLO" in the layer's font, centred below the picture 2 pixels off:
    // five glyphs 6 wide from x = 100 + (24 - 30) / 2, ink in rows 0 .. 6.
    EXPECT_EQ(Box(picture, 0xFFFFFF, 20), (std::vector<int>{97, 78, 29, 7}));
    // Nothing went wrong beyond the first run's missing vorlo.ini.
    for (const std::string &line : game.Lines("error.log"))
        EXPECT_NE(line.find("vorlo.ini"), std::string::npos) << line;
}

}  // namespace
