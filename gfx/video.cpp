// The software renderer: surfaces and their memory, the pixel format and the
// transparent key, clipping, clearing, the clipped blit (opaque, keyed and
// RLE sources), the RLE compressor and the finishing of freshly loaded
// pictures, lines, rectangles, palettes and the blit statistics.
#include "gfx/video.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "console/cvar.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/scratch.h"
#include "core/system.h"
#include "platform/sys_plat.h"
#include "platform/video_plat.h"
#include "script/sysvar.h"

VideoFormat videoFormat;
uint32_t videoKeyColor = 0xFF00FF;
uint32_t videoKeyPixel = 0xF81F;
VideoStats videoStats;
int videoCenterX, videoCenterY;
void *(*videoResourceAlloc)(int size, int align);

static VideoSurface *videoPrimary;
static CVar *videoEditorMaxX, *videoEditorMaxY;
// The surface size the last primary set-up left in those variables.
static int videoEditorLeftX = -1, videoEditorLeftY = -1;

static void VideoWideForget(const VideoSurface *s);
static void VideoWideForgetAll();

[[noreturn]] static void VideoFatal(const char *text)
{
    LogPrintf(LOG_ERROR, "%s", text);
    SystemExit(SYSTEM_EXIT_FATAL);
}

// ---- memory of the resource data pool ----

// Heap blocks stand in for the pool until the resource manager provides one;
// the header keeps the data 16-byte aligned.
struct VideoHeapBlock {
    VideoHeapBlock *vhNext;
    int64_t vhSize;
};
static VideoHeapBlock *videoHeapBlocks;

void *VideoResAlloc(int size, int align)
{
    if (size < 0)
        size = 0;
    void *p;
    if (videoResourceAlloc) {
        p = videoResourceAlloc(size > 0 ? size : 1, align);
    } else {
        VideoHeapBlock *b = (VideoHeapBlock *)MemAlloc(sizeof(VideoHeapBlock) + (size_t)size);
        b->vhNext = videoHeapBlocks;
        b->vhSize = (int64_t)sizeof(VideoHeapBlock) + size;
        videoHeapBlocks = b;
        p = b + 1;
    }
    memset(p, 0, (size_t)size);
    return p;
}

static void VideoHeapRelease()
{
    while (videoHeapBlocks) {
        VideoHeapBlock *b = videoHeapBlocks;
        videoHeapBlocks = b->vhNext;
        MemFree(b, (long)b->vhSize);
    }
}

// ---- module ----

void VideoRegister()
{
    CodeSysVarAddStatic("TRANSPARENT", CODE_SYSVAR_INT, 0xFF00FF);
}

void VideoInit()
{
    videoPrimary = nullptr;
    memset(&videoStats, 0, sizeof(videoStats));
    VideoCreateLUT(0xF800, 0x07E0, 0x001F);
    VideoPlatInit();
}

void VideoUnInit()
{
    LogPrintf(LOG_BOOT, "VideoUnInit: UnInitializing Video\n");
    LogPrintf(LOG_BOOT,
              "VideoUnInit: %d blits (%1.6f megapixels) performed for a total blit time of %d ms\n",
              videoStats.vstBlits, videoStats.vstPixels / 1000000.0, videoStats.vstMs);
    if (videoStats.vstBlits > 0) {
        LogPrintf(LOG_BOOT, "VideoUnInit: Average Blit time was %1.6f ms\n",
                  (double)videoStats.vstMs / videoStats.vstBlits);
        LogPrintf(LOG_BOOT, "VideoUnInit: Average Blit rate was %1.6f mega-pixels/second\n",
                  videoStats.vstPixels / videoStats.vstMs / 1000.0);
    } else {
        LogPrintf(LOG_BOOT, "VideoUnInit: No blits performed\n");
    }
    VideoPlatUnInit();
    videoPrimary = nullptr;
    videoEditorMaxX = videoEditorMaxY = nullptr;
    VideoHeapRelease();
    VideoWideForgetAll();
}

int VideoHasPrimary()
{
    return videoPrimary != nullptr;
}

VideoSurface *VideoGetPrimary()
{
    if (!videoPrimary)
        VideoFatal("VideoGetPrimary: No primary surface has been created - aborting\n");
    return videoPrimary;
}

// Bytes per pixel of the screen; the engine's default depth before there is one.
static int VideoPrimaryBytes()
{
    return videoPrimary ? videoPrimary->vsBytesPerPixel : 2;
}

void VideoFlip()
{
    VideoPlatFlip();
}

// ---- pixel format, key and palette ----

static int VideoMaskBits(uint32_t mask)
{
    int n = 0;
    for (int i = 0; i <= 30; i++)
        n += (mask >> i) & 1;
    return n;
}

static int VideoMaskLowBit(uint32_t mask)
{
    for (int i = 0; i <= 30; i++)
        if (mask & (1u << i))
            return i;
    return 0;
}

void VideoCreateLUT(uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    if (!redMask || !greenMask || !blueMask)
        VideoFatal("VideoCreateLUT: Null bitmask, going belly up...\n");
    VideoFormat &f = videoFormat;
    f.vfRedMask = redMask;
    f.vfGreenMask = greenMask;
    f.vfBlueMask = blueMask;
    f.vfRedBits = VideoMaskBits(redMask);
    f.vfGreenBits = VideoMaskBits(greenMask);
    f.vfBlueBits = VideoMaskBits(blueMask);
    f.vfRedShift = 24 - VideoMaskLowBit(redMask) - f.vfRedBits;
    f.vfGreenShift = 16 - VideoMaskLowBit(greenMask) - f.vfGreenBits;
    f.vfBlueShift = 8 - f.vfBlueBits;
    for (uint64_t v = 0; v < 256; v++) {
        f.vfRed[v] = (uint32_t)(v * redMask / 255) & redMask;
        f.vfGreen[v] = (uint32_t)(v * greenMask / 255) & greenMask;
        f.vfBlue[v] = (uint32_t)(v * blueMask / 255) & blueMask;
    }
    VideoSetTransparentColor(255, 0, 255);
    if (f.vfRedBits + f.vfGreenBits + f.vfBlueBits > 23)
        return;   // a 24-bit description: the 8-bit screen's identity tables
    if (f.vfRedBits != 5)
        VideoFatal("VideoCreateLUT: Non 5-bit red channel, going belly up...\n");
    if (f.vfGreenBits != 5 && f.vfGreenBits != 6)
        VideoFatal("VideoCreateLUT: Non 5/6-bit green channel, going belly up...\n");
    if (f.vfBlueBits != 5)
        VideoFatal("VideoCreateLUT: Non 5-bit blue channel, going belly up...\n");
}

static uint32_t VideoPaletteColor(const uint8_t *palette, int i)
{
    return (uint32_t)palette[i * 3] << 16 | (uint32_t)palette[i * 3 + 1] << 8 | palette[i * 3 + 2];
}

// The highest palette index whose colour is the key colour, or -1.
static int VideoPaletteKeyIndex(const uint8_t *palette)
{
    for (int i = 255; i >= 0; i--)
        if (VideoPaletteColor(palette, i) == videoKeyColor)
            return i;
    return -1;
}

void VideoSetTransparentColor(int red, int green, int blue)
{
    videoKeyColor = (uint32_t)(red & 0xFF) << 16 | (uint32_t)(green & 0xFF) << 8 | (blue & 0xFF);
    CodeSysVarSet("TRANSPARENT", (int32_t)videoKeyColor);
    if (videoPrimary && videoPrimary->vsBytesPerPixel == 1 && videoPrimary->vsPalette) {
        // The lowest matching index wins here.
        for (int i = 0; i < 256; i++)
            if (VideoPaletteColor(videoPrimary->vsPalette, i) == videoKeyColor) {
                videoKeyPixel = (uint32_t)i;
                break;
            }
        return;
    }
    videoKeyPixel = VideoColorToPixel(videoKeyColor);
}

void VideoSetPalette(const uint8_t *palette)
{
    VideoSurface *primary = VideoGetPrimary();
    if (primary->vsBytesPerPixel != 1)
        VideoFatal("VideoSetPalette: Not in an 8bit palette mode - unable to set palette\n");
    if (!primary->vsPalette)
        primary->vsPalette = (uint8_t *)VideoResAlloc(768, 1);
    memmove(primary->vsPalette, palette, 768);
    memset(primary->vsPalette, 0, 3);
    memset(primary->vsPalette + 765, 255, 3);
    VideoPlatSetPalette();
    int key = VideoPaletteKeyIndex(primary->vsPalette);
    if (key >= 0)
        videoKeyPixel = (uint32_t)key;
}

int VideoNearestPaletteIndex(int red, int green, int blue)
{
    return VideoNearestPaletteIndexFrom(red, green, blue, 0);
}

int VideoNearestPaletteIndexFrom(int red, int green, int blue, int start)
{
    const uint8_t *palette = videoPrimary ? videoPrimary->vsPalette : nullptr;
    if (!palette)
        return 0;
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int n = 0; n < 256; n++) {
        int i = (start + n) & 0xFF;
        int dr = red - palette[i * 3], dg = green - palette[i * 3 + 1], db = blue - palette[i * 3 + 2];
        int d = dr * dr + dg * dg + db * db;
        if (d == 0)
            return i;
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// A colour as a pixel of the surface: a screen palette index for 1 byte per
// pixel, the channel tables otherwise.
static uint32_t VideoSurfacePixel(const VideoSurface *s, uint32_t color)
{
    if (s->vsBytesPerPixel == 1)
        return (uint32_t)VideoNearestPaletteIndex((color >> 16) & 0xFF, (color >> 8) & 0xFF,
                                                  color & 0xFF);
    return VideoColorToPixel(color);
}

// ---- primary ----

VideoSurface *VideoSetPrimary(int width, int height, int bytesPerPixel, int fullscreen)
{
    LogPrintf(LOG_BOOT, "Setting primary surface to %dx%dx%d fullscreen=%d\n", width, height,
              bytesPerPixel * 8, fullscreen);
    VideoSetTransparentColor(255, 0, 255);
    videoCenterX = width / 2;
    videoCenterY = height / 2;
    CVarSetInt(CVarFind("SCREEN_MAX_X"), width);
    CVarSetInt(CVarFind("SCREEN_MAX_Y"), height);
    // The surface may be wider and taller than the game screen, leaving room
    // for the in-game editor's panel beside it: a size a developer set
    // before start-up (autoexec.cfg keeps it) is kept when it is larger than
    // the screen; otherwise, and when it is only what the last set-up left,
    // the surface is the screen.
    videoEditorMaxX = CVarCreateInt("EDITOR_MAX_X", width, CVAR_FLAG_SAVE);
    videoEditorMaxY = CVarCreateInt("EDITOR_MAX_Y", height, CVAR_FLAG_SAVE);
    if (CVarGetIntValue(videoEditorMaxX) < width || CVarGetIntValue(videoEditorMaxX) == videoEditorLeftX)
        CVarSetInt(videoEditorMaxX, width);
    if (CVarGetIntValue(videoEditorMaxY) < height || CVarGetIntValue(videoEditorMaxY) == videoEditorLeftY)
        CVarSetInt(videoEditorMaxY, height);
    videoEditorLeftX = CVarGetIntValue(videoEditorMaxX);
    videoEditorLeftY = CVarGetIntValue(videoEditorMaxY);

    videoPrimary = VideoPlatSetPrimary(CVarGetIntValue(videoEditorMaxX),
                                       CVarGetIntValue(videoEditorMaxY), bytesPerPixel, fullscreen);
    VideoResetClip(videoPrimary);
    if (videoPrimary->vsBytesPerPixel == 1) {
        LogPrintf(LOG_BOOT, "Primary Video surface is 8bit Indexed\n");
        VideoCreateLUT(0xFF0000, 0x00FF00, 0x0000FF);
    } else {
        const VideoFormat &f = videoFormat;
        LogPrintf(LOG_BOOT, "Primary Video surface is %d%d%d - (0x%04x<<%d,0x%04x<<%d,0x%04x<<%d)\n",
                  f.vfRedBits, f.vfGreenBits, f.vfBlueBits, f.vfRedMask, f.vfRedShift,
                  f.vfGreenMask, f.vfGreenShift, f.vfBlueMask, f.vfBlueShift);
    }
    VideoClear(videoPrimary, 0);
    uint8_t *pixels = VideoLock(videoPrimary);
    if (((uintptr_t)pixels % 8) == 0 && videoPrimary->vsPitch % 8 == 0)
        LogPrintf(LOG_BOOT, "VideoSetPrimary: Primary surface is 8 byte aligned\n");
    else
        LogPrintf(LOG_BOOT, "VideoSetPrimary: Primary surface is not 8 byte aligned\n");
    if (pixels)
        VideoUnlock(videoPrimary);
    return videoPrimary;
}

// ---- surfaces ----

int VideoDataSize(const VideoSurface *s)
{
    if (s->vsFlags & VS_PALETTED)
        return s->vsWidth * s->vsHeight;
    if (s->vsFlags & VS_RLE)
        return s->vsDataSize;
    if (s->vsFlags & VS_BITMASK)
        return ((s->vsWidth - 1) / 8 + 1) * s->vsHeight;
    return s->vsPitch * s->vsHeight;
}

VideoSurface *VideoCreate(const char *name, VideoSurface *s, int width, int height, uint32_t flags,
                          int dataSize)
{
    bool created = false;
    if (!s) {
        s = (VideoSurface *)VideoResAlloc(sizeof(VideoSurface), 8);
        s->vsName = name;
        s->vsWidth = width;
        s->vsHeight = height;
        s->vsFlags = flags;
        created = true;
    }
    // The display keeps every picture in ordinary memory: no surface is native.
    VideoCreateSoftware(s, width, height, s->vsFlags, dataSize);
    if (created)
        VideoResetClip(s);
    return s;
}

void VideoCreateSoftware(VideoSurface *s, int width, int height, uint32_t flags, int dataSize)
{
    int primaryBytes = VideoPrimaryBytes();
    bool indexed = (s->vsFlags & (VS_PALETTED | VS_RLE)) != 0;
    if (!s->vsPalette16 && primaryBytes != 1 && indexed)
        s->vsPalette16 = (uint16_t *)VideoResAlloc(256 * sizeof(uint16_t), 8);
    if (s->vsData || (flags & VS_NATIVE))
        return;
    s->vsLockCount = 0;
    s->vsInVideoMemory = 0;
    s->vsBytesPerPixel = primaryBytes;
    s->vsPitch = width * primaryBytes;
    int align = 8;
    if (indexed) {
        s->vsPitch = width;
        s->vsBytesPerPixel = 1;
        align = 1;
    } else if (flags & VS_BITMASK) {
        s->vsBytesPerPixel = 1;
        s->vsPitch = (width + 7) / 8;
        align = 1;
    } else {
        LogPrintf(LOG_DEBUG, "VideoCreateSoftware: 8 byte aligning %s\n",
                  s->vsName ? s->vsName : "");
    }
    if (dataSize > 0)
        s->vsDataSize = dataSize;
    if (s->vsFlags & VS_TEMPORARY) {
        s->vsData = (uint8_t *)ScratchAlloc(VideoDataSize(s));
    } else {
        if ((s->vsFlags & VS_RLE) && dataSize <= 0)
            return;   // the cache reader supplies the size later
        s->vsPitch = (s->vsPitch + align - 1) / align * align;
        s->vsData = (uint8_t *)VideoResAlloc(VideoDataSize(s), align);
    }
    s->vsDataSize = VideoDataSize(s);
}

void VideoFree(VideoSurface *s)
{
    if (!s)
        return;
    VideoWideForget(s);
    if ((s->vsFlags & VS_TEMPORARY) && s->vsData) {
        ScratchFree(s->vsData, s->vsDataSize);
        s->vsData = nullptr;
        s->vsDataSize = 0;
    }
}

uint8_t *VideoLock(VideoSurface *s)
{
    if (!s || !s->vsData)
        return nullptr;
    s->vsLockCount++;
    return s->vsData;
}

void VideoUnlock(VideoSurface *s)
{
    if (!s || s->vsLockCount == 0)
        return;
    if (--s->vsLockCount < 0)
        VideoFatal("VideoUnlock: Unlocking non-locked surface\n");
}

// Locks a surface that can be drawn into pixel by pixel (1 or 2 bytes per
// pixel, neither packets nor bits); null, and no lock held, for any other.
static uint8_t *VideoLockDrawable(VideoSurface *s)
{
    if (!s || (s->vsFlags & (VS_RLE | VS_BITMASK)) ||
        (s->vsBytesPerPixel != 1 && s->vsBytesPerPixel != 2))
        return nullptr;
    return VideoLock(s);
}

// ---- clipping and clearing ----

void VideoSetClip(VideoSurface *s, int x1, int y1, int x2, int y2, VideoRect *old)
{
    if (old)
        *old = {s->vsClipX1, s->vsClipY1, s->vsClipX2, s->vsClipY2};
    s->vsClipX1 = std::max(x1, 0);
    s->vsClipY1 = std::max(y1, 0);
    s->vsClipX2 = std::min(x2, s->vsWidth - 1);
    s->vsClipY2 = std::min(y2, s->vsHeight - 1);
}

void VideoSetClipRect(VideoSurface *s, const VideoRect *rect, VideoRect *old)
{
    VideoSetClip(s, rect->left, rect->top, rect->right, rect->bottom, old);
}

void VideoResetClip(VideoSurface *s)
{
    if (s->vsFlags & VS_PRIMARY)
        VideoSetClip(s, 0, 0, CVarGetIntValue(CVarFind("SCREEN_MAX_X")) - 1,
                     CVarGetIntValue(CVarFind("SCREEN_MAX_Y")) - 1, nullptr);
    else
        VideoSetClip(s, 0, 0, s->vsWidth - 1, s->vsHeight - 1, nullptr);
}

void VideoClear(VideoSurface *s, uint32_t value)
{
    uint8_t *pixels = VideoLock(s);
    if (!pixels)
        return;
    if (!(s->vsFlags & VS_RLE)) {   // packets cannot be cleared
        size_t bytes = (size_t)s->vsPitch * (size_t)s->vsHeight;
        if (s->vsBytesPerPixel == 1) {
            memset(pixels, (int)(value & 0xFF), bytes);
        } else if (s->vsBytesPerPixel == 2) {
            std::fill_n((uint16_t *)pixels, bytes / 2, (uint16_t)value);
        } else {
            LogPrintf(LOG_ERROR, "VideoClear: Unsupported vsBytesPerPixel %d\n",
                      s->vsBytesPerPixel);
            SystemExit(SYSTEM_EXIT_FATAL);
        }
    }
    VideoUnlock(s);
}

// ---- blits ----

void VideoBlitClipped(VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst, int dx,
                      int dy)
{
    if (!src || !dst)
        return;
    int64_t stopwatch = SysPlatTimerNow();
    // Wide arithmetic: far-off positions cannot overflow on the way.
    int64_t SX = sx, SY = sy, W = w, H = h, DX = dx, DY = dy;
    if (DX < dst->vsClipX1) {
        SX += dst->vsClipX1 - DX;
        W -= dst->vsClipX1 - DX;
        DX = dst->vsClipX1;
    }
    if (DY < dst->vsClipY1) {
        SY += dst->vsClipY1 - DY;
        H -= dst->vsClipY1 - DY;
        DY = dst->vsClipY1;
    }
    // A negative source origin (a negative offset or frame edge) would read
    // before the pixels: the part left of or above the source is cut off.
    if (SX < 0) {
        W += SX;
        DX -= SX;
        SX = 0;
    }
    if (SY < 0) {
        H += SY;
        DY -= SY;
        SY = 0;
    }
    if (SX + W > src->vsWidth)
        W = src->vsWidth - SX;
    if (SY + H > src->vsHeight)
        H = src->vsHeight - SY;
    if (DX + W - 1 > dst->vsClipX2)
        W = dst->vsClipX2 - DX + 1;
    if (DY + H - 1 > dst->vsClipY2)
        H = dst->vsClipY2 - DY + 1;
    if (W <= 0 || H <= 0)
        return;
    VideoBlit(src, (int)SX, (int)SY, (int)W, (int)H, dst, (int)DX, (int)DY);
    videoStats.vstBlits++;
    videoStats.vstMs += (int)SysPlatTimerElapsed(&stopwatch);
    videoStats.vstPixels += (double)W * (double)H;
}

[[noreturn]] static void VideoRLECorrupt()
{
    VideoFatal("RLE span crossed row boundary - surface is corrupt\n");
}

// Steps over one row of packets from *p. A packet that is empty, runs past
// the end of its row or past the end of the data is corrupt.
static void VideoRLESkipRow(const uint8_t **p, const uint8_t *end, int width)
{
    const uint8_t *q = *p;
    for (int x = 0; x < width;) {
        if (q >= end)
            VideoRLECorrupt();
        int header = *q++;
        int n = header & 0x7F;
        int payload = header & 0x80 ? n : 1;
        if (n == 0 || n > width - x || end - q < payload)
            VideoRLECorrupt();
        q += payload;
        x += n;
    }
    *p = q;
}

// A run of n equal pixels. Runs are short: from 8 bytes on they are written
// 8 bytes at a time, the last 8 bytes overlapping what is already written.
template <typename Pixel>
static inline void VideoFillPixels(Pixel *d, int n, Pixel v)
{
    const int bytes = n * (int)sizeof(Pixel);
    if (bytes < 8) {
        for (int i = 0; i < n; i++)
            d[i] = v;
        return;
    }
    const uint64_t pattern = (uint64_t)v * (sizeof(Pixel) == 1 ? 0x0101010101010101ull
                                                                 : 0x0001000100010001ull);
    uint8_t *q = (uint8_t *)d;
    for (int i = 0; i + 8 < bytes; i += 8)
        memcpy(q + i, &pattern, 8);
    memcpy(q + bytes - 8, &pattern, 8);
}

// Maps n palette indexes through the table, four at a time: all four are
// read before any is written, as the indexes may lie anywhere in memory.
template <typename Pixel>
static inline void VideoMapPixels(Pixel *__restrict d, const uint8_t *__restrict s, int n,
                                  const uint16_t *__restrict palette16)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Pixel p0 = (Pixel)palette16[s[i]], p1 = (Pixel)palette16[s[i + 1]];
        Pixel p2 = (Pixel)palette16[s[i + 2]], p3 = (Pixel)palette16[s[i + 3]];
        d[i] = p0, d[i + 1] = p1, d[i + 2] = p2, d[i + 3] = p3;
    }
    for (; i < n; i++)
        d[i] = (Pixel)palette16[s[i]];
}

// Draws h rows of packets from p into out (rows pitch bytes apart), source
// columns sx to sx + w - 1. Pixel is the destination's pixel: palette
// indexes are copied as they are into 8-bit pixels and mapped through the
// palette table into 16-bit ones.
template <typename Pixel>
static void VideoBlitRLERows(const uint8_t *p, const uint8_t *end, int width, int sx, int w, int h,
                             uint8_t *out, int pitch, const uint16_t *palette16)
{
    const int right = sx + w;
    const Pixel key = (Pixel)videoKeyPixel;
    const bool keyFits = (videoKeyPixel >> (8 * sizeof(Pixel))) == 0;
    for (int row = 0; row < h; row++, out += pitch) {
        Pixel *d = (Pixel *)out;   // d[x - sx] is the pixel of source column x
        for (int x = 0; x < width;) {
            if (p >= end)
                VideoRLECorrupt();
            const int header = *p++;
            const int n = header & 0x7F;
            if (n == 0 || n > width - x)
                VideoRLECorrupt();
            const int a = x > sx ? x : sx;
            const int b = x + n < right ? x + n : right;
            if (header & 0x80) {
                if (end - p < n)
                    VideoRLECorrupt();
                if (a < b) {
                    const uint8_t *s = p + (a - x);
                    Pixel *o = d + (a - sx);
                    if (sizeof(Pixel) == 1)
                        memcpy(o, s, (size_t)(b - a));
                    else
                        VideoMapPixels(o, s, b - a, palette16);
                }
                p += n;
            } else {
                if (p >= end)
                    VideoRLECorrupt();
                const Pixel v = sizeof(Pixel) == 1 ? (Pixel)*p : (Pixel)palette16[*p];
                p++;
                if (a < b && (v != key || !keyFits))
                    VideoFillPixels(d + (a - sx), b - a, v);
            }
            x += n;
        }
    }
}

// ---- compressed pictures on 16-bit screens ----

// A compressed picture as a 16-bit screen draws it, made on its first draw:
// each row a list of spans, a number of pixels to leave and a number to copy
// with their screen values. Literal packets become copied pixels, runs of a
// colour that is not the key too; runs of the key are left. The copy is
// trusted only while the surface still has the very packets, palette table,
// size and key it was made from, all compared at each draw, so a changed
// palette or key, new packets or another surface at the same address makes it
// anew from the original. Packets that the row walk would find corrupt are
// not copied: such a picture is drawn from its packets, which fails where it
// always did. The copies live outside the resource pool.
struct VideoWideSpan {
    int32_t skip, count;
    uint32_t at;   // first pixel in pixels
};

struct VideoWideRLE {
    bool usable;
    const uint8_t *data;
    int width, height;
    uint32_t key;
    uint16_t palette[256];
    std::vector<uint8_t> packets;   // what it was made from
    std::vector<uint32_t> rows;     // first span of each row, and the end
    std::vector<VideoWideSpan> spans;
    std::vector<uint16_t> pixels;
};

static std::unordered_map<const VideoSurface *, VideoWideRLE> videoWide;

static bool VideoWideCurrent(const VideoWideRLE &w, const VideoSurface *s)
{
    return w.data == s->vsData && w.width == s->vsWidth && w.height == s->vsHeight && w.key == videoKeyPixel &&
           w.packets.size() == (size_t)s->vsDataSize &&
           memcmp(w.palette, s->vsPalette16, sizeof(w.palette)) == 0 &&
           memcmp(w.packets.data(), s->vsData, w.packets.size()) == 0;
}

// Walks every row of packets as a draw would; false where a draw would find
// them corrupt.
static bool VideoWideMake(VideoWideRLE &w, const VideoSurface *s)
{
    const uint8_t *p = s->vsData;
    const uint8_t *end = p + s->vsDataSize;
    const int width = s->vsWidth;
    const uint16_t key = (uint16_t)videoKeyPixel;
    const bool keyFits = (videoKeyPixel >> 16) == 0;
    w.rows.clear();
    w.spans.clear();
    w.pixels.clear();
    for (int row = 0; row < s->vsHeight; row++) {
        w.rows.push_back((uint32_t)w.spans.size());
        VideoWideSpan span = {0, 0, (uint32_t)w.pixels.size()};
        for (int x = 0; x < width;) {
            if (p >= end)
                return false;
            const int header = *p++;
            const int n = header & 0x7F;
            if (n == 0 || n > width - x)
                return false;
            if (header & 0x80) {
                if (end - p < n)
                    return false;
                for (int i = 0; i < n; i++)
                    w.pixels.push_back(w.palette[p[i]]);
                span.count += n;
                p += n;
            } else {
                if (p >= end)
                    return false;
                const uint16_t v = w.palette[*p++];
                if (keyFits && v == key) {
                    if (span.count) {
                        w.spans.push_back(span);
                        span = {0, 0, (uint32_t)w.pixels.size()};
                    }
                    span.skip += n;
                } else {
                    w.pixels.insert(w.pixels.end(), (size_t)n, v);
                    span.count += n;
                }
            }
            x += n;
        }
        if (span.count)
            w.spans.push_back(span);
    }
    w.rows.push_back((uint32_t)w.spans.size());
    return true;
}

// The 16-bit copy of a compressed picture, made or made anew as needed; null
// when the picture is drawn from its packets.
static const VideoWideRLE *VideoWideOf(const VideoSurface *s)
{
    if (s->vsWidth <= 0 || s->vsHeight <= 0 || s->vsDataSize <= 0)
        return nullptr;
    VideoWideRLE &w = videoWide[s];
    if (!VideoWideCurrent(w, s)) {
        w.data = s->vsData;
        w.width = s->vsWidth;
        w.height = s->vsHeight;
        w.key = videoKeyPixel;
        memcpy(w.palette, s->vsPalette16, sizeof(w.palette));
        w.packets.assign(s->vsData, s->vsData + s->vsDataSize);
        w.usable = VideoWideMake(w, s);
    }
    return w.usable ? &w : nullptr;
}

static void VideoWideForget(const VideoSurface *s)
{
    videoWide.erase(s);
}

static void VideoWideForgetAll()
{
    std::unordered_map<const VideoSurface *, VideoWideRLE>().swap(videoWide);
}

// Rows sy to sy + h - 1, source columns sx to sx + w - 1, into out.
static void VideoBlitWide(const VideoWideRLE &wide, int sx, int sy, int w, int h, uint8_t *out, int pitch)
{
    const int right = sx + w;
    const bool whole = sx <= 0 && right >= wide.width;
    const VideoWideSpan *spans = wide.spans.data();
    const uint16_t *pixels = wide.pixels.data();
    for (int row = sy; row < sy + h; row++, out += pitch) {
        uint16_t *d = (uint16_t *)out;   // d[x - sx] is the pixel of source column x
        const VideoWideSpan *span = spans + wide.rows[(size_t)row];
        const VideoWideSpan *last = spans + wide.rows[(size_t)row + 1];
        int x = 0;
        if (whole) {
            for (; span < last; span++) {
                x += span->skip;
                memcpy(d + (x - sx), pixels + span->at, (size_t)span->count * 2);
                x += span->count;
            }
            continue;
        }
        for (; span < last; span++) {
            x += span->skip;
            const int a = x > sx ? x : sx;
            const int b = x + span->count < right ? x + span->count : right;
            if (a < b)
                memcpy(d + (a - sx), pixels + span->at + (a - x), (size_t)(b - a) * 2);
            x += span->count;
        }
    }
}

static void VideoBlitRLE(const VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst,
                         int dx, int dy)
{
    const uint8_t *p = src->vsData;
    const uint8_t *end = p + src->vsDataSize;
    const int B = dst->vsBytesPerPixel;
    if (B != 1 && (B != 2 || !src->vsPalette16))
        return;   // a screen format the packets cannot be drawn into
    uint8_t *out = dst->vsData + (size_t)dy * dst->vsPitch + (size_t)dx * B;
    if (B == 2 && sy >= 0 && h >= 0 && sy + h <= src->vsHeight) {
        if (const VideoWideRLE *wide = VideoWideOf(src)) {
            VideoBlitWide(*wide, sx, sy, w, h, out, dst->vsPitch);
            return;
        }
    }
    for (int row = 0; row < sy; row++)
        VideoRLESkipRow(&p, end, src->vsWidth);
    if (B == 1)
        VideoBlitRLERows<uint8_t>(p, end, src->vsWidth, sx, w, h, out, dst->vsPitch, nullptr);
    else
        VideoBlitRLERows<uint16_t>(p, end, src->vsWidth, sx, w, h, out, dst->vsPitch,
                                   src->vsPalette16);
}

// Copies n pixels, leaving those equal to the key: 16 at a time, then 4, then
// one by one. Each step reads the destination and writes it back blended, so
// the compiler can keep it in vector registers.
template <typename Pixel>
static void VideoKeyedRow(Pixel *d, const Pixel *s, int n, Pixel key)
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 16; k++)
            d[i + k] = s[i + k] == key ? d[i + k] : s[i + k];
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; k++)
            d[i + k] = s[i + k] == key ? d[i + k] : s[i + k];
    for (; i < n; i++)
        if (s[i] != key)
            d[i] = s[i];
}

void VideoBlit(VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst, int dx, int dy)
{
    uint8_t *out = VideoLockDrawable(dst);
    if (!out)
        return;
    const uint8_t *in = VideoLock(src);
    if (!in) {
        VideoUnlock(dst);
        return;
    }
    const int B = dst->vsBytesPerPixel;
    if (src->vsFlags & VS_RLE) {
        VideoBlitRLE(src, sx, sy, w, h, dst, dx, dy);
    } else if (src->vsBytesPerPixel == B && !(src->vsFlags & VS_BITMASK) && (B == 1 || B == 2)) {
        const uint8_t *s = in + (size_t)sy * src->vsPitch + (size_t)sx * B;
        uint8_t *d = out + (size_t)dy * dst->vsPitch + (size_t)dx * B;
        // A key that no pixel of this size can hold leaves every pixel opaque.
        bool keyed = (src->vsFlags & VS_CHROMAKEY) && (videoKeyPixel >> (8 * B)) == 0;
        const size_t rowBytes = (size_t)w * B;
        if (!keyed && src->vsPitch == (int)rowBytes && dst->vsPitch == (int)rowBytes) {
            memcpy(d, s, rowBytes * h);   // whole rows on both sides: one block
            h = 0;
        }
        for (int row = 0; row < h; row++, s += src->vsPitch, d += dst->vsPitch) {
            if (!keyed)
                memcpy(d, s, rowBytes);
            else if (B == 1)
                VideoKeyedRow(d, s, w, (uint8_t)videoKeyPixel);
            else
                VideoKeyedRow((uint16_t *)d, (const uint16_t *)s, w, (uint16_t)videoKeyPixel);
        }
    }
    VideoUnlock(src);
    VideoUnlock(dst);
}

// ---- compression and finishing ----

int VideoRLECompressPrimitive(VideoSurface *s, const uint8_t *source, uint8_t *destination)
{
    s->vsFlags &= ~VS_CHROMAKEY;
    int t = -1;
    if (s->vsPalette16) {
        for (int i = 255; i >= 0 && t < 0; i--)
            if (s->vsPalette16[i] == videoKeyPixel)
                t = i;
    } else if (s->vsPalette) {
        t = VideoPaletteKeyIndex(s->vsPalette);
    }
    if (t >= 0)
        s->vsFlags |= VS_CHROMAKEY;

    const int size = VideoDataSize(s);
    const int width = s->vsWidth > 0 ? s->vsWidth : 1;
    int out = 0;
    int p = 0;
    while (p < size) {
        const int a = source[p];
        int n = 1;
        if (a == t || (p + 4 <= size && source[p + 1] == a && source[p + 2] == a &&
                       source[p + 3] == a)) {
            while (n < 127 && p + n < size && (p + n) % width != 0 && source[p + n] == a)
                n++;
            if (destination) {
                destination[out] = (uint8_t)n;
                destination[out + 1] = (uint8_t)a;
            }
            out += 2;
        } else {
            int repeats = 0;
            for (;;) {
                if (p + n >= size || (p + n) % width == 0 || source[p + n] == t)
                    break;
                if (source[p + n] == source[p + n - 1]) {
                    if (++repeats == 7) {
                        n -= 7;   // the eight equal bytes become the next run
                        break;
                    }
                } else {
                    repeats = 0;
                }
                if (++n == 127)
                    break;
            }
            if (destination) {
                destination[out] = (uint8_t)(0x80 | n);
                memcpy(destination + out + 1, source + p, (size_t)n);
            }
            out += 1 + n;
        }
        p += n;
    }
    if (p > size)
        LogPrintf(LOG_ERROR, "VideoRLECompressPrimitive: whoa, went on compressing right past the "
                             "end of the buffer\n");
    return out;
}

// A freshly loaded picture to finish: temporary and paletted, else fatal.
static void VideoRequireFresh(const VideoSurface *s, const char *notTemporary,
                              const char *notPaletted)
{
    if (!(s->vsFlags & VS_TEMPORARY))
        VideoFatal(notTemporary);
    if (!(s->vsFlags & VS_PALETTED))
        VideoFatal(notPaletted);
}

void VideoRLECompress(VideoSurface *s)
{
    VideoRequireFresh(s, "VideoRLECompress: Only surfaces stored in a temporary buffer can be compressed\n",
                      "VideoRLECompress: Only 8-bit Palettized images can be compressed\n");
    if (s->vsFlags & VS_RLE)
        VideoFatal("VideoRLECompress: Cannot compress already compressed surface\n");
    s->vsFlags &= ~VS_TEMPORARY;
    uint8_t *temporary = s->vsData;
    int size = VideoRLECompressPrimitive(s, temporary, nullptr);
    uint8_t *packed = (uint8_t *)VideoResAlloc(size, 1);
    VideoRLECompressPrimitive(s, temporary, packed);
    ScratchFree(temporary, s->vsDataSize);
    s->vsData = packed;
    s->vsDataSize = size;
    s->vsFlags = (s->vsFlags & ~VS_PALETTED) | VS_RLE;
    VideoWideForget(s);
}

// Takes the temporary pixels out of a fresh picture and gives it pixels of
// its own in the format its flags now say; returns the temporary buffer.
static uint8_t *VideoRecreate(VideoSurface *s, int *temporarySize)
{
    uint8_t *temporary = s->vsData;
    *temporarySize = s->vsDataSize;
    s->vsData = nullptr;
    s->vsDataSize = 0;
    VideoCreate(s->vsName, s, s->vsWidth, s->vsHeight, s->vsFlags, 0);
    return temporary;
}

void VideoPalettedToIndexed(VideoSurface *s)
{
    VideoRequireFresh(s,
                      "VideoPalettedToIndexed: Only surfaces stored in a temporary buffer can be converted\n",
                      "VideoPalettedToIndexed: Only 8-bit Palettized images can be converted\n");
    s->vsFlags &= ~VS_TEMPORARY;
    int temporarySize;
    uint8_t *temporary = VideoRecreate(s, &temporarySize);
    uint8_t *pixels = VideoLock(s);
    if (pixels) {
        for (int y = 0; y < s->vsHeight; y++)
            memcpy(pixels + (size_t)y * s->vsPitch, temporary + (size_t)y * s->vsWidth,
                   (size_t)s->vsWidth);
        VideoUnlock(s);
    }
    ScratchFree(temporary, temporarySize);
}

void VideoPalettedTo16Bit(VideoSurface *s)
{
    VideoRequireFresh(s,
                      "VideoPalettedTo16Bit: Only surfaces stored in a temporary buffer can be converted\n",
                      "VideoPalettedTo16Bit: Only 8-bit Palettized images can be converted\n");
    uint16_t *palette16 = s->vsPalette16;
    s->vsFlags = VS_CONVERTED16;
    int temporarySize;
    uint8_t *temporary = VideoRecreate(s, &temporarySize);
    uint8_t *pixels = VideoLock(s);
    if (pixels && palette16) {
        for (int y = 0; y < s->vsHeight; y++) {
            uint16_t *d = (uint16_t *)(pixels + (size_t)y * s->vsPitch);
            const uint8_t *in = temporary + (size_t)y * s->vsWidth;
            for (int x = 0; x < s->vsWidth; x++) {
                d[x] = palette16[in[x]];
                if (d[x] == videoKeyPixel)
                    s->vsFlags |= VS_CHROMAKEY;
            }
        }
    }
    if (pixels)
        VideoUnlock(s);
    ScratchFree(temporary, temporarySize);
}

// ---- lines and rectangles ----

// Fills n pixels of row y from column x with the pixel value; the caller has
// clipped the span to the surface.
static void VideoFillSpan(VideoSurface *s, uint8_t *pixels, int x, int y, int n, uint32_t pixel)
{
    if (n <= 0 || pixel == videoKeyPixel)
        return;
    uint8_t *row = pixels + (size_t)y * s->vsPitch;
    if (s->vsBytesPerPixel == 1)
        memset(row + x, (int)(pixel & 0xFF), (size_t)n);
    else
        std::fill_n((uint16_t *)row + x, n, (uint16_t)pixel);
}

static bool VideoInClip(const VideoSurface *s, int x, int y)
{
    return x >= s->vsClipX1 && x <= s->vsClipX2 && y >= s->vsClipY1 && y <= s->vsClipY2;
}

// A line position computed in single precision, as an integer: clamped well
// inside the integer range first, then truncated.
static int VideoLineCoord(float v)
{
    return (int)std::clamp(v, -1.0e9f, 1.0e9f);
}

// Moves an end point outside the clip along the line y = m x + c: first onto
// the left or right edge, then onto the top or bottom edge.
static void VideoLineClampPoint(const VideoSurface *s, int *x, int *y, bool vertical, float m, float c)
{
    if (*x < s->vsClipX1) {
        *x = s->vsClipX1;
        *y = VideoLineCoord(m * (float)*x + c);
    }
    if (*x > s->vsClipX2) {
        *x = s->vsClipX2;
        *y = VideoLineCoord(m * (float)*x + c);
    }
    int edge = std::clamp(*y, s->vsClipY1, s->vsClipY2);
    if (edge != *y) {
        *y = edge;
        if (!vertical)
            *x = VideoLineCoord(((float)edge - c) / m);
    }
}

// Moves a clipped end point that lies just off the clip (the rounding of the
// line equation near a corner) onto it. False when it lies further off: the
// line passes the clip rectangle by.
static bool VideoLineSnap(const VideoSurface *s, int *x, int *y)
{
    if (*x < s->vsClipX1 - 1 || *x > s->vsClipX2 + 1 || *y < s->vsClipY1 - 1 ||
        *y > s->vsClipY2 + 1)
        return false;
    *x = std::clamp(*x, s->vsClipX1, s->vsClipX2);
    *y = std::clamp(*y, s->vsClipY1, s->vsClipY2);
    return true;
}

void VideoDrawLine(VideoSurface *s, int x1, int y1, int x2, int y2, uint32_t color)
{
    uint8_t *pixels = VideoLockDrawable(s);
    if (!pixels)
        return;
    uint32_t pixel = VideoSurfacePixel(s, color);
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int cx1 = s->vsClipX1, cy1 = s->vsClipY1, cx2 = s->vsClipX2, cy2 = s->vsClipY2;
    if (pixel == videoKeyPixel || x2 < cx1 || x1 > cx2 || std::max(y1, y2) < cy1 ||
        std::min(y1, y2) > cy2 || cx2 < cx1 || cy2 < cy1) {
        VideoUnlock(s);
        return;
    }

    const bool vertical = x1 == x2;
    const float m = vertical ? 0.0f : ((float)y2 - (float)y1) / ((float)x2 - (float)x1);
    const float c = (float)y1 - (float)x1 * m;
    int sx = x1, sy = y1, ex = x2, ey = y2;
    VideoLineClampPoint(s, &sx, &sy, vertical, m, c);
    VideoLineClampPoint(s, &ex, &ey, vertical, m, c);
    // Clamping one axis can move a point off the other: such a line misses
    // the clip rectangle, and nothing outside the clip is ever written.
    if (!VideoLineSnap(s, &sx, &sy) || !VideoLineSnap(s, &ex, &ey)) {
        VideoUnlock(s);
        return;
    }

    if (sy == ey) {
        VideoFillSpan(s, pixels, sx, sy, std::max(sx, ex) - sx + 1, pixel);
    } else {
        int dx = std::abs(ex - sx), dy = std::abs(ey - sy);
        int xStep = ex >= sx ? 1 : -1, yStep = ey > sy ? 1 : -1;
        int x = sx, y = sy;
        int steps = std::max(dx, dy);
        int acc = std::max(dx, dy) / 2;
        for (int i = 0; i <= steps; i++) {
            if (VideoInClip(s, x, y))
                VideoFillSpan(s, pixels, x, y, 1, pixel);
            if (dy > dx) {
                y += yStep;
                acc += dx;
                if (acc >= dy) {
                    acc -= dy;
                    x += xStep;
                }
            } else {
                x += xStep;
                acc += dy;
                if (acc >= dx) {
                    acc -= dx;
                    y += yStep;
                }
            }
        }
    }
    VideoUnlock(s);
}

// Ends computed in 64 bits (a position plus a script's offsets) need not fit
// an int. Such a line is cut to the part within videoLineFar of the origin
// on both axes, far outside any surface, so its slope is kept to well below
// a pixel; nothing is drawn when no part of it is that near.
static const int64_t videoLineFar = 1 << 20;

static bool VideoLineFits(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

void VideoDrawLineWide(VideoSurface *s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t color)
{
    if (VideoLineFits(x1) && VideoLineFits(y1) && VideoLineFits(x2) && VideoLineFits(y2)) {
        VideoDrawLine(s, (int)x1, (int)y1, (int)x2, (int)y2, color);
        return;
    }
    const double ax = (double)x1, ay = (double)y1, dx = (double)(x2 - x1), dy = (double)(y2 - y1);
    const double far = (double)videoLineFar;
    double t0 = 0, t1 = 1;
    // Each edge as p * t <= q: left, right, top, bottom.
    const double edges[4][2] = {{-dx, ax + far}, {dx, far - ax}, {-dy, ay + far}, {dy, far - ay}};
    for (const auto &edge : edges) {
        double p = edge[0], q = edge[1];
        if (p == 0) {
            if (q < 0)
                return;
        } else if (p < 0) {
            t0 = std::max(t0, q / p);
        } else {
            t1 = std::min(t1, q / p);
        }
    }
    if (t0 > t1)
        return;
    VideoDrawLine(s, (int)std::llround(ax + t0 * dx), (int)std::llround(ay + t0 * dy),
                  (int)std::llround(ax + t1 * dx), (int)std::llround(ay + t1 * dy), color);
}

void VideoDrawRect(VideoSurface *s, int x1, int y1, int x2, int y2, uint32_t border, uint32_t fill,
                   int thickness)
{
    uint8_t *pixels = VideoLockDrawable(s);
    if (!pixels)
        return;
    uint32_t borderPixel = VideoSurfacePixel(s, border);
    uint32_t fillPixel = VideoSurfacePixel(s, fill);
    const int cx1c = s->vsClipX1, cy1c = s->vsClipY1, cx2c = s->vsClipX2, cy2c = s->vsClipY2;
    if ((borderPixel == videoKeyPixel && fillPixel == videoKeyPixel) || x2 <= x1 || y2 <= y1 ||
        x2 < cx1c || x1 > cx2c || y2 < cy1c || y1 > cy2c || cx2c < cx1c || cy2c < cy1c) {
        VideoUnlock(s);
        return;
    }
    const int cx1 = std::clamp(x1, cx1c, cx2c), cx2 = std::clamp(x2, cx1c, cx2c);
    const int cy1 = std::clamp(y1, cy1c, cy2c), cy2 = std::clamp(y2, cy1c, cy2c);
    // Border widths in wide arithmetic, each kept inside what is left of the
    // clipped rectangle, so a thick border never writes past it.
    const int64_t W = cx2 - cx1 + 1, H = cy2 - cy1 + 1, t = thickness;
    int64_t top = std::clamp<int64_t>(y1 + t - cy1, 0, H);
    int64_t bottom = std::clamp<int64_t>(cy2 + t - y2, 0, H - top);
    int64_t left = std::clamp<int64_t>(x1 + t - cx1, 0, W);
    int64_t right = std::clamp<int64_t>(cx2 + t - x2, 0, W - left);
    const int fillWidth = (int)(W - left - right);
    const int middle = (int)(H - top - bottom);

    int y = cy1;
    for (int i = 0; i < top; i++, y++)
        VideoFillSpan(s, pixels, cx1, y, (int)W, borderPixel);
    for (int i = 0; i < middle; i++, y++) {
        VideoFillSpan(s, pixels, cx1, y, (int)left, borderPixel);
        VideoFillSpan(s, pixels, cx1 + (int)left, y, fillWidth, fillPixel);
        VideoFillSpan(s, pixels, cx1 + (int)(left + fillWidth), y, (int)right, borderPixel);
    }
    for (int i = 0; i < bottom; i++, y++)
        VideoFillSpan(s, pixels, cx1, y, (int)W, borderPixel);
    VideoUnlock(s);
}
