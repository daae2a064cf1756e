// Pictures and text beside their peers: a line of text drawn with a textfont
// against SDL's software blitter copying the same glyph rectangles with a
// colour key; a picture loaded from its cache file against the same picture
// decoded and compressed afresh (the engine's own work without the cache);
// and a JPEG decoded into a 16-bit surface against libjpeg-turbo decoding
// the same bytes alone.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_font.h"
#include "bench_res.h"
#include "console/cvar.h"
#include "core/log.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "platform/sys_plat.h"
#include "tests/gfx/picture_files.h"

namespace {

const int PICTURE_W = 320, PICTURE_H = 240;
const char LINE[] = "The quick brown fox jumps over the lazy dog, 0123456789 times!";

// Surfaces made inside a benchmark loop come from here, emptied at the start
// of every iteration.
struct BenchArena {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16 << 20);
    size_t used = 0;
};
BenchArena benchArena;

void *BenchArenaAlloc(int size, int align)
{
    size_t at = (benchArena.used + (size_t)(align > 1 ? align : 1) - 1) / (size_t)(align > 1 ? align : 1) *
                (size_t)(align > 1 ? align : 1);
    if (at + (size_t)size > benchArena.bytes.size())
        abort();
    benchArena.used = at + (size_t)size;
    return benchArena.bytes.data() + at;
}

// Points surface memory at the arena for the life of a benchmark.
struct BenchArenaScope {
    void *(*saved)(int, int) = videoResourceAlloc;
    BenchArenaScope() { videoResourceAlloc = BenchArenaAlloc; }
    ~BenchArenaScope() { videoResourceAlloc = saved; }
};

void Write(const std::string &name, const Bytes &bytes)
{
    std::ofstream(name, std::ios::binary) << AsString(bytes);
}

// A sprite-like picture: a key-coloured background around discs of stripes.
Bytes Picture()
{
    std::vector<Bytes> lines;
    for (int y = 0; y < PICTURE_H; y++) {
        Bytes line(PICTURE_W);
        for (int x = 0; x < PICTURE_W; x++) {
            int dx = x % 80 - 40, dy = y % 80 - 40;
            line[x] = dx * dx + dy * dy < 34 * 34 ? (uint8_t)(1 + (x / (1 + y % 6) + y) % 200) : 0;
        }
        lines.push_back(line);
    }
    Bytes palette(768);
    for (int i = 0; i < 256; i++) {
        palette[i * 3] = (uint8_t)(i * 7);
        palette[i * 3 + 1] = (uint8_t)(i * 13);
        palette[i * 3 + 2] = (uint8_t)(i * 3);
    }
    palette[0] = 255, palette[1] = 0, palette[2] = 255;   // index 0: the key
    return PcxFile(8, 1, PICTURE_W, PICTURE_H, PICTURE_W, lines, palette);
}

// A photograph-like JPEG: smooth gradients with fine texture, quality 85.
Bytes Photo()
{
    return JpegEncode(PICTURE_W, PICTURE_H, 3, 85, [](int y, JSAMPLE *row) {
        for (int x = 0; x < PICTURE_W; x++) {
            row[x * 3] = (JSAMPLE)(x * 255 / PICTURE_W);
            row[x * 3 + 1] = (JSAMPLE)(y * 255 / PICTURE_H);
            row[x * 3 + 2] = (JSAMPLE)((x * y / 7 + (x ^ y)) & 0xFF);
        }
    });
}

// The engine with a 16-bit screen, the font and the pictures, quiet.
struct BenchImage {
    Textfont *font = nullptr;
    Bytes photo;

    BenchImage()
    {
        font = BenchFont();

        Write("cached.pcx", Picture());
        Write("fresh.pcx", Picture());
        // Finish the cached picture once so that its cache file exists.
        BenchArenaScope arena;
        Image image = {};
        ImageRead(&image, "cached.pcx");
        VideoRLECompress(image.imSurface);
        ImageCacheUpdate(&image, "cached.pcx");
        photo = Photo();
        Write("photo.jpg", photo);
    }
};

BenchImage &Bench()
{
    static BenchImage bench;
    return bench;
}

// ---- text ----

void TextDraw_Vorlo(benchmark::State &state)
{
    BenchImage &b = Bench();
    VideoSurface *primary = VideoGetPrimary();
    for (auto _ : state)
        for (int y = 0; y < 440; y += 10)
            TextfontDraw(primary, b.font, LINE, 4, y);
    state.SetItemsProcessed(state.iterations() * 44 * (int64_t)strlen(LINE));
}
BENCHMARK(TextDraw_Vorlo);

// The same glyph rectangles, from the same pixels, with SDL's keyed blit.
void TextDraw_Peer(benchmark::State &state)
{
    BenchImage &b = Bench();
    VideoSurface *sheet = ((Image *)ResByID(b.font->ImageID))->imSurface;
    SDL_Surface *glyphs = SDL_CreateRGBSurfaceWithFormatFrom(sheet->vsData, sheet->vsWidth, sheet->vsHeight, 16,
                                                             sheet->vsPitch, SDL_PIXELFORMAT_RGB565);
    SDL_SetColorKey(glyphs, SDL_TRUE, videoKeyPixel);
    SDL_Surface *screen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    for (auto _ : state)
        for (int y = 0; y < 440; y += 10) {
            int x = 4;
            for (const char *c = LINE; *c; c++) {
                int glyph = b.font->tfGlyphIndex[(uint8_t)*c];
                if (glyph < 0)
                    continue;
                const TextfontGlyph &g = b.font->tfGlyphs[glyph];
                SDL_Rect from = {g.tgX, g.tgY, g.tgWidth, g.tgHeight}, to = {x, y, 0, 0};
                SDL_BlitSurface(glyphs, &from, screen, &to);
                x += g.tgWidth;
            }
        }
    state.SetItemsProcessed(state.iterations() * 44 * (int64_t)strlen(LINE));
    SDL_FreeSurface(screen);
    SDL_FreeSurface(glyphs);
}
BENCHMARK(TextDraw_Peer);

// ---- a picture from its cache file, or decoded afresh ----

void PictureLoad_Vorlo(benchmark::State &state)
{
    Bench();
    BenchArenaScope arena;
    for (auto _ : state) {
        benchArena.used = 0;
        Image image = {};
        ImageRead(&image, "cached.pcx");   // finished already: RLE data as it was stored
        benchmark::DoNotOptimize(image.imSurface->vsData);
    }
}
BENCHMARK(PictureLoad_Vorlo);

void PictureLoad_Peer(benchmark::State &state)
{
    Bench();
    BenchArenaScope arena;
    for (auto _ : state) {
        benchArena.used = 0;
        Image image = {};
        ImageRead(&image, "fresh.pcx");
        VideoRLECompress(image.imSurface);
        benchmark::DoNotOptimize(image.imSurface->vsData);
    }
}
BENCHMARK(PictureLoad_Peer);

// ---- JPEG ----

void JpegDecode_Vorlo(benchmark::State &state)
{
    Bench();
    BenchArenaScope arena;
    XFile *file = nullptr;
    if (XFileOpen(&file, "photo.jpg", XFILE_FLAG_READ) != XFILE_STATUS_OK ||
        (!file->xfImage && XFileLoadImage(&file) != XFILE_STATUS_OK))
        abort();
    for (auto _ : state) {
        benchArena.used = 0;
        Image image = {};
        image.Width = PICTURE_W;
        image.Height = PICTURE_H;
        image.imSurface = VideoCreate("photo.jpg", nullptr, PICTURE_W, PICTURE_H, 0, 0);
        ImageJPGRead(file, "photo.jpg", &image);
        benchmark::DoNotOptimize(image.imSurface->vsData);
    }
    XFileClose(&file);
}
BENCHMARK(JpegDecode_Vorlo);

void JpegDecode_Peer(benchmark::State &state)
{
    BenchImage &b = Bench();
    std::vector<JSAMPLE> pixels(PICTURE_W * PICTURE_H * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, b.photo.data(), (unsigned long)b.photo.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + (size_t)cinfo.output_scanline * PICTURE_W * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(JpegDecode_Peer);

}  // namespace
