// Fixture for the renderer: a fresh temporary directory, the pools and
// console variables video needs, the TRANSPARENT constant, SDL's dummy video
// driver under a headless display, and helpers that make surfaces from
// letter pictures and read them back as letters.
#pragma once
#include <SDL.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../core/log_fixture.h"
#include "console/cvar.h"
#include "core/log.h"
#include "core/scratch.h"
#include "core/str.h"
#include "gfx/video.h"
#include "platform/sys_plat.h"
#include "platform/video_plat.h"
#include "script/sysvar.h"

class VideoTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        sysPlatOptions.headless = 1;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ScratchInit();
        Str256Init();
        CVarInit();
        CVarCreateInt("SCREEN_MAX_X", 640, CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
        CVarCreateInt("SCREEN_MAX_Y", 480, CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
        CodeSysVarFree();
        VideoRegister();
        VideoInit();
    }

    void TearDown() override
    {
        VideoUnInit();
        CVarUnInit();
        Str256UnInit();
        ScratchUnInit();
        CodeSysVarFree();
        SDL_Quit();
        sysPlatOptions = SysPlatOptions{0, 0, -1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
        LogDirTest::TearDown();
    }

    // The primary at the given depth; SCREEN_MAX_X/Y follow it.
    VideoSurface *Screen(int bytesPerPixel, int width = 64, int height = 48)
    {
        VideoSurface *primary = VideoSetPrimary(width, height, bytesPerPixel, 1);
        if (bytesPerPixel == 1)
            VideoSetPalette(palette_);
        return primary;
    }

    // The test palette: letters from 'A' at index 1 up, each its own colour;
    // 'k' (index 9) is the key colour magenta; index 0 is black ('.').
    static int Index(char c)
    {
        if (c == '.')
            return 0;
        if (c == 'k')
            return 9;
        return c - 'A' + 1 + (c - 'A' + 1 >= 9 ? 1 : 0);
    }
    static uint32_t Color(int index)
    {
        if (index == 9)
            return 0xFF00FF;
        if (index == 0)
            return 0;
        return (uint32_t)(index * 12) << 16 | (uint32_t)(255 - index * 10) << 8 | (uint32_t)(index * 7);
    }

    // Indexes 0 to 19 hold the test colours, the rest one dull colour.
    static void TestPalette(uint8_t *palette)
    {
        for (int i = 0; i < 256; i++) {
            uint32_t c = i < 20 ? Color(i) : 0x010203;
            palette[i * 3] = (uint8_t)(c >> 16);
            palette[i * 3 + 1] = (uint8_t)(c >> 8);
            palette[i * 3 + 2] = (uint8_t)c;
        }
    }

    // A fresh temporary paletted picture from rows of letters, as a reader
    // leaves it: pixels, palette and (16-bit screens) the palette table.
    VideoSurface *Picture(const std::vector<std::string> &rows)
    {
        int w = (int)rows[0].size(), h = (int)rows.size();
        VideoSurface *s = VideoCreate("picture", nullptr, w, h, VS_TEMPORARY | VS_PALETTED, 0);
        s->vsPalette = (uint8_t *)VideoResAlloc(768, 1);
        TestPalette(s->vsPalette);
        for (int i = 0; s->vsPalette16 && i < 256; i++)
            s->vsPalette16[i] = (uint16_t)VideoColorToPixel(
                (uint32_t)s->vsPalette[i * 3] << 16 | s->vsPalette[i * 3 + 1] << 8 | s->vsPalette[i * 3 + 2]);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                s->vsData[y * w + x] = (uint8_t)Index(rows[y][x]);
        return s;
    }

    // A plain drawing surface of the screen's depth, cleared to black.
    VideoSurface *Canvas(int w, int h)
    {
        VideoSurface *s = VideoCreate("canvas", nullptr, w, h, 0, 0);
        VideoClear(s, 0);
        return s;
    }

    static uint32_t Pixel(const VideoSurface *s, int x, int y)
    {
        const uint8_t *row = s->vsData + (size_t)y * s->vsPitch;
        return s->vsBytesPerPixel == 1 ? row[x] : ((const uint16_t *)row)[x];
    }

    // The surface as rows of letters ('?' for a pixel of no test colour).
    std::vector<std::string> Letters(const VideoSurface *s)
    {
        std::map<uint32_t, char> names;
        for (char c : std::string(".ABCDEFGHIJKLMNOPk"))
            names[Value(s, Color(Index(c)))] = c;
        std::vector<std::string> rows;
        for (int y = 0; y < s->vsHeight; y++) {
            std::string row;
            for (int x = 0; x < s->vsWidth; x++) {
                auto it = names.find(Pixel(s, x, y));
                row += it == names.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // A colour as the surface stores it (the screen palette index on 8-bit screens).
    static uint32_t Value(const VideoSurface *s, uint32_t color)
    {
        if (s->vsBytesPerPixel == 1)
            return (uint32_t)VideoNearestPaletteIndex(color >> 16, (color >> 8) & 0xFF, color & 0xFF);
        return VideoColorToPixel(color);
    }

    uint8_t palette_[768] = {};

public:
    VideoTest() { TestPalette(palette_); }
};
