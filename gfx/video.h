// Video: the surface record every picture, font sheet, mask and the screen
// share, the 16-bit pixel format and its channel tables, the transparent key,
// and the software renderer (clear, clipped blit of opaque, keyed and RLE
// sources, the RLE compressor, lines, rectangles, palettes). The display
// layer underneath (platform/video_plat) owns the window and the primary.
#pragma once
#include <cstdint>

// Bits of vsFlags. Scripts see the whole word, so the values are fixed.
enum {
    VS_NATIVE = 0x1,             // pixels in a platform surface (our display has none)
    VS_TEMPORARY = 0x2,          // pixels in a scratch buffer until finished or freed
    VS_CHROMAKEY = 0x4,          // at least one pixel equals the transparent key
    VS_RLE = 0x8,                // 8-bit indexes in the RLE packet format
    VS_PALETTED = 0x10,          // raw 8-bit indexes, rows vsWidth bytes apart
    VS_BITMASK = 0x20,           // one bit per pixel, rows of (vsWidth - 1) / 8 + 1 bytes
    VS_CONVERTED16 = 0x40,       // 16-bit pixels made by VideoPalettedTo16Bit
    VS_PRIMARY = 0x100,
    VS_FULLSCREEN = 0x200,
    VS_SOFTWARE_PRIMARY = 0x400,
    VS_RESTORING = 0x800
};

struct VideoSurface {
    const char *vsName;          // not owned
    int8_t vsLockCount;
    uint8_t vsInVideoMemory;
    int32_t vsPitch;
    int32_t vsHeight;
    int32_t vsWidth;
    int32_t vsBytesPerPixel;
    uint32_t vsFlags;
    uint16_t *vsPalette16;       // primary-format pixel of each index (16-bit screens)
    uint8_t *vsPalette;          // 256 x red, green, blue
    uint8_t *vsData;
    int32_t vsDataSize;          // for RLE data: the compressed size
    int32_t vsClipX1, vsClipY1, vsClipX2, vsClipY2;   // inclusive
    void *vsPlatformSurface;
};

// A clip rectangle as VideoSetClipRect takes and returns it.
struct VideoRect {
    int left, top, right, bottom;
};

// The 16-bit pixel format. The shifts move a channel of a 16-bit pixel to its
// byte of a 0x00RRGGBB word; channel table entry v is (v * mask / 255) & mask.
// Described with 24-bit masks (8-bit screens) the tables are the identity.
struct VideoFormat {
    uint32_t vfRedMask, vfGreenMask, vfBlueMask;
    int vfRedBits, vfGreenBits, vfBlueBits;
    int vfRedShift, vfGreenShift, vfBlueShift;
    uint32_t vfRed[256], vfGreen[256], vfBlue[256];
};

struct VideoStats {
    int vstBlits;
    int vstMs;          // whole milliseconds
    double vstPixels;
};

extern VideoFormat videoFormat;
extern uint32_t videoKeyColor;   // 0xRRGGBB, magenta at start
extern uint32_t videoKeyPixel;   // the key in the primary's format
extern VideoStats videoStats;
// The screen centre, published for the input module.
extern int videoCenterX, videoCenterY;

// Memory that lives as long as the current resource data pool. The resource
// manager points videoResourceAlloc at its pool; while it is unset the blocks
// come from the heap and VideoUnInit releases them all. Blocks are zeroed.
extern void *(*videoResourceAlloc)(int size, int align);
void *VideoResAlloc(int size, int align);

// Registers the script constant TRANSPARENT; part of the registration made
// before start-up.
void VideoRegister();

void VideoInit();
void VideoUnInit();
VideoSurface *VideoSetPrimary(int width, int height, int bytesPerPixel, int fullscreen);
VideoSurface *VideoGetPrimary();
int VideoHasPrimary();
void VideoFlip();
void VideoCreateLUT(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
void VideoSetTransparentColor(int red, int green, int blue);
void VideoSetPalette(const uint8_t *palette);

VideoSurface *VideoCreate(const char *name, VideoSurface *s, int width, int height, uint32_t flags,
                          int dataSize);
void VideoCreateSoftware(VideoSurface *s, int width, int height, uint32_t flags, int dataSize);
int VideoDataSize(const VideoSurface *s);
void VideoFree(VideoSurface *s);
uint8_t *VideoLock(VideoSurface *s);
void VideoUnlock(VideoSurface *s);

void VideoRLECompress(VideoSurface *s);
void VideoPalettedToIndexed(VideoSurface *s);
void VideoPalettedTo16Bit(VideoSurface *s);
int VideoRLECompressPrimitive(VideoSurface *s, const uint8_t *source, uint8_t *destination);

void VideoSetClip(VideoSurface *s, int x1, int y1, int x2, int y2, VideoRect *old);
void VideoSetClipRect(VideoSurface *s, const VideoRect *rect, VideoRect *old);
void VideoResetClip(VideoSurface *s);

void VideoClear(VideoSurface *s, uint32_t value);
void VideoBlitClipped(VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst, int dx,
                      int dy);
void VideoBlit(VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst, int dx, int dy);
void VideoDrawLine(VideoSurface *s, int x1, int y1, int x2, int y2, uint32_t color);
// The same with ends that may lie beyond the range of an int.
void VideoDrawLineWide(VideoSurface *s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t color);
void VideoDrawRect(VideoSurface *s, int x1, int y1, int x2, int y2, uint32_t border, uint32_t fill,
                   int thickness);

// A 0xRRGGBB colour as a pixel of the screen's format (inline: picture
// decoders call it for every pixel).
inline uint32_t VideoColorToPixel(uint32_t color)
{
    return videoFormat.vfRed[(color >> 16) & 0xFF] | videoFormat.vfGreen[(color >> 8) & 0xFF] |
           videoFormat.vfBlue[color & 0xFF];
}
// The nearest screen-palette index: the squared RGB distance over the
// indexes in order from start, wrapping through 255 to start - 1; an exact
// match ends the search, and of equal distances the later one wins.
int VideoNearestPaletteIndex(int red, int green, int blue);
int VideoNearestPaletteIndexFrom(int red, int green, int blue, int start);
