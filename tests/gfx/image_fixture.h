// Fixtures for picture files and for image and textfont resources: the
// renderer's fixture with the file modules, then a resource pool that
// surfaces take their memory from, and the Image, ImageProxy, Textfont and
// TextfontFamily types. Pictures are
// written as PCX files from rows of letters (the renderer fixture's test
// palette, or the rounding-proof tones of 8-bit screens below); glyph sheets
// of textfonts from glyphs drawn in rows of '#'.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "../res/res_modules.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/textfont.h"
#include "picture_files.h"
#include "res/res.h"
#include "video_fixture.h"

// The renderer's fixture with the file modules and ForceImageUncompress:
// what the picture readers need.
class ImageFilesTest : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        XZipInit();
        XFileInit();
        XDirInit();
        forceUncompress_ = CVarCreateInt("ForceImageUncompress", 0, CVAR_FLAG_SAVE);
    }

    void TearDown() override
    {
        ImageCacheUnInit();
        XDirUnInit();
        XFileUnInit();
        XZipUnInit();
        VideoTest::TearDown();
    }

    using LogDirTest::Put;
    static void Put(const std::string &name, const Bytes &bytes) { Put(name, AsString(bytes)); }

    CVar *forceUncompress_ = nullptr;
};

class ImageResTest : public ImageFilesTest {
protected:
    void SetUp() override
    {
        ImageFilesTest::SetUp();
        ResModulesStart(4);
        ImageProxyType();
        TextfontType();
        TextfontFamilyType();
    }

    void TearDown() override
    {
        ResModulesStop();
        ImageFilesTest::TearDown();
    }

    // An 8-bit PCX of index rows with a palette of 0xRRGGBB colours.
    static Bytes Pcx(const std::vector<std::vector<uint8_t>> &rows, const std::vector<uint32_t> &colors)
    {
        int w = (int)rows[0].size();
        std::vector<Bytes> lines;
        for (const auto &row : rows) {
            Bytes line(row.begin(), row.end());
            line.resize((size_t)(w + (w & 1)), 0);
            lines.push_back(line);
        }
        Bytes palette(768, 0);
        for (size_t i = 0; i < colors.size(); i++) {
            palette[i * 3] = (uint8_t)(colors[i] >> 16);
            palette[i * 3 + 1] = (uint8_t)(colors[i] >> 8);
            palette[i * 3 + 2] = (uint8_t)colors[i];
        }
        return PcxFile(8, 1, w, (int)rows.size(), w + (w & 1), lines, palette);
    }

    // A picture of rows of letters in the renderer fixture's test palette.
    static Bytes LetterPcx(const std::vector<std::string> &rows)
    {
        std::vector<std::vector<uint8_t>> indexes;
        for (const std::string &row : rows) {
            indexes.emplace_back();
            for (char c : row)
                indexes.back().push_back((uint8_t)Index(c));
        }
        std::vector<uint32_t> colors;
        for (int i = 0; i < 20; i++)
            colors.push_back(Color(i));
        return Pcx(indexes, colors);
    }

    // A glyph sheet: a green row above and below each band, a blue column
    // after each glyph; ink white, the rest the key. With greenLeft the
    // sheet has a column 0 of its own: green beside the first band (which
    // then has its markers in column 1), blue beside the others.
    using Glyph = std::vector<std::string>; // rows of '#' (ink) and '.' (the key)
    static Bytes Sheet(const std::vector<std::vector<Glyph>> &bands, bool greenLeft = false)
    {
        enum { KEY, INK, GREEN, BLUE };
        std::vector<std::vector<uint8_t>> rows;
        std::vector<std::vector<std::vector<uint8_t>>> bandRows;
        size_t width = 0;
        for (const auto &band : bands) {
            std::vector<std::vector<uint8_t>> lines(band[0].size());
            for (auto &line : lines)
                if (greenLeft)
                    line.push_back(bandRows.empty() ? GREEN : BLUE);
            for (const Glyph &glyph : band)
                for (size_t y = 0; y < glyph.size() && y < lines.size(); y++) {
                    for (char c : glyph[y])
                        lines[y].push_back(c == '#' ? INK : KEY);
                    lines[y].push_back(BLUE);
                }
            for (auto &line : lines)
                width = std::max(width, line.size());
            bandRows.push_back(lines);
        }
        rows.push_back(std::vector<uint8_t>(width, GREEN));
        for (auto &lines : bandRows) {
            for (auto &line : lines) {
                line.resize(width, BLUE);
                rows.push_back(line);
            }
            rows.push_back(std::vector<uint8_t>(width, GREEN));
        }
        return Pcx(rows, {0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF});
    }

    static Image *Load(const char *name, int flags = 0)
    {
        return (Image *)ResAlloc(name, flags);
    }

    // The primary cleared to the colour of a letter.
    VideoSurface *Cleared(int bytesPerPixel, char letter, int width = 16, int height = 10)
    {
        VideoSurface *primary = Screen(bytesPerPixel, width, height);
        VideoClear(primary, Value(primary, Color(Index(letter))));
        return primary;
    }

    // ---- 8-bit screens ----

    // Tones that the palette rounding of 8-bit pictures leaves as they are,
    // by letter; the picture palette holds them in this order.
    static constexpr const char *TONE_LETTERS = ".kRGBWYC";
    static uint32_t Tone(char c)
    {
        static const uint32_t tones[] = {0x000000, 0xFF00FF, 0xFF0000, 0x00FF00,
                                         0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF};
        return tones[strchr(TONE_LETTERS, c) - TONE_LETTERS];
    }

    // A picture in tones: letter i of TONE_LETTERS is palette index i.
    static Bytes TonePcx(const std::vector<std::string> &rows, const std::vector<uint32_t> &extra = {})
    {
        std::vector<std::vector<uint8_t>> indexes;
        for (const std::string &row : rows) {
            indexes.emplace_back();
            for (char c : row)
                indexes.back().push_back(
                    c >= '0' && c <= '9' ? (uint8_t)(8 + c - '0') : (uint8_t)(strchr(TONE_LETTERS, c) - TONE_LETTERS));
        }
        std::vector<uint32_t> colors;
        for (const char *c = TONE_LETTERS; *c; c++)
            colors.push_back(Tone(*c));
        colors.insert(colors.end(), extra.begin(), extra.end());   // digits: the extra colours
        return Pcx(indexes, colors);
    }

    // An 8-bit screen whose palette holds the tones at other indexes than the
    // pictures (tone i at 100 + 3 i), 0x606060 at 7, the rest one brown far
    // from every tone and grey (0 black and 255 white, as every screen).
    VideoSurface *ToneScreen(int width = 16, int height = 10)
    {
        uint8_t palette[768];
        for (int i = 0; i < 256; i++)
            palette[i * 3] = 207, palette[i * 3 + 1] = 96, palette[i * 3 + 2] = 48;
        for (int i = 0; TONE_LETTERS[i]; i++) {
            uint32_t c = Tone(TONE_LETTERS[i]);
            palette[(100 + 3 * i) * 3] = (uint8_t)(c >> 16);
            palette[(100 + 3 * i) * 3 + 1] = (uint8_t)(c >> 8);
            palette[(100 + 3 * i) * 3 + 2] = (uint8_t)c;
        }
        memset(palette + 7 * 3, 0x60, 3);
        VideoSurface *primary = VideoSetPrimary(width, height, 1, 1);
        VideoSetPalette(palette);
        return primary;
    }

    static int ToneIndex(char c)
    {
        return 100 + 3 * (int)(strchr(TONE_LETTERS, c) - TONE_LETTERS);
    }

    // Rows of letters of an 8-bit surface drawn in screen palette indexes
    // ('?' for any other index).
    static std::vector<std::string> ToneLetters(const VideoSurface *s, int x, int y, int w, int h)
    {
        std::vector<std::string> rows;
        for (int j = y; j < y + h; j++) {
            std::string row;
            for (int i = x; i < x + w; i++) {
                char letter = '?';
                for (const char *c = TONE_LETTERS; *c; c++)
                    if (Pixel(s, i, j) == (uint32_t)ToneIndex(*c))
                        letter = *c;
                row += letter;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // A window of the letters of a surface.
    std::vector<std::string> Window(const VideoSurface *s, int x, int y, int w, int h)
    {
        std::vector<std::string> all = Letters(s), rows;
        for (int j = y; j < y + h; j++)
            rows.push_back(all[j].substr(x, w));
        return rows;
    }
};
