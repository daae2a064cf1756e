// Picture files into surfaces: PCX (8-bit, monochrome and 16-colour planar),
// BMP (24-bit and RLE8), JPEG through libjpeg from memory, and the cache
// files with their "dirlist.txt" entries. Every field is little-endian; every
// reader checks the sizes it is given against the file before it trusts them.
#include "gfx/imagefile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>

#include "console/cvar.h"
#include "core/balloc.h"
#include "core/log.h"
#include "core/path.h"
#include "core/scratch.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "gfx/image.h"
#include "gfx/video.h"
#include "res/rescontent.h"

// The largest picture any reader accepts, in pixels.
static const int64_t IMAGE_PIXELS_MAX = (int64_t)1 << 26;

static int ImageLE16(const uint8_t *p)
{
    return p[0] | p[1] << 8;
}

static int32_t ImageLE32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                     (uint32_t)p[3] << 24);
}

// The whole file as it sits in memory; the readers index these bytes directly, so each of them
// first checks that the offsets it reads lie within ImageByteCount.
static const uint8_t *ImageBytes(const XFile *file)
{
    return (const uint8_t *)file->xfImage;
}

// 0 when the file has no memory image, so the header-length checks of the PCX and BMP queries fail
// before any byte is read.
static int ImageByteCount(const XFile *file)
{
    return file->xfImage ? file->xfSize : 0;
}

// The product is taken in 64 bits so it cannot wrap; the limit is 2^26 pixels, e.g. 8192 x 8192
// passes and 8192 x 8193 fails.
static bool ImageSizeFits(int width, int height)
{
    return width > 0 && height > 0 && (int64_t)width * height <= IMAGE_PIXELS_MAX;
}

// 1 selects the paletted paths and the "im2" cache extension, 2 the 16-bit paths and "im1".
static int ImageScreenBytes()
{
    return VideoGetPrimary()->vsBytesPerPixel;
}

// The surface's palette, given one when it has none.
static uint8_t *ImageSurfacePalette(VideoSurface *s)
{
    // Allocated with VideoResAlloc on first call and kept on the surface, so later calls return
    // the same buffer.
    if (!s->vsPalette)
        s->vsPalette = (uint8_t *)VideoResAlloc(IMAGE_PALETTE_SIZE, 1);
    return s->vsPalette;
}

// Fills the surface's 16-bit palette table (when it has one) from the palette.
static void ImagePalette16(VideoSurface *s, const uint8_t *palette)
{
    // Nothing to do when the surface has no table; each of the 256 triples is packed as 0xRRGGBB
    // and turned into a screen pixel by VideoColorToPixel.
    if (!s->vsPalette16)
        return;
    for (int i = 0; i < 256; i++)
        s->vsPalette16[i] = (uint16_t)VideoColorToPixel(
            (uint32_t)palette[i * 3] << 16 | (uint32_t)palette[i * 3 + 1] << 8 | palette[i * 3 + 2]);
}

// Components at or above the limit read as full intensity.
static void ImagePaletteBrighten(uint8_t *palette, int limit)
{
    // All three channels alike: with a limit of 248, the values 248..254 become 255 and 247 stays
    // 247.
    for (int i = 0; i < IMAGE_PALETTE_SIZE; i++)
        if (palette[i] >= limit)
            palette[i] = 255;
}

// ---- PCX ----

struct ImagePCXHeader {
    // width and height come from the inclusive window corners; bytesPerLine counts one plane, so
    // one scanline of the file is bytesPerLine * planes bytes.
    int encoding, bits, width, height, planes, bytesPerLine;
    const uint8_t *palette16;   // the 16-colour palette of the header
};

// Fixed offsets into the 128-byte header, which the caller must have checked is present. A window
// of 0..319 gives width 319 - 0 + 1 = 320.
static void ImagePCXHeaderRead(const uint8_t *d, ImagePCXHeader *h)
{
    h->encoding = d[2];
    h->bits = d[3];
    h->width = ImageLE16(d + 8) - ImageLE16(d + 4) + 1;
    h->height = ImageLE16(d + 10) - ImageLE16(d + 6) + 1;
    h->palette16 = d + 16;
    h->planes = d[65];
    h->bytesPerLine = ImageLE16(d + 66);
}

// Accepts three layouts: 8-bit single plane with a palette at the end, 1-bit monochrome and 1-bit
// with four planes. On success it asks for a temporary paletted surface, which ImageLoadedProc
// later remaps and compresses or converts.
int ImagePCXQuery(XFile *file, const char *name, ImageQuery *query)
{
    const uint8_t *d = ImageBytes(file);
    int size = ImageByteCount(file);
    if (size < 128) {
        LogPrintf(LOG_ERROR, "ImagePCXQuery: %s - file too short for its header\n", name);
        return 0;
    }
    ImagePCXHeader h;
    ImagePCXHeaderRead(d, &h);
    if (h.encoding != 1) {
        LogPrintf(LOG_ERROR, "ImagePCXQuery: %s - non RLE format\n", name);
        return 0;
    }
    if (h.bits == 8 && h.planes == 1) {
        // An 8-bit file ends with a separator byte and then the palette; both must lie past the
        // header.
        if (size < 128 + 1 + IMAGE_PALETTE_SIZE || d[size - 769] != IMAGE_PALETTE_SEPARATOR) {
            LogPrintf(LOG_ERROR, "ImagePCXQuery: %s - Unable to locate palette seperator\n", name);
            return 0;
        }
    } else if (!(h.bits == 1 && (h.planes == 1 || h.planes == 4))) {
        LogPrintf(LOG_ERROR, "ImagePCXQuery: %s - Unsupported pcx format: Bitcount=%d, NPlanes=%d\n",
                  name, h.bits, h.planes);
        return 0;
    }
    // A 1-bit line holds 8 pixels per byte, and a line must cover the width: 40 bytes per line
    // give 320 pixels, enough for width 320 but not 321.
    int lineWidth = h.bits == 8 ? h.bytesPerLine : h.bytesPerLine * 8;
    if (!ImageSizeFits(h.width, h.height) || lineWidth < h.width) {
        LogPrintf(LOG_ERROR, "ImagePCXQuery: %s - damaged header (%dx%d, %d bytes per line)\n", name,
                  h.width, h.height, h.bytesPerLine);
        return 0;
    }
    *query = {h.width, h.height, VS_TEMPORARY | VS_PALETTED, 0};
    return 1;
}

// One decoded scanline as pixel values: planar bits combined (bit 7 - k of
// byte j of plane i is bit i of pixel j * 8 + k), or the bytes themselves.
static const uint8_t *ImagePCXPixels(const ImagePCXHeader &h, const uint8_t *line, uint8_t *expanded)
{
    // 8-bit lines are already one byte per pixel, so the scanline buffer itself is returned.
    if (h.bits == 8)
        return line;
    // Each pixel gathers one bit per plane, so four planes give values 0..15 and one plane gives 0
    // or 1.
    for (int j = 0; j < h.bytesPerLine; j++)
        for (int k = 0; k < 8; k++) {
            int v = 0;
            for (int i = 0; i < h.planes; i++)
                v |= ((line[i * h.bytesPerLine + j] >> (7 - k)) & 1) << i;
            expanded[j * 8 + k] = (uint8_t)v;
        }
    return expanded;
}

// Decodes the RLE stream after the header one full scanline buffer at a time, handing each to
// store. A surface flagged VS_BITMASK receives a one-bit mask instead of pixel values; rows a
// short file lacks stay zero.
void ImagePCXRead(XFile *file, const char *name, VideoSurface *s)
{
    const uint8_t *d = ImageBytes(file);
    int size = ImageByteCount(file);
    ImagePCXHeader h;
    ImagePCXHeaderRead(d, &h);
    const bool mask = (s->vsFlags & VS_BITMASK) != 0;

    // The palette also serves a mask: a value whose colour equals the key colour leaves its bit
    // clear.
    uint8_t palette[IMAGE_PALETTE_SIZE] = {};
    if (h.bits == 8) {
        // The palette is the last bytes of the file, after the separator the query found.
        memcpy(palette, d + size - IMAGE_PALETTE_SIZE, IMAGE_PALETTE_SIZE);
    } else if (h.planes == 4) {
        // The 16 three-byte entries of the header; the other entries stay 0.
        memcpy(palette, h.palette16, 48);
    } else {
        palette[0] = 255, palette[2] = 255;                 // 0: the key, magenta
        palette[3] = palette[4] = palette[5] = 255;         // 1: white
    }
    ImagePaletteBrighten(palette, 248);
    // A mask surface keeps no palette; only a picture's surface receives it and its 16-bit table.
    if (!mask) {
        memcpy(ImageSurfacePalette(s), palette, IMAGE_PALETTE_SIZE);
        ImagePalette16(s, palette);
    }

    // Without pixels nothing is decoded; the palette set above stays on the surface.
    uint8_t *pixels = VideoLock(s);
    if (!pixels)
        return;
    memset(pixels, 0, (size_t)s->vsPitch * s->vsHeight);   // rows a damaged file lacks stay 0
    // One scanline spans all planes: 4 planes of 40 bytes fill 160 bytes, which store expands into
    // 320 pixels.
    const int lineBytes = h.bytesPerLine * h.planes;
    uint8_t *line = (uint8_t *)ScratchAlloc(lineBytes);
    uint8_t *expanded = (uint8_t *)ScratchAlloc(h.bytesPerLine * 8);
    // For an 8-bit file the data stops before the separator and palette, so no run reads them as
    // pixels.
    const int end = h.bits == 8 ? size - 1 - IMAGE_PALETTE_SIZE : size;
    int row = 0;
    // Stores the full scanline buffer as the next row.
    auto store = [&]() {
        const uint8_t *px = ImagePCXPixels(h, line, expanded);
        // A monochrome mask file marks set pixels solid; the other layouts compare the palette
        // colour of each value with the key colour.
        if (mask) {
            // A mask picture larger than its image is cut to the mask.
            if (row < s->vsHeight) {
                int n = h.width < s->vsWidth ? h.width : s->vsWidth;
                uint8_t *out = pixels + (size_t)row * s->vsPitch;
                memset(out, 0, (size_t)s->vsPitch);
                for (int x = 0; x < n; x++) {
                    bool solid = h.bits == 1 && h.planes == 1
                                     ? px[x] != 0
                                     : ((uint32_t)palette[px[x] * 3] << 16 |
                                        (uint32_t)palette[px[x] * 3 + 1] << 8 |
                                        palette[px[x] * 3 + 2]) != videoKeyColor;
                    // Bits go most significant first: pixel 0 is bit 0x80 of byte 0, pixel 9 is
                    // bit 0x40 of byte 1.
                    if (solid)
                        out[x / 8] |= (uint8_t)(0x80 >> (x % 8));
                }
            }
        } else {
            // The row must exist and width bytes must fit in one row of the surface before memcpy
            // copies them.
            if (row >= s->vsHeight || h.width > s->vsPitch)
                ResContentFatal(SYSTEM_EXIT_FATAL,
                                "ImagePCXRead: image buffer overrun (read %d, buffer was only %d)\n",
                                (row + 1) * h.width, s->vsDataSize);
            memcpy(pixels + (size_t)row * s->vsPitch, px, (size_t)h.width);
        }
        row++;
    };
    // Data begins after the 128-byte header; fill counts the bytes already in the scanline buffer.
    int p = 128, fill = 0;
    while (row < h.height && p < end) {
        int value = d[p++], count = 1;
        // A byte of 192 or more is a run: its low six bits are the count and the next byte the
        // value, so 0xC5 0x07 gives five bytes of 7 and 0xC0 gives none. A smaller byte is a
        // single value.
        if (value >= 192) {
            if (p >= end)
                break;
            count = value & 63;
            value = d[p++];
        }
        // A run that reaches past its scanline carries on into the next one.
        while (count > 0 && row < h.height) {
            // A run is split at the buffer end: with 160 bytes per line and 150 filled, a run of
            // 20 writes 10, stores the row, then writes 10 into the next one.
            int n = count < lineBytes - fill ? count : lineBytes - fill;
            memset(line + fill, value, (size_t)n);
            fill += n;
            count -= n;
            if (fill == lineBytes) {
                store();
                fill = 0;
            }
        }
    }
    // Freed with the sizes they were allocated with, the later allocation first.
    ScratchFree(expanded, h.bytesPerLine * 8);
    ScratchFree(line, lineBytes);
    VideoUnlock(s);
}

// ---- BMP ----

struct ImageBMPInfo {
    // The info header fields after the 14-byte file header; the query accepts only an info header
    // of 40 bytes.
    int size, width, height, planes, bitCount, compression, sizeImage, colorsUsed;
};

// Offsets count from the start of the file, so the width is at 18 and the colours-used count at
// 46.
static void ImageBMPInfoRead(const uint8_t *d, ImageBMPInfo *b)
{
    b->size = ImageLE32(d + 14);
    b->width = ImageLE32(d + 18);
    b->height = ImageLE32(d + 22);
    b->planes = ImageLE16(d + 26);
    b->bitCount = ImageLE16(d + 28);
    b->compression = ImageLE32(d + 30);
    b->sizeImage = ImageLE32(d + 34);
    b->colorsUsed = ImageLE32(d + 46);
}

// Logs every header field on the given channel before a query rejects or warns about a file.
static void ImageBMPDump(int channel, const ImageBMPInfo &b)
{
    LogPrintf(channel, "ImageBMPQuery: biSize         = %d\n", b.size);
    LogPrintf(channel, "ImageBMPQuery: biWidth        = %d\n", b.width);
    LogPrintf(channel, "ImageBMPQuery: biHeight       = %d\n", b.height);
    LogPrintf(channel, "ImageBMPQuery: biPlanes       = %d\n", b.planes);
    LogPrintf(channel, "ImageBMPQuery: biBitCount     = %d\n", b.bitCount);
    LogPrintf(channel, "ImageBMPQuery: biSizeImage    = %d\n", b.sizeImage);
    LogPrintf(channel, "ImageBMPQuery: biCompression  = %d\n", b.compression);
    LogPrintf(channel, "ImageBMPQuery: biBitCount     = %d\n", b.bitCount);
}

// The 14-byte file header plus the 40-byte info header; the colour table or the pixel rows start
// here.
static const int IMAGE_BMP_HEADERS = 54;

// Bytes of one stored 24-bit row: 3 per pixel, padded to a multiple of 4.
static int ImageBMPRowBytes(int width)
{
    // Width 5 gives 15 bytes, rounded up to 16; width 4 gives 12, already a multiple of 4.
    return (width * 3 + 3) & ~3;
}

// Accepts uncompressed 24-bit files and 8-bit RLE8 files. RLE8 becomes a temporary paletted
// surface for ImageLoadedProc to finish; a 24-bit picture is converted while read, so its flags
// carry VS_CHROMAKEY without VS_TEMPORARY.
int ImageBMPQuery(XFile *file, const char *name, ImageQuery *query)
{
    const uint8_t *d = ImageBytes(file);
    int size = ImageByteCount(file);
    // Too short for both headers: rejected without a log line, as is an info header of another
    // size below.
    if (size < IMAGE_BMP_HEADERS)
        return 0;
    ImageBMPInfo b;
    ImageBMPInfoRead(d, &b);
    if (b.size != 40)
        return 0;
    const char *reason = nullptr;
    // The first rule broken decides the logged reason, after the header dump.
    if (b.compression != 0 && b.compression != 1)
        reason = "ImageBMPQuery: %s - compression != RGB or RLE8\n";
    else if (b.bitCount != 8 && b.bitCount != 24)
        reason = "ImageBMPQuery: %s - Bitcount != 8 or 24\n";
    else if (b.bitCount == 8 && b.compression != 1)
        reason = "ImageBMPQuery: %s - Bitcount == 8 and non RLE format\n";
    if (reason) {
        ImageBMPDump(LOG_ERROR, b);
        LogPrintf(LOG_ERROR, reason, name);
        return 0;
    }
    // What the header promises must fit in the file.
    bool rle = b.bitCount == 8;
    // An RLE8 file needs a colour table of at most 256 four-byte entries inside the file; a 24-bit
    // file must hold every padded row, so 100 x 10 needs 54 + 300 * 10 = 3054 bytes.
    bool fits = ImageSizeFits(b.width, b.height) && b.compression == (rle ? 1 : 0) &&
                (rle ? b.colorsUsed >= 0 && b.colorsUsed <= 256 &&
                           IMAGE_BMP_HEADERS + b.colorsUsed * 4 <= size
                     : IMAGE_BMP_HEADERS + (int64_t)ImageBMPRowBytes(b.width) * b.height <= size);
    if (!fits) {
        ImageBMPDump(LOG_ERROR, b);
        LogPrintf(LOG_ERROR, "ImageBMPQuery: %s - damaged file (%d bytes)\n", name, size);
        return 0;
    }
    // 24-bit colours on an 8-bit screen are dithered to the screen palette: accepted, but warned
    // about.
    if (!rle && ImageScreenBytes() == 1) {
        ImageBMPDump(LOG_WARNING, b);
        LogPrintf(LOG_WARNING,
                  "ImageBMPQuery: %s - Its inadvisable to load 24 bit formats in an 8bit gfx modes\n",
                  name);
    }
    *query = {b.width, b.height,
              rle ? (uint32_t)(VS_TEMPORARY | VS_PALETTED | VS_CHROMAKEY) : (uint32_t)VS_CHROMAKEY, 0};
    return 1;
}

// Converts pixels while reading: on a 16-bit screen to screen pixels, on an 8-bit one to one index
// of a 2 x 2 dither cell of screen palette indexes.
static void ImageBMPRead24(const uint8_t *d, const ImageBMPInfo &b, VideoSurface *s, uint8_t *pixels)
{
    const int rowBytes = ImageBMPRowBytes(b.width);
    const bool indexed = s->vsBytesPerPixel == 1;
    // The surface takes the screen palette, so its indexes name screen colours.
    if (indexed && VideoGetPrimary()->vsPalette)
        memcpy(ImageSurfacePalette(s), VideoGetPrimary()->vsPalette, IMAGE_PALETTE_SIZE);
    // Each distinct colour's four indexes are computed once and kept packed in a 32-bit value, so
    // ImageDitherCell runs once per colour, not once per pixel.
    std::unordered_map<uint32_t, uint32_t> cells;   // colour -> its dither cell
    for (int i = 0; i < b.height; i++) {
        const uint8_t *in = d + IMAGE_BMP_HEADERS + (size_t)i * rowBytes;
        const int row = b.height - 1 - i;   // rows are stored bottom-up
        uint8_t *out = pixels + (size_t)row * s->vsPitch;
        // in is recomputed from rowBytes for each row, which skips the padding; columns past the
        // surface are not written.
        for (int x = 0; x < b.width && x < s->vsWidth; x++, in += 3) {
            // Stored as blue, green, red; packed here as 0xRRGGBB.
            uint32_t color = (uint32_t)in[2] << 16 | (uint32_t)in[1] << 8 | in[0];
            if (!indexed) {
                uint16_t p = (uint16_t)VideoColorToPixel(color);
                ((uint16_t *)out)[x] = p;
                // A colour that becomes the key pixel makes the surface keyed, so it is drawn with
                // holes.
                if (p == videoKeyPixel)
                    s->vsFlags |= VS_CHROMAKEY;
                continue;
            }
            auto it = cells.find(color);
            if (it == cells.end()) {
                uint8_t cell[4];
                // The nearest-colour search starts at index 0; a 1 means the colour's nearest
                // index is the key.
                uint32_t keyed = (uint32_t)ImageDitherCell(in[2], in[1], in[0], 0, cell);
                uint32_t packed;
                memcpy(&packed, cell, 4);
                it = cells.emplace(color, packed).first;
                if (keyed)
                    s->vsFlags |= VS_CHROMAKEY;
            }
            uint8_t cell[4];
            memcpy(cell, &it->second, 4);
            // The slot follows the parity of row and column: row 3, column 4 takes slot 1 * 2 + 0
            // = 2, so neighbouring pixels of one colour alternate among the cell's indexes.
            out[x] = cell[(row & 1) * 2 + (x & 1)];
        }
    }
}

// Decodes RLE8 pairs bottom-up: a nonzero count repeats the value; after a 0 count the second byte
// is 0 for end of line, 1 for end of bitmap, 2 for a delta, and 3..255 for that many literal bytes
// padded to an even length.
static void ImageBMPReadRLE8(const uint8_t *d, int size, const ImageBMPInfo &b, VideoSurface *s,
                             uint8_t *pixels)
{
    // Table entries are blue, green, red and a reserved byte; entries past colorsUsed stay black.
    uint8_t *palette = ImageSurfacePalette(s);
    memset(palette, 0, IMAGE_PALETTE_SIZE);
    for (int i = 0; i < b.colorsUsed; i++) {
        const uint8_t *quad = d + IMAGE_BMP_HEADERS + i * 4;
        if (quad[3])
            LogPrintf(LOG_DEBUG, "Read non-zero value in rgbQuad reserved field\n");
        palette[i * 3] = quad[2];
        palette[i * 3 + 1] = quad[1];
        palette[i * 3 + 2] = quad[0];
    }
    ImagePalette16(s, palette);
    memset(pixels, 0, (size_t)s->vsPitch * s->vsHeight);   // pixels a damaged file lacks stay 0

    // Columns past the surface are still counted in x but not written.
    const int width = b.width < s->vsWidth ? b.width : s->vsWidth;
    int p = IMAGE_BMP_HEADERS + b.colorsUsed * 4;
    // Rows go from the bottom up. A full row (x at the width) moves on to the
    // row above when the next pixel comes, so an end-of-line marker right
    // after it only closes that row; nothing is written above the top row.
    int row = b.height - 1, x = 0;
    // Wrapping waits for the next write: a width-8 row filled exactly leaves x at 8, and an
    // end-of-line marker then moves up one row, not two.
    auto nextRowIfFull = [&]() {
        if (x >= b.width) {
            row--;
            x = 0;
        }
    };
    // Writes n literal bytes, or n copies of value when bytes is null, split at row ends: 10
    // pixels at x = 6 of a width-8 row write 2 there and 8 on the row above. Once past the top row
    // the rest is dropped.
    auto put = [&](const uint8_t *bytes, int value, int n) {
        while (n > 0) {
            nextRowIfFull();
            if (row < 0)
                return;
            int m = n < b.width - x ? n : b.width - x;
            // Only the part inside the surface is stored; bytes still advances by the whole piece.
            if (row < s->vsHeight && x < width) {
                uint8_t *out = pixels + (size_t)row * s->vsPitch + x;
                int k = m < width - x ? m : width - x;
                if (bytes)
                    memcpy(out, bytes, (size_t)k);
                else
                    memset(out, value, (size_t)k);
            }
            if (bytes)
                bytes += m;
            x += m;
            n -= m;
        }
    };
    // Each step needs a full two-byte pair; decoding ends past the top row or at the end of the
    // data.
    while (row >= 0 && p + 1 < size) {
        int count = d[p], value = d[p + 1];
        p += 2;
        if (count > 0) {
            put(nullptr, value, count);
            continue;
        }
        // The next row starts even when the current one is not full, after an error line.
        if (value == 0) {
            if (x != b.width)
                LogPrintf(LOG_ERROR,
                          "ImageBMPRead: EOLN marker not at end of line, corrupt file or something\n");
            row--;
            x = 0;
        } else if (value == 1) {
            // End of bitmap stops decoding; what follows is only counted in the leftover check.
            LogPrintf(LOG_ERROR, "ImageBMPRead: End of Bitmap marker @ %d, %d - shouldnt get these\n",
                      x, row);
            break;
        } else if (value == 2) {
            // Delta: right and up by the next two bytes; the pixels passed keep 0.
            if (p + 1 >= size) {
                // A delta without its two bytes ends decoding with p at size, so no leftover is
                // reported.
                p = size;
                break;
            }
            // A full row wraps first, so the delta counts from the start of the row above.
            nextRowIfFull();
            // Rightward moves stop at the row end: x = 6 plus 5 on width 8 gives 8.
            x = x + d[p] < b.width ? x + d[p] : b.width;
            row -= d[p + 1];
            p += 2;
        } else {
            // A literal is cut to the bytes present: 5 wanted with 3 left copies 3.
            int n = value < size - p ? value : size - p;   // literal bytes that are there
            put(d + p, 0, n);
            p += n;
            // An odd literal is followed by one pad byte, skipped even when it is not zero.
            if (value & 1) {
                if (p < size && d[p])
                    LogPrintf(LOG_DEBUG,
                              "ImageBMPRead: Single pixel grouping has non-zero alignment byte\n");
                p++;
            }
        }
    }
    // A remainder of 0, or of exactly 2 bytes (one unread pair), passes without a message.
    int left = size - p;
    if (left != 0 && left != 2)
        LogPrintf(LOG_ERROR, "ImageBMPRead: Error too much pixel data (%d bytes left unread)\n",
                  left > 0 ? left : 0);
}

// Reads a file ImageBMPQuery accepted, choosing the reader by bit count; without locked pixels
// nothing is read.
void ImageBMPRead(XFile *file, const char *name, VideoSurface *s)
{
    const uint8_t *d = ImageBytes(file);
    ImageBMPInfo b;
    ImageBMPInfoRead(d, &b);
    uint8_t *pixels = VideoLock(s);
    if (!pixels)
        return;
    if (b.bitCount == 24)
        ImageBMPRead24(d, b, s, pixels);
    else
        ImageBMPReadRLE8(d, ImageByteCount(file), b, s, pixels);
    VideoUnlock(s);
}

// ---- JPEG ----

struct ImageJPGError {
    // First member, so the err pointer libjpeg passes back can be cast to the whole record to
    // reach the name.
    jpeg_error_mgr jeStandard;
    const char *jeName;
};

// A decoding error ends the program through the engine's fatal path with
// the library's reason.
// The decoder's memory (its pools, for a progressive picture a whole frame of
// coefficients) goes back before the fatal exit: a process that keeps running
// after one (the fuzz targets) would otherwise keep it.
static void ImageJPGErrorExit(j_common_ptr cinfo)
{
    char reason[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, reason);
    const char *name = ((ImageJPGError *)cinfo->err)->jeName;
    jpeg_destroy(cinfo);
    ResContentFatal(SYSTEM_EXIT_FATAL, "ImageJPGRead: %s - %s\n", name, reason);
}

// Library warnings are logged with the picture's name and decoding goes on.
static void ImageJPGWarning(j_common_ptr cinfo)
{
    char reason[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, reason);
    LogPrintf(LOG_WARNING, "ImageJPGRead: %s - %s\n", ((ImageJPGError *)cinfo->err)->jeName, reason);
}

// Starts decoding the whole memory image of the file and reads its header.
static void ImageJPGStart(jpeg_decompress_struct *cinfo, ImageJPGError *error, XFile *file,
                          const char *name)
{
    // The standard manager with its exit and message hooks replaced, set before
    // jpeg_create_decompress so errors from creation on reach them.
    cinfo->err = jpeg_std_error(&error->jeStandard);
    error->jeStandard.error_exit = ImageJPGErrorExit;
    error->jeStandard.output_message = ImageJPGWarning;
    error->jeName = name;
    jpeg_create_decompress(cinfo);
    // The decoder reads straight from the file's memory image.
    jpeg_mem_src(cinfo, (const unsigned char *)ImageBytes(file), (unsigned long)ImageByteCount(file));
    // TRUE requires an image; a stream holding only tables is an error and goes to
    // ImageJPGErrorExit.
    jpeg_read_header(cinfo, TRUE);
}

// Reads only the header for the size; flags 0 ask for a surface already in the screen's format. A
// damaged header does not come back here: the error hook ends the program.
int ImageJPGQuery(XFile *file, const char *name, ImageQuery *query)
{
    jpeg_decompress_struct cinfo;
    ImageJPGError error;
    ImageJPGStart(&cinfo, &error, file, name);
    *query = {(int)cinfo.image_width, (int)cinfo.image_height, 0, 0};
    jpeg_destroy_decompress(&cinfo);
    if (!ImageSizeFits(query->iqWidth, query->iqHeight)) {
        LogPrintf(LOG_ERROR, "ImageJPGQuery: %s - picture size %dx%d out of range\n", name,
                  query->iqWidth, query->iqHeight);
        return 0;
    }
    return 1;
}

// Decodes into the surface made from the query: on an 8-bit screen libjpeg quantizes to indexes,
// on a 16-bit one each RGB triple becomes a screen pixel.
void ImageJPGRead(XFile *file, const char *name, Image *image)
{
    VideoSurface *s = image->imSurface;
    const uint8_t *screen = VideoGetPrimary()->vsPalette;
    const bool indexed = s->vsBytesPerPixel == 1;
    jpeg_decompress_struct cinfo;
    ImageJPGError error;
    ImageJPGStart(&cinfo, &error, file, name);
    cinfo.out_color_space = JCS_RGB;   // greyscale pictures too
    // Quantizing has to be requested before decompression starts.
    if (indexed)
        cinfo.quantize_colors = TRUE;
    jpeg_start_decompress(&cinfo);
    if (indexed && cinfo.colormap) {
        // The second pass maps onto the screen palette.
        for (int i = 0; i < 256; i++)
            for (int ch = 0; ch < 3; ch++)
                cinfo.colormap[ch][i] = screen ? screen[i * 3 + ch] : 0;
        // All 256 entries are set, so output index i names screen palette entry i; with no screen
        // palette every entry is black.
        cinfo.actual_number_of_colors = 256;
    }
    // The output size must equal what the query set on the image; on a mismatch the decoder is
    // freed before the fatal exit.
    if ((int)cinfo.output_height != image->Height || (int)cinfo.output_width != image->Width) {
        const bool height = (int)cinfo.output_height != image->Height;
        jpeg_destroy_decompress(&cinfo);
        ResContentFatal(SYSTEM_EXIT_FATAL, height ? "ImageJPGRead: Projected and actual height mismatch\n"
                                                  : "ImageJPGRead: Projected and actual width mismatch\n");
    }
    // output_components is 1 for quantized indexes and 3 for RGB, so the buffer fits either.
    const int rowBytes = (int)cinfo.output_width * cinfo.output_components;
    JSAMPLE *line = (JSAMPLE *)ScratchAlloc(rowBytes);
    uint8_t *pixels = VideoLock(s);
    const int width = (int)cinfo.output_width < s->vsWidth ? (int)cinfo.output_width : s->vsWidth;
    // Every scanline is read even when the surface cannot take it, so the decoder reaches the end
    // for jpeg_finish_decompress.
    while (cinfo.output_scanline < cinfo.output_height) {
        int row = (int)cinfo.output_scanline;
        JSAMPROW rows[1] = {line};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (!pixels || row >= s->vsHeight)
            continue;
        uint8_t *out = pixels + (size_t)row * s->vsPitch;
        if (indexed)
            memcpy(out, line, (size_t)width);
        else
            for (int x = 0; x < width; x++)
                ((uint16_t *)out)[x] = (uint16_t)VideoColorToPixel(
                    (uint32_t)line[x * 3] << 16 | (uint32_t)line[x * 3 + 1] << 8 | line[x * 3 + 2]);
    }
    if (pixels)
        VideoUnlock(s);
    ScratchFree(line, rowBytes);
    image->imRes.rFlags |= IMAGE_RES_NO_CACHE;   // decoded pictures are never cached
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// ---- cache files ----

// The cache file of a picture: its path with the extension of the screen's
// depth ("im2" for 8-bit screens, "im1" for 16-bit ones). False when it does
// not fit.
static bool ImageCachePath(const char *path, char *out, int size)
{
    // With an 8-bit screen "pics/sky.pcx" becomes "pics/sky.im2"; PathSetExt's result says whether
    // the new name fitted.
    snprintf(out, (size_t)size, "%s", path);
    return PathSetExt(out, ImageScreenBytes() == 1 ? "im2" : "im1", size);
}

// 1 when the name or its cache file is found; a quiet load returns no resource when neither is.
int ImageFileExists(const char *name)
{
    char path[XFILE_PATH_SIZE], cachePath[XFILE_PATH_SIZE];
    if (XFileFindPath(name, path, sizeof(path)) == XFILE_STATUS_OK)
        return 1;
    return ImageCachePath(name, cachePath, sizeof(cachePath)) &&
           XFileFindPath(cachePath, path, sizeof(path)) == XFILE_STATUS_OK;
}

// version, format (0 RLE packets, 1 raw rows), width and height as 16-bit values, a 32-bit data
// size, then one byte each for the key flag, minimum run length and bytes per pixel.
struct ImageIM1Header {
    int version, format, width, height, dataSize, chromakey, minRunLength, bytesPerPixel;
};

static void ImageIM1HeaderRead(const uint8_t *d, ImageIM1Header *h)
{
    h->version = ImageLE16(d);
    h->format = ImageLE16(d + 2);
    h->width = ImageLE16(d + 4);
    h->height = ImageLE16(d + 6);
    h->dataSize = ImageLE32(d + 8);
    h->chromakey = d[12];
    h->minRunLength = d[13];
    h->bytesPerPixel = d[14];
}

// True when the packets make exactly width x height pixels in whole rows.
static bool ImageRLEHoldsTogether(const uint8_t *p, int size, int width, int height)
{
    // A header byte's low seven bits count pixels; with the top bit set that many literal bytes
    // follow, otherwise one byte repeats. A packet may not cross a row end: at x = 7 of width 10,
    // a count of 4 fails.
    const uint8_t *end = p + size;
    for (int row = 0; row < height; row++)
        for (int x = 0; x < width;) {
            if (p >= end)
                return false;
            int header = *p++;
            int n = header & 0x7F;
            int payload = header & 0x80 ? n : 1;
            if (n == 0 || n > width - x || end - p < payload)
                return false;
            p += payload;
            x += n;
        }
    return p == end;
}

// Logs why a cache is rejected; the 0 sends the caller to the source, and ImageCacheUpdate can
// write a new cache later.
static int ImageIM1Regenerate(const char *name, const char *why)
{
    LogPrintf(LOG_DEBUG, "ImageIM1Query: Regenerating %s (%s)\n", name, why);
    return 0;
}

// Checks a cache file before any surface is made: version, run length and screen depth when checks
// is set, the separator, and exact agreement of header, data size and file size. On success the
// query describes an RLE or raw surface with its data size.
int ImageIM1Query(XFile *file, const char *name, int checks, ImageQuery *query)
{
    const uint8_t *d = ImageBytes(file);
    int size = ImageByteCount(file);
    // Header, separator and palette at least, so the separator read below lies inside the file.
    if (size < IMAGE_IM1_HEADER_SIZE + 1 + IMAGE_PALETTE_SIZE)
        return ImageIM1Regenerate(name, "file damaged");
    ImageIM1Header h;
    ImageIM1HeaderRead(d, &h);
    // With ForceImageUncompress set every cache file is rejected, without a log line.
    if (CVarGetIntValue(CVarFind("ForceImageUncompress")))
        return 0;
    if (h.version != IMAGE_IM1_VERSION)
        return ImageIM1Regenerate(name, "version changed");
    if (checks && h.minRunLength != IMAGE_IM1_MIN_RUN_LENGTH)
        return ImageIM1Regenerate(name, "minRunLength changed");
    if (checks && h.bytesPerPixel != ImageScreenBytes())
        return ImageIM1Regenerate(name, "bytesPerPixel changed");
    if (d[size - 769] != IMAGE_PALETTE_SEPARATOR) {
        LogPrintf(LOG_ERROR, "ImageIM1Query: palette separator missing from %s - file corrupt?!?\n",
                  name);
        return 0;
    }
    // A file that does not hold together is made again from its source.
    bool holds = ImageSizeFits(h.width, h.height) && (h.bytesPerPixel == 1 || h.bytesPerPixel == 2) &&
                 h.dataSize >= 0 &&
                 (int64_t)IMAGE_IM1_HEADER_SIZE + h.dataSize + 1 + IMAGE_PALETTE_SIZE == size;
    // Raw rows must total width x bytes per pixel x height, e.g. 20 x 2 x 10 = 400; RLE data must
    // parse into whole rows; any other format fails.
    if (holds && h.format == 1)
        holds = (int64_t)h.width * h.bytesPerPixel * h.height == h.dataSize;
    else if (holds && h.format == 0)
        holds = ImageRLEHoldsTogether(d + IMAGE_IM1_HEADER_SIZE, h.dataSize, h.width, h.height);
    else
        holds = false;
    if (!holds)
        return ImageIM1Regenerate(name, "file damaged");
    // The key flag byte sets VS_CHROMAKEY; format 1 leaves VS_RLE clear.
    uint32_t flags = (h.format == 0 ? (uint32_t)VS_RLE : 0u) | (h.chromakey ? (uint32_t)VS_CHROMAKEY : 0u);
    *query = {h.width, h.height, flags, h.dataSize};
    return 1;
}

// Copies a cache file that passed ImageIM1Query into the surface made from that query; its palette
// comes from the file's end, brightened like a PCX palette.
void ImageIM1Read(XFile *file, const char *name, Image *image)
{
    // Pixels from a cache are never written back: ImageCacheUpdate and ImageIM1Write both skip an
    // image with this flag.
    image->imRes.rFlags |= IMAGE_RES_NO_CACHE;
    const uint8_t *d = ImageBytes(file);
    int size = ImageByteCount(file);
    ImageIM1Header h;
    ImageIM1HeaderRead(d, &h);
    uint8_t palette[IMAGE_PALETTE_SIZE];
    memcpy(palette, d + size - IMAGE_PALETTE_SIZE, IMAGE_PALETTE_SIZE);
    ImagePaletteBrighten(palette, 248);
    VideoSurface *s = image->imSurface;
    // A palette already on the surface is kept; a 16-bit screen also gets the 16-bit table from
    // the file's palette.
    if (!s->vsPalette)
        memcpy(ImageSurfacePalette(s), palette, IMAGE_PALETTE_SIZE);
    if (ImageScreenBytes() == 2)
        ImagePalette16(s, palette);

    uint8_t *pixels = VideoLock(s);
    if (!pixels)
        ResContentFatal(SYSTEM_EXIT_FATAL, "ImageIM1Read: for %s, no video surface was allocated\n", name);
    image->Height = h.height;
    image->Width = h.width;
    const uint8_t *data = d + IMAGE_IM1_HEADER_SIZE;
    if (h.format == 0) {
        // RLE data is copied whole, so the surface must have been made with exactly the file's
        // data size.
        if (s->vsDataSize != h.dataSize)
            ResContentFatal(SYSTEM_EXIT_FATAL,
                            "ImageIM1Read: for %s, surface data size %d does not match internal file data "
                            "size %d\n",
                            name, s->vsDataSize, h.dataSize);
        memcpy(pixels, data, (size_t)h.dataSize);
    } else if (h.format == 1) {
        int rowBytes = h.width * h.bytesPerPixel;
        // Raw rows are copied one at a time, since the surface pitch may be wider than a file row.
        if (s->vsPitch < rowBytes)
            ResContentFatal(SYSTEM_EXIT_FATAL,
                            "ImageIM1Read: for %s, surface data row size %d < file row size %d\n", name,
                            s->vsPitch, rowBytes);
        for (int y = 0; y < h.height && y < s->vsHeight; y++)
            memcpy(pixels + (size_t)y * s->vsPitch, data + (size_t)y * rowBytes, (size_t)rowBytes);
    } else {
        ResContentFatal(SYSTEM_EXIT_FATAL, "ImageIM1Read: %s - Unknown IM1 format\n", name);
    }
    VideoUnlock(s);
}

// Once a cache file or directory list could not be written (a read-only game
// directory), the rest of the run goes on without writing either.
static int imageCacheOff;
// Caches neither read nor written: the source file is always decoded (the
// checking tool reads what the author made and writes nothing).
static int imageCacheUnused;

// Clearing use also stops writing; setting it again clears only imageCacheUnused, and writing
// resumes once ImageCacheUnInit copies that into imageCacheOff.
void ImageCacheUse(int use)
{
    imageCacheUnused = !use;
    if (!use)
        imageCacheOff = 1;
}

// Logs the failure with the status text and stops writing caches and lists for the rest of the
// run.
static void ImageCacheWriteFailed(const char *format, const char *path, int status)
{
    LogPrintf(LOG_WARNING, format, path, XFileStatusText(status));
    imageCacheOff = 1;
}

// A channel of a 16-bit pixel as a byte; a byte with its top bit set has the
// bits below the channel's width filled with ones.
static uint8_t ImageChannelByte(uint32_t pixel, uint32_t mask, int shift, int bits, int byte)
{
    // shift aligns the channel within 24 bits and byte selects 2 for red, 1 for green, 0 for blue.
    // For a 5-bit channel, 0xF8 gains its low three bits and becomes 0xFF, while 0x78 stays.
    uint32_t v = ((shift >= 0 ? (pixel & mask) << shift : (pixel & mask) >> -shift) >> (8 * byte)) & 0xFF;
    if (v & 0x80)
        v |= (1u << (8 - bits)) - 1;
    return (uint8_t)v;
}

// Writes header, RLE data or raw rows without pitch padding, separator and palette. Returns 0
// without writing for a picture read from a cache, an uncompressed picture on a 16-bit screen,
// writing turned off, or a file that will not open.
int ImageIM1Write(const char *path, Image *image)
{
    if (image->imRes.rFlags & IMAGE_RES_NO_CACHE) {
        LogPrintf(LOG_ERROR, "ImageIM1Write: Trying to write image data that derived from an IM1 file\n");
        return 0;
    }
    VideoSurface *s = image->imSurface;
    const int screenBytes = ImageScreenBytes();
    if (screenBytes == 2 && !(s->vsFlags & VS_RLE))
        return 0;   // uncompressed 16-bit pictures are not cached
    if (imageCacheOff)
        return 0;
    LogPrintf(LOG_BOOT, "ImageIM1Write: Writing %s\n", path);
    XFile *file = nullptr;
    int status = XFileOpen(&file, path, XFILE_FLAG_WRITE);
    if (status != XFILE_STATUS_OK) {
        ImageCacheWriteFailed("ImageIM1Write: %s - XFile error %s\n", path, status);
        return 0;
    }
    uint8_t *pixels = VideoLock(s);
    const bool rle = (s->vsFlags & VS_RLE) != 0;
    const int rowBytes = s->vsWidth * s->vsBytesPerPixel;
    // Raw data drops the row padding: width 30 at 2 bytes per pixel gives 60 bytes per row
    // whatever the pitch.
    const int dataSize = rle ? s->vsDataSize : rowBytes * s->vsHeight;
    std::vector<uint8_t> out(IMAGE_IM1_HEADER_SIZE);
    auto put16 = [&](int at, int v) { out[at] = (uint8_t)v, out[at + 1] = (uint8_t)(v >> 8); };
    put16(0, IMAGE_IM1_VERSION);
    put16(2, rle ? 0 : 1);
    put16(4, s->vsWidth);
    put16(6, s->vsHeight);
    // The 32-bit size goes out as two 16-bit halves, low first, as ImageLE32 reads it back.
    put16(8, dataSize);
    put16(10, dataSize >> 16);
    out[12] = (s->vsFlags & VS_CHROMAKEY) ? 1 : 0;
    out[13] = IMAGE_IM1_MIN_RUN_LENGTH;
    out[14] = (uint8_t)screenBytes;
    if (pixels && rle)
        out.insert(out.end(), pixels, pixels + dataSize);
    for (int y = 0; pixels && !rle && y < s->vsHeight; y++)
        out.insert(out.end(), pixels + (size_t)y * s->vsPitch, pixels + (size_t)y * s->vsPitch + rowBytes);
    // Sized to exactly header plus data size, so the layout matches the header even when no pixels
    // were locked.
    out.resize(IMAGE_IM1_HEADER_SIZE + (size_t)dataSize);
    out.push_back(IMAGE_PALETTE_SEPARATOR);
    uint8_t palette[IMAGE_PALETTE_SIZE] = {};
    // With no 8-bit palette, the 16-bit table is turned back into RGB bytes through the screen
    // format's masks and shifts.
    if (s->vsPalette) {
        memcpy(palette, s->vsPalette, IMAGE_PALETTE_SIZE);
    } else if (s->vsPalette16) {
        const VideoFormat &f = videoFormat;
        for (int i = 0; i < 256; i++) {
            uint32_t p = s->vsPalette16[i];
            palette[i * 3] = ImageChannelByte(p, f.vfRedMask, f.vfRedShift, f.vfRedBits, 2);
            palette[i * 3 + 1] = ImageChannelByte(p, f.vfGreenMask, f.vfGreenShift, f.vfGreenBits, 1);
            palette[i * 3 + 2] = ImageChannelByte(p, f.vfBlueMask, f.vfBlueShift, f.vfBlueBits, 0);
        }
    }
    out.insert(out.end(), palette, palette + IMAGE_PALETTE_SIZE);
    XFileWrite(file, out.data(), (int)out.size(), nullptr);
    XFileClose(&file);
    if (pixels)
        VideoUnlock(s);
    return 1;
}

// ---- directory lists ----

struct ImageDirEntry {
    // A source file's name, time and size, as in one line of the list.
    char deName[128];
    int deTime;
    int deSize;
};

// Entries of the one list loaded at a time, kept in name order; imageDirListPath names that list.
static BAlloc imageDirPool;
static int imageDirPoolReady;
static char imageDirListPath[XFILE_PATH_SIZE];

// A new entry from its name key with time and size 0; names are cut to 127 characters.
static void ImageDirEntryInit(void *record, const void *key)
{
    memset(record, 0, sizeof(ImageDirEntry));
    snprintf(((ImageDirEntry *)record)->deName, sizeof(((ImageDirEntry *)record)->deName), "%s",
             (const char *)key);
}

static int ImageDirEntryInsertCompare(const void *a, const void *b)
{
    return strcmp(((const ImageDirEntry *)a)->deName, ((const ImageDirEntry *)b)->deName);
}

static int ImageDirEntryFindCompare(const void *key, const void *b)
{
    return strcmp((const char *)key, ((const ImageDirEntry *)b)->deName);
}

// Sets time and size on the entry BAllocDataAlloc returns for the name; nothing when it returns
// none.
static void ImageDirEntrySet(const char *name, int time, int size)
{
    ImageDirEntry *e = (ImageDirEntry *)BAllocDataAlloc(&imageDirPool, name);
    if (e) {
        e->deTime = time;
        e->deSize = size;
    }
}

// Loads the list of entries from a directory list file, skipping blank lines.
static void ImageDirListLoad(const char *path)
{
    // A list that will not open adds nothing, so the pool holds only the entries set in this run.
    XFile *file = nullptr;
    if (XFileOpen(&file, path, XFILE_FLAG_READ) != XFILE_STATUS_OK)
        return;
    char line[1025];
    while (XFileGets(file, line, sizeof(line)) > 0) {
        const char *name;
        int time, size;
        // Lines XDirParseDirListLine rejects, blank ones among them, add no entry.
        if (XDirParseDirListLine(line, &name, &time, &size))
            ImageDirEntrySet(name, time, size);
    }
    XFileClose(&file);
}

// After a picture is finished, writes its cache file beside the source, then records the source's
// time and size in that directory's "dirlist.txt" and rewrites the whole list. A picture from
// another directory first swaps the loaded list for that directory's.
void ImageCacheUpdate(Image *image, const char *name)
{
    if (image->imRes.rFlags & IMAGE_RES_NO_CACHE)
        return;
    char path[XFILE_PATH_SIZE];
    if (XFileFindPath(name, path, sizeof(path)) != XFILE_STATUS_OK) {
        LogPrintf(LOG_ERROR, "ImageLoadedProc: XFileFindPath said that '%s' doesnt exist!\n", name);
        return;
    }
    // Set up on first use and again after ImageCacheUnInit frees it.
    if (!imageDirPoolReady) {
        BAllocInit(&imageDirPool, "im1BAlloc", sizeof(ImageDirEntry), 8192, INDEX_FLAG_RETURN_EQUAL,
                   ImageDirEntryInit, ImageDirEntryInsertCompare, ImageDirEntryFindCompare);
        imageDirPoolReady = 1;
    }
    char cachePath[XFILE_PATH_SIZE];
    // No list update when the cache path does not fit or no cache file was written.
    if (!ImageCachePath(path, cachePath, sizeof(cachePath)) || !ImageIM1Write(cachePath, image))
        return;

    // "dirlist.txt" in the directory of the source (the start directory for
    // a bare name).
    char listPath[XFILE_PATH_SIZE];
    if (!PathGetDir(path, listPath, sizeof(listPath)))
        return;
    // A bare name has no directory part, so the list is "dirlist.txt" of the start directory.
    if (!listPath[0])
        snprintf(listPath, sizeof(listPath), "dirlist.txt");
    else if (!PathAppend(listPath, sizeof(listPath), "dirlist.txt"))
        return;
    // The same list as last time keeps its entries in memory; another list empties the pool and
    // loads that file.
    if (strcmp(listPath, imageDirListPath) != 0) {
        snprintf(imageDirListPath, sizeof(imageDirListPath), "%s", listPath);
        BAllocDataFreeAll(&imageDirPool);
        LogPrintf(LOG_DEBUG, "ImageLoadedProc: Updating %s\n", listPath);
        ImageDirListLoad(listPath);
    }
    XFile *source = nullptr;
    if (XFileOpen(&source, path, XFILE_FLAG_READ | XFILE_FLAG_QUERY) == XFILE_STATUS_OK) {
        // Entries are keyed by the name without its directory: "pics/sky.pcx" is recorded as
        // "sky.pcx".
        const char *base = path;
        for (const char *c = path; *c; c++)
            if (*c == '/' || *c == '\\' || *c == ':')
                base = c + 1;
        ImageDirEntrySet(base, source->xfTime, source->xfSize);
        XFileClose(&source);
    }
    XFile *list = nullptr;
    // The whole pool is written back, one "name|time|size" line per entry in index order.
    int status = XFileOpen(&list, listPath, XFILE_FLAG_WRITE);
    if (status != XFILE_STATUS_OK) {
        ImageCacheWriteFailed("ImageLoadedProc: Writing ghost dir %s - XFile error %s\n", path, status);
        return;
    }
    for (int i = 0; i < imageDirPool.dataIndex.count; i++) {
        const ImageDirEntry *e = (const ImageDirEntry *)imageDirPool.dataIndex.items[i];
        XFilePrintf(list, "%s|%d|%d\n", e->deName, e->deTime, e->deSize);
    }
    XFileClose(&list);
}

// Frees the pool and forgets the loaded list; writing comes back on unless caches are unused.
void ImageCacheUnInit()
{
    if (imageDirPoolReady)
        BAllocFree(&imageDirPool);
    imageDirPoolReady = 0;
    imageDirListPath[0] = 0;
    imageCacheOff = imageCacheUnused;
}

// ---- reading a picture ----

static void ImageReadFailed(const char *format, const char *path, int status)
{
    // Ends the program naming the file and the status text.
    ResContentFatal(SYSTEM_EXIT_FATAL, format, path, XFileStatusText(status));
}

// Opens the source and, unless the name is itself a cache file or caches are unused, prefers a
// cache at least as new as the source that passes ImageIM1Query. Otherwise the extension picks the
// reader. The first read sizes the surface from the query; later reads write into the same
// surface.
void ImageRead(Image *image, const char *name)
{
    ResContentEnter(name, nullptr);
    XFile *source = nullptr;
    int sourceStatus = XFileOpen(&source, name, XFILE_FLAG_READ);
    char path[XFILE_PATH_SIZE];
    // When the full path is not found the name stands as the path, so the cache path is built from
    // the name.
    if (sourceStatus != XFILE_STATUS_OK || XFileFindPath(name, path, sizeof(path)) != XFILE_STATUS_OK)
        snprintf(path, sizeof(path), "%s", name);

    enum { KIND_NONE, KIND_IM1, KIND_BMP, KIND_JPG, KIND_PCX } kind = KIND_NONE;
    XFile *file = nullptr;
    ImageQuery query = {};
    // Names ending in "im1" or "im2" are cache files read directly, never looked up in a cache of
    // their own.
    const bool cacheName = StrEndsWithI(name, "im1") || StrEndsWithI(name, "im2");
    char cachePath[XFILE_PATH_SIZE];
    const char *readName = name;   // the file the pixels come from
    if (!cacheName && !imageCacheUnused) {
        ImageCachePath(path, cachePath, sizeof(cachePath));
        XFile *cache = nullptr;
        int cacheStatus = XFileOpen(&cache, cachePath, XFILE_FLAG_READ);
        if (cacheStatus == XFILE_STATUS_OK) {
            // A cache older than its source is passed over; with no source, any readable cache is
            // used.
            if (!source || cache->xfTime >= source->xfTime) {
                if (!cache->xfImage && (cacheStatus = XFileLoadImage(&cache)) != XFILE_STATUS_OK)
                    ImageReadFailed("ImageRead: %s - XFile error %s\n", cachePath, cacheStatus);
                if (ImageIM1Query(cache, cachePath, 1, &query)) {
                    file = cache;
                    readName = cachePath;
                    kind = KIND_IM1;
                    if (source)
                        XFileClose(&source);
                }
            }
            // A stale or rejected cache is closed and the source is read instead.
            if (kind != KIND_IM1)
                XFileClose(&cache);
        } else if (!source) {
            // Neither file opened: fatal, naming the cache path with the source's status.
            ImageReadFailed("ImageRead: %s - XFile error %s\n", cachePath, sourceStatus);
        }
    }
    if (kind == KIND_NONE) {
        if (!source)
            ImageReadFailed("ImageRead: %s - XFile error %s\n", name, sourceStatus);
        int status = source->xfImage ? XFILE_STATUS_OK : XFileLoadImage(&source);
        if (status != XFILE_STATUS_OK)
            ImageReadFailed("ImageRead: needsReadImage %s - XFile error %s\n", name, status);
        file = source;
        // Extensions match without regard to case; a failed query leaves the kind NONE, which is
        // fatal below.
        if (StrEndsWithI(name, ".bmp") && ImageBMPQuery(file, name, &query))
            kind = KIND_BMP;
        else if (StrEndsWithI(name, ".jpg") && ImageJPGQuery(file, name, &query))
            kind = KIND_JPG;
        else if (StrEndsWithI(name, ".pcx") && ImagePCXQuery(file, name, &query))
            kind = KIND_PCX;
        else if (cacheName && ImageIM1Query(file, name, 1, &query))
            kind = KIND_IM1;
    }
    if (kind == KIND_NONE)
        ResContentFatal(SYSTEM_EXIT_FATAL, "ImageRead: %s - unsupported image format\n", name);
    // A surface from an earlier read keeps its size and the image keeps its Width and Height.
    if (!image->imSurface) {
        image->imSurface =
            VideoCreate(name, nullptr, query.iqWidth, query.iqHeight, query.iqFlags, query.iqDataSize);
        image->Width = query.iqWidth;
        image->Height = query.iqHeight;
    }
    // Messages from the reader name the file the pixels come from: the cache path when one is
    // used.
    ResContentEnter(readName, nullptr);
    switch (kind) {
    case KIND_IM1: ImageIM1Read(file, name, image); break;
    case KIND_BMP: ImageBMPRead(file, name, image->imSurface); break;
    case KIND_JPG: ImageJPGRead(file, name, image); break;
    // PCX is the only kind left to reach here.
    default: ImagePCXRead(file, name, image->imSurface); break;
    }
    // Two leaves, one for each enter: the name at the start and the file read.
    ResContentLeave();
    ResContentLeave();
    XFileClose(&file);
}
