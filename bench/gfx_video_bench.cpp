// The software renderer beside its peers: a full-screen opaque blit against
// memcpy of the same bytes, and keyed and RLE sprite blits against SDL's
// software blitter (a colour key, and a colour key with RLE acceleration) on
// the same 16-bit pixels.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_font.h"
#include "gfx/video.h"

namespace {

const int SCREEN_W = 640, SCREEN_H = 480;
const int SPRITE = 64;
const int SPRITES_PER_PASS = 64;

// Video with its pools, quiet, started once for the whole run with the
// other drawing benchmarks (nothing is logged into the working directory).
void BenchVideoStart()
{
    BenchFont();
}

// The sprite as palette indexes: a disc, index 0 (the key colour) outside it.
// Inside, each row has stripes of its own width, from 1 pixel (textured rows)
// to 8 pixels (flat rows).
std::vector<uint8_t> SpriteIndexes()
{
    std::vector<uint8_t> indexes(SPRITE * SPRITE);
    for (int y = 0; y < SPRITE; y++)
        for (int x = 0; x < SPRITE; x++) {
            int dx = x - SPRITE / 2, dy = y - SPRITE / 2;
            bool inside = dx * dx + dy * dy < (SPRITE / 2 - 2) * (SPRITE / 2 - 2);
            indexes[y * SPRITE + x] = inside ? (uint8_t)(1 + (x / (1 + y % 8) + y) % 200) : 0;
        }
    return indexes;
}

uint16_t SpritePixel(uint8_t index)
{
    return index == 0 ? (uint16_t)videoKeyPixel : (uint16_t)(index * 331 % 0xF000 + 0x20);
}

// Where the sprites go in one pass: spread over the screen, never clipped.
std::vector<SDL_Point> SpritePlaces()
{
    std::vector<SDL_Point> places;
    for (int i = 0; i < SPRITES_PER_PASS; i++)
        places.push_back({(i * 97) % (SCREEN_W - SPRITE), (i * 61) % (SCREEN_H - SPRITE)});
    return places;
}

VideoSurface *Screen16()
{
    VideoSurface *s = VideoCreate("screen", nullptr, SCREEN_W, SCREEN_H, 0, 0);
    VideoClear(s, 0x1234);
    return s;
}

SDL_Surface *SdlScreen16()
{
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_W, SCREEN_H, 16, SDL_PIXELFORMAT_RGB565);
    SDL_FillRect(s, nullptr, 0x1234);
    return s;
}

// ---- full screen, opaque ----

void FullScreenOpaque_Vorlo(benchmark::State &state)
{
    BenchVideoStart();
    VideoSurface *src = Screen16();
    VideoSurface *dst = Screen16();
    for (auto _ : state) {
        VideoBlitClipped(src, 0, 0, SCREEN_W, SCREEN_H, dst, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_W * SCREEN_H * 2);
}

void FullScreenOpaque_Peer(benchmark::State &state)
{
    std::vector<uint16_t> src(SCREEN_W * SCREEN_H, 0x1234), dst(SCREEN_W * SCREEN_H);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_W * SCREEN_H * 2);
}

// ---- sprites ----

// The keyed sprite: 16-bit pixels with the key around the disc.
VideoSurface *KeyedSprite()
{
    std::vector<uint8_t> indexes = SpriteIndexes();
    VideoSurface *s = VideoCreate("keyed", nullptr, SPRITE, SPRITE, 0, 0);
    for (int y = 0; y < SPRITE; y++)
        for (int x = 0; x < SPRITE; x++)
            ((uint16_t *)(s->vsData + y * s->vsPitch))[x] = SpritePixel(indexes[y * SPRITE + x]);
    s->vsFlags |= VS_CHROMAKEY;
    return s;
}

// The same sprite compressed: indexes with a palette whose entry 0 is the key.
VideoSurface *PackedSprite()
{
    std::vector<uint8_t> indexes = SpriteIndexes();
    VideoSurface *s = VideoCreate("packed", nullptr, SPRITE, SPRITE, VS_TEMPORARY | VS_PALETTED, 0);
    memcpy(s->vsData, indexes.data(), indexes.size());
    for (int i = 0; i < 256; i++)
        s->vsPalette16[i] = SpritePixel((uint8_t)i);
    VideoRLECompress(s);
    return s;
}

SDL_Surface *SdlSprite(bool rle)
{
    std::vector<uint8_t> indexes = SpriteIndexes();
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, SPRITE, SPRITE, 16, SDL_PIXELFORMAT_RGB565);
    for (int y = 0; y < SPRITE; y++)
        for (int x = 0; x < SPRITE; x++)
            ((uint16_t *)((uint8_t *)s->pixels + y * s->pitch))[x] =
                SpritePixel(indexes[y * SPRITE + x]);
    SDL_SetColorKey(s, SDL_TRUE, videoKeyPixel);
    if (rle)
        SDL_SetSurfaceRLE(s, 1);
    return s;
}

void RunVorloSprites(benchmark::State &state, VideoSurface *sprite)
{
    VideoSurface *dst = Screen16();
    std::vector<SDL_Point> places = SpritePlaces();
    for (auto _ : state) {
        for (const SDL_Point &p : places)
            VideoBlitClipped(sprite, 0, 0, SPRITE, SPRITE, dst, p.x, p.y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES_PER_PASS);
}

void RunSdlSprites(benchmark::State &state, bool rle)
{
    BenchVideoStart();   // the key pixel
    SDL_Surface *sprite = SdlSprite(rle);
    SDL_Surface *dst = SdlScreen16();
    std::vector<SDL_Point> places = SpritePlaces();
    for (auto _ : state) {
        for (const SDL_Point &p : places) {
            SDL_Rect at = {p.x, p.y, SPRITE, SPRITE};
            SDL_BlitSurface(sprite, nullptr, dst, &at);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES_PER_PASS);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(dst);
}

void KeyedSprites_Vorlo(benchmark::State &state)
{
    BenchVideoStart();
    RunVorloSprites(state, KeyedSprite());
}

void KeyedSprites_Peer(benchmark::State &state)
{
    RunSdlSprites(state, false);
}

void RLESprites_Vorlo(benchmark::State &state)
{
    BenchVideoStart();
    RunVorloSprites(state, PackedSprite());
}

void RLESprites_Peer(benchmark::State &state)
{
    RunSdlSprites(state, true);
}

}  // namespace

BENCHMARK(FullScreenOpaque_Vorlo);
BENCHMARK(FullScreenOpaque_Peer);
BENCHMARK(KeyedSprites_Vorlo);
BENCHMARK(KeyedSprites_Peer);
BENCHMARK(RLESprites_Vorlo);
BENCHMARK(RLESprites_Peer);
