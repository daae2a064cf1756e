// The screen and the font the drawing benchmarks share: a headless 16-bit
// screen, quiet logs, and a textfont whose glyph sheet is made here, like
// every fixture, from the default glyph string. Started once for the run.
#pragma once
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "bench_res.h"
#include "console/cvar.h"
#include "core/log.h"
#include "gfx/image.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "platform/sys_plat.h"
#include "tests/gfx/picture_files.h"

// A glyph sheet of the default glyph string: glyphs 4 to 7 pixels wide and
// 9 high, each with a column of key after its ink, separated by blue columns
// in bands between green rows.
inline Bytes FontSheet()
{
    enum { KEY, INK, GREEN, BLUE };
    const int rows = 9, perBand = 26;
    std::vector<std::vector<uint8_t>> sheet;
    std::vector<std::vector<uint8_t>> band(rows);
    size_t width = 0;
    auto flush = [&]() {
        for (auto &line : band)
            width = std::max(width, line.size());
        sheet.push_back({});
        for (auto &line : band)
            sheet.push_back(line);
        band.assign(rows, {});
    };
    for (int i = 0; textfontDefaultGlyphs[i]; i++) {
        int c = (uint8_t)textfontDefaultGlyphs[i], w = 4 + c % 4;
        for (int y = 0; y < rows; y++) {
            for (int x = 0; x < w; x++)
                band[y].push_back(x < w - 1 && (x + y + c) % 3 != 0 ? INK : KEY);
            band[y].push_back(BLUE);
        }
        if (i % perBand == perBand - 1)
            flush();
    }
    flush();
    sheet.push_back({});
    std::vector<Bytes> lines;
    for (auto &line : sheet) {
        if (line.empty())
            line.assign(width, GREEN);
        line.resize(width, BLUE);
        line.resize(width + (width & 1), BLUE);
        lines.push_back(Bytes(line.begin(), line.end()));
    }
    Bytes palette(768, 0);
    const uint8_t colors[] = {255, 0, 255, 255, 255, 255, 0, 255, 0, 0, 0, 255};
    memcpy(palette.data(), colors, sizeof(colors));
    return PcxFile(8, 1, (int)width, (int)lines.size(), (int)(width + (width & 1)), lines, palette);
}


// The font "font/bench.tf" on a 640 x 480 16-bit headless screen.
inline Textfont *BenchFont()
{
    static Textfont *font = nullptr;
    if (font)
        return font;
    for (const char *channel : {"boot", "error", "warning", "debug"})
        LogChannelSwitch(channel, 0);
    BenchResStart();
    CVarInit();
    sysPlatOptions.headless = 1;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_Init(SDL_INIT_VIDEO);
    VideoInit();
    VideoSetPrimary(640, 480, 2, 1);
    ImageType();
    TextfontType();
    mkdir("font", 0755);
    std::ofstream("font/bench.pcx", std::ios::binary) << AsString(FontSheet());
    font = (Textfont *)ResAlloc("font/bench.tf", 0);
    return font;
}
