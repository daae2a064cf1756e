// Picture files shown by a whole headless run: a layer of pictures in the
// coded forms that painting programs and converters write, read back from
// the screenshot pixel by pixel.
#include <gtest/gtest.h>

#include "../gfx/png_read.h"
#include "../gfx/picture_files.h"
#include "tests/engine/engine_run.h"

namespace {

// Colours that a 16-bit screen shows unchanged, by letter; the pictures'
// palettes hold them in this order, so index 0 is yellow.
const char LETTERS[] = "YRGBW";
const uint32_t COLORS[] = {0xFFFF00, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Rows of letters of the screenshot ('.' black, '?' anything else).
std::vector<std::string> Letters(const PngPicture &picture, int x, int y, int w, int h)
{
    std::vector<std::string> rows;
    for (int j = y; j < y + h; j++) {
        std::string row;
        for (int i = x; i < x + w; i++) {
            uint32_t c = picture.At(i, j);
            char letter = c == 0 ? '.' : '?';
            for (int k = 0; k < 5; k++)
                if (c == COLORS[k])
                    letter = LETTERS[k];
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

Bytes Rle8(int width, int height, const Bytes &code)
{
    return BmpRle8(width, height, std::vector<uint32_t>(COLORS, COLORS + 5), code);
}

TEST(PictureFiles, CodedRowsAreDrawnPixelExact)
{
    EngineGame game("gui_layer");   // the font every layer needs
    Bytes palette(768, 0);
    for (int i = 0; i < 5; i++)
        for (int ch = 0; ch < 3; ch++)
            palette[i * 3 + ch] = (uint8_t)(COLORS[i] >> (16 - 8 * ch));
    // One run of 9 reds across the end of the first scanline.
    Bytes pcx = PcxFile(8, 1, 6, 2, 6, {}, palette);
    pcx.insert(pcx.begin() + 128, {0xC9, 1, 0xC3, 2});
    struct {
        const char *name;
        Bytes bytes;
        std::vector<std::string> shown;
    } pictures[] = {
        {"run.pcx", pcx, {"RRRRRR", "RRRGGG"}},
        // Bottom row first: a marker after each row, as most writers do.
        {"marked.bmp", Rle8(4, 3, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 1}),
         {"RGBW", "GGBB", "RRRR"}},
        // The same rows without markers, one run across a row end.
        {"unmarked.bmp", Rle8(4, 3, {6, 1, 2, 3, 0, 4, 1, 2, 3, 4, 0, 1}), {"RGBW", "RRBB", "RRRR"}},
        // Delta: from (1, bottom row) right 2 and up 1; what it passes stays index 0.
        {"delta.bmp", Rle8(4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 4, 3, 0, 0, 0, 1}), {"BBBB", "YYYG", "RYYY"}},
    };
    std::string layer = "{\n  ChildID = {\n";
    for (int i = 0; i < 4; i++) {
        game.Write(pictures[i].name, AsString(pictures[i].bytes));
        layer += std::string(i ? ",\n" : "") + "    GuiAnimation(\"p" + std::to_string(i) + "\") {\n      X = " +
                 std::to_string(100 + 20 * i) + ";\n      Y = 100;\n      AnimationID = \"" + pictures[i].name +
                 "\";\n    }";
    }
    game.Write("pictures.p", layer + "\n  };\n}\n");
    game.Write("autoexec.qz", "{\n@BOOT\n{\n    ResLoadAs(\"GuiLayer\", \"pictures.gl\", \"pictures.p\");\n}\n}\n");
    game.Write("autoexec.cfg", "set systemVideoClear 1\n");
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    ASSERT_FALSE(picture.rgb.empty());
    for (int i = 0; i < 4; i++) {
        const auto &shown = pictures[i].shown;
        EXPECT_EQ(Letters(picture, 100 + 20 * i, 100, (int)shown[0].size(), (int)shown.size()), shown)
            << pictures[i].name;
    }
    for (const std::string &line : game.Lines("error.log"))
        EXPECT_EQ(line.find("EOLN"), std::string::npos) << line;
}

}  // namespace
