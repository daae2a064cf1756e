// Image resources: reading a picture when the resource is made, finishing it
// once its properties are known (remap or dither to the screen palette, then
// compress or convert), drawing it whole or as a nine-part frame, the
// transparency test, collision masks, the ImageProxy that shows a rectangle
// of another image, and the picture files a name stands for by prefix
// (animations and fonts).
#include "gfx/image.h"

#include <strings.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/cvar.h"
#include "core/log.h"
#include "core/system.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "gfx/imagefile.h"
#include "gfx/video.h"
#include "res/rescontent.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"

// Logs a message naming at most one text and ends the program. A fault of a
// picture's settings found when it is drawn names the picture.
[[noreturn]] static void ImageFatal(const char *message, const char *text = "", const Image *image = nullptr)
{
    if (image)
        ResContentEnter(ResNameOf(&image->imRes), nullptr);
    ResContentFatal(SYSTEM_EXIT_FATAL, message, text);
}

// ---- properties ----

static const ResPropConst imageTypeConsts[] = {
    {"TILE9", IMAGE_TYPE_TILE9}, {"NORMAL", IMAGE_TYPE_NORMAL}, {"SINGLE", IMAGE_TYPE_NORMAL}, {nullptr, 0}};
static const ResPropConst imageMaskConsts[] = {{"NONE", IMAGE_MASK_NONE},
                                              {"FILE", IMAGE_MASK_FILE},
                                              {"TRANSPARENCY", IMAGE_MASK_TRANSPARENCY},
                                              {nullptr, 0}};

// A frame is never compressed: reading the type TILE9 keeps the picture
// uncompressed (a later "Uncompress = 0" turns compression back on).
static int ImageReadType(Res *r, const char *name, XFile *file, int flags)
{
    ResPropReadInt(r, name, file, flags);
    Image *image = (Image *)r;
    if (image->Type == IMAGE_TYPE_TILE9)
        image->Uncompress = 1;
    return 1;
}

// The properties computed from the surface; no value without one, except
// Chromakey, which is then 0.
static int ImageGetSurfaceProp(Res *r, const char *name, void *out, int arg)
{
    const VideoSurface *s = ((Image *)r)->imSurface;
    int *value = (int *)out;
    if (!strcmp(name, "Chromakey")) {
        *value = s && (s->vsFlags & VS_CHROMAKEY) ? 1 : 0;
        return 1;
    }
    if (!s)
        return 0;
    if (!strcmp(name, "DataSize"))
        *value = s->vsDataSize;
    else if (!strcmp(name, "VideoFlag"))
        *value = (int)s->vsFlags;
    else if (!strcmp(name, "InVideoMemory"))
        *value = s->vsInVideoMemory;
    else if (!strcmp(name, "Palette16"))
        *value = s->vsPalette16 ? 1 : 0;
    else
        *value = (int)(s->vsFlags & VS_NATIVE);
    return 1;
}

#define IMAGE_INT(field, flags)                                                                      \
    {.pdName = #field, .pdOffset = offsetof(Image, field), .pdSize = 4, .pdType = RESPROP_TYPE_INT, \
     .pdFlags = (flags)}
#define IMAGE_BOOL(field)                                                                             \
    {.pdName = #field, .pdOffset = offsetof(Image, field), .pdSize = 4, .pdType = RESPROP_TYPE_BOOL, \
     .pdFlags = RESPROP_FLAG_STREAM}
#define IMAGE_COMPUTED(name)                                                                          \
    {.pdName = name, .pdGetProc = ImageGetSurfaceProp, .pdType = RESPROP_TYPE_INT,                   \
     .pdFlags = RESPROP_FLAG_DERIVED}

static ResPropDesc imageProps[] = {
    {.pdName = "Type", .pdOffset = offsetof(Image, Type), .pdSize = 4, .pdReadProc = ImageReadType,
     .pdType = RESPROP_TYPE_INT, .pdConsts = imageTypeConsts, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "CollisionMaskType", .pdOffset = offsetof(Image, CollisionMaskType), .pdSize = 4,
     .pdType = RESPROP_TYPE_INT, .pdConsts = imageMaskConsts, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "CollisionMaskFilename", .pdOffset = offsetof(Image, CollisionMaskFilename),
     .pdSize = sizeof(char *), .pdType = RESPROP_TYPE_STR, .pdFlags = RESPROP_FLAG_STREAM},
    IMAGE_INT(Width, RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT),
    IMAGE_INT(Height, RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT),
    IMAGE_INT(X1, RESPROP_FLAG_STREAM),
    IMAGE_INT(Y1, RESPROP_FLAG_STREAM),
    IMAGE_INT(X2, RESPROP_FLAG_STREAM),
    IMAGE_INT(Y2, RESPROP_FLAG_STREAM),
    IMAGE_INT(OffsetX, RESPROP_FLAG_STREAM),
    IMAGE_INT(OffsetY, RESPROP_FLAG_STREAM),
    IMAGE_BOOL(PreservePalette),
    IMAGE_BOOL(Uncompress),
    IMAGE_BOOL(SkipMiddle),
    IMAGE_COMPUTED("DataSize"),
    IMAGE_COMPUTED("VideoFlag"),
    IMAGE_COMPUTED("InVideoMemory"),
    IMAGE_COMPUTED("Palette16"),
    IMAGE_COMPUTED("Native"),
    IMAGE_COMPUTED("Chromakey"),
    {},
};

static ResPropDesc imageProxyProps[] = {
    {.pdName = "ImageID", .pdOffset = offsetof(ImageProxy, ImageID), .pdSize = 4, .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1, .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

int ImageType()
{
    static const char *const extensions[] = {"bmp", "pcx", "jpg", nullptr};
    return ResTypeFindOrCreate("Image", 0, imageProps, ImageAllocProc, ImageFreeProc, ResCommonInit,
                               ImageLoadedProc, ImageDraw, -1, extensions);
}

int ImageProxyType()
{
    return ResTypeFindOrCreate("ImageProxy", RESTYPE_VIRTUAL, imageProxyProps, ImageProxyAllocProc, ImageFreeProc,
                               ResCommonInit, nullptr, ImageProxyDraw, ImageType(), nullptr);
}

// ---- the type procedures ----

void ImageBlitAt(VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst, int64_t dx,
                        int64_t dy)
{
    if (dx < INT_MIN || dx > INT_MAX || dy < INT_MIN || dy > INT_MAX)
        return;
    VideoBlitClipped(src, sx, sy, w, h, dst, (int)dx, (int)dy);
}

Res *ImageAllocProc(const char *name, ResID id, int flags)
{
    if (!name || !name[0])
        ImageFatal("ImageAllocProc: Images must have a name!\n");
    // A quiet load of a picture that is not there yields nothing.
    if ((flags & RES_LOAD_QUIET) && !ImageFileExists(name))
        return nullptr;
    Image *image = (Image *)ResRecordAlloc((int)sizeof(Image));
    ImageRead(image, name);
    return &image->imRes;
}

// The collision mask: clear, or set where the mask picture shows a pixel.
static void ImageMaskCreate(Image *image)
{
    const char *name = ResNameOf(&image->imRes);
    int length = (int)strlen(name) + (int)sizeof(".CollisionMask");
    char *maskName = (char *)VideoResAlloc(length, 1);
    snprintf(maskName, (size_t)length, "%s.CollisionMask", name);
    image->imMaskSurface = VideoCreate(maskName, nullptr, image->Width, image->Height, VS_BITMASK, 0);
    if (image->CollisionMaskType != IMAGE_MASK_FILE)
        return;
    const char *fileName = image->CollisionMaskFilename ? image->CollisionMaskFilename : "";
    XFile *file = nullptr;
    if (XFileOpen(&file, fileName, XFILE_FLAG_READ) != XFILE_STATUS_OK ||
        (!file->xfImage && XFileLoadImage(&file) != XFILE_STATUS_OK))
        ImageFatal("ImageLoaded: The mask file '%s' does not appear to exist... goodbye cruel world.\n",
                   fileName);
    ImageQuery query;
    if (!ImagePCXQuery(file, fileName, &query))
        ImageFatal("ImageRead: %s - unsupported image format\n", fileName);
    ResContentEnter(fileName, nullptr);
    ImagePCXRead(file, fileName, image->imMaskSurface);
    ResContentLeave();
    XFileClose(&file);
}

void ImageLoadedProc(Res *r, int flags)
{
    Image *image = (Image *)r;
    if ((flags & IMAGE_LOAD_UNCOMPRESSED) || CVarGetIntValue(CVarFind("ForceImageUncompress")))
        image->Uncompress = 1;
    VideoSurface *s = image->imSurface;
    if (s && (s->vsFlags & VS_TEMPORARY)) {
        if (!image->PreservePalette)
            ImageDitherToPrimary(image, s);
        if (!image->Uncompress)
            VideoRLECompress(s);
        else if (VideoGetPrimary()->vsBytesPerPixel == 1)
            VideoPalettedToIndexed(s);
        else
            VideoPalettedTo16Bit(s);
    } else if (s && !image->PreservePalette) {
        ImageToPrimaryIndex(image, s);   // finished already: a cache file
    }
    if (image->CollisionMaskType != IMAGE_MASK_NONE && image->Type != IMAGE_TYPE_NORMAL)
        ImageFatal("ImageLoaded: Collision masks can only be used with IMAGE_SINGLE for now.\n");
    if (!image->imMaskSurface && image->CollisionMaskType != IMAGE_MASK_NONE)
        ImageMaskCreate(image);
    if (!(r->rFlags & IMAGE_RES_NO_CACHE))
        ImageCacheUpdate(image, r->rName);
    if (s)
        s->vsName = r->rName;
}

void ImageDraw(Res *r, int x, int y, int width, int height)
{
    if (!VideoHasPrimary())
        return;
    Image *image = (Image *)r;
    VideoSurface *primary = VideoGetPrimary();
    if (image->Type == IMAGE_TYPE_TILE9)
        ImageDrawTile9(image, primary, x, y, width, height);
    else if (image->Type == IMAGE_TYPE_NORMAL)
        ImageBlitAt(image->imSurface, 0, 0, image->Width, image->Height, primary, (int64_t)x + image->OffsetX,
                    (int64_t)y + image->OffsetY);
}

void ImageFreeProc(Res *r)
{
    Image *image = (Image *)r;
    VideoFree(image->imSurface);
    image->imSurface = nullptr;
    VideoFree(image->imMaskSurface);
    image->imMaskSurface = nullptr;
}

// ---- proxies ----

Res *ImageProxyAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(ImageProxy));
}

void ImageProxyDraw(Res *r, int x, int y, int width, int height)
{
    ImageProxy *proxy = (ImageProxy *)r;
    Res *target = ResByID(proxy->ImageID);
    // Only an image has pixels to show.
    if (!target || !ResTypeIsA(target->rTypeID, ImageType()) || !VideoHasPrimary())
        return;
    const Image &own = proxy->ipImage;
    VideoBlitClipped(((Image *)target)->imSurface, own.OffsetX, own.OffsetY, own.Width, own.Height,
                     VideoGetPrimary(), x, y);
}

// ---- nine-part frames ----

// Floor division for a positive divisor.
static int64_t ImageFloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The cells of a middle band that can meet the clip span [lo, hi]: cell i
// covers start + i * size .. start + (i + 1) * size - 1, for i in [0, count).
static void ImageVisibleCells(int64_t start, int size, int64_t count, int lo, int hi, int64_t *first,
                              int64_t *last)
{
    *first = ImageFloorDiv(lo - start, size);
    if (*first < 0)
        *first = 0;
    *last = ImageFloorDiv(hi - start, size);
    if (*last > count - 1)
        *last = count - 1;
}

// Repeat counts (truncating towards zero; 0 or negative: no middle cell).
static int64_t ImageRepeats(int cell, int requested, int natural)
{
    return ((int64_t)cell + requested - natural) / cell;
}

// One row band of a frame: left piece, middle cells (unless skipped), right piece.
static void ImageTile9Row(const Image *image, VideoSurface *dst, int sy, int h, int64_t dy, int64_t x,
                          int64_t nx, bool middle)
{
    VideoSurface *s = image->imSurface;
    const int cw = image->X2 - image->X1;
    ImageBlitAt(s, 0, sy, image->X1, h, dst, x, dy);
    if (middle) {
        int64_t first, last;
        ImageVisibleCells(x + image->X1, cw, nx, dst->vsClipX1, dst->vsClipX2, &first, &last);
        for (int64_t i = first; i <= last; i++)
            ImageBlitAt(s, image->X1, sy, cw, h, dst, x + image->X1 + i * cw, dy);
    }
    ImageBlitAt(s, image->X2, sy, image->Width - image->X2, h, dst, x + image->X1 + nx * cw, dy);
}

void ImageDrawTile9(Image *image, VideoSurface *dst, int x, int y, int width, int height)
{
    const int cw = image->X2 - image->X1, ch = image->Y2 - image->Y1;
    if (cw <= 0 || ch <= 0)
        ImageFatal("ImageDrawTile9: Invalid control points!\n", "", image);
    const int64_t nx = ImageRepeats(cw, width, image->Width);
    const int64_t ny = ImageRepeats(ch, height, image->Height);
    ImageTile9Row(image, dst, 0, image->Y1, y, x, nx, true);
    int64_t first, last;
    ImageVisibleCells((int64_t)y + image->Y1, ch, ny, dst->vsClipY1, dst->vsClipY2, &first, &last);
    for (int64_t j = first; j <= last; j++)
        ImageTile9Row(image, dst, image->Y1, ch, (int64_t)y + image->Y1 + j * ch, x, nx, !image->SkipMiddle);
    ImageTile9Row(image, dst, image->Y2, image->Height - image->Y2, (int64_t)y + image->Y1 + ny * ch, x, nx,
                  true);
}

// The widest size not above the request with at least one middle cell.
static int ImageSnapTile9(const Image *image, int cell, int requested, int natural, const char *invalid)
{
    if (cell <= 0)
        ImageFatal(invalid, "", image);
    int64_t n = ImageRepeats(cell, requested, natural);
    int64_t size = (int64_t)natural - cell + (int64_t)cell * (n > 1 ? n : 1);
    return size > INT_MAX ? INT_MAX : size < INT_MIN ? INT_MIN : (int)size;
}

int ImageSnapWidthTile9(Image *image, int requested)
{
    return ImageSnapTile9(image, image->X2 - image->X1, requested, image->Width,
                          "ImageSnapWidthTile9: Invalid control points!\n");
}

int ImageSnapHeightTile9(Image *image, int requested)
{
    return ImageSnapTile9(image, image->Y2 - image->Y1, requested, image->Height,
                          "ImageSnapHeightTile9: Invalid control points!\n");
}

void ImageSnapWidth(Image *image, int requested, int *width)
{
    if (image)
        *width = image->Type == IMAGE_TYPE_TILE9 ? ImageSnapWidthTile9(image, requested) : image->Width;
}

void ImageSnapHeight(Image *image, int requested, int *height)
{
    if (image)
        *height = image->Type == IMAGE_TYPE_TILE9 ? ImageSnapHeightTile9(image, requested) : image->Height;
}

// ---- pixels and transparency ----

int ImagePixelValue(VideoSurface *s, int x, int y, uint32_t *value)
{
    if (!s || x < 0 || y < 0 || x >= s->vsWidth || y >= s->vsHeight || (s->vsFlags & VS_BITMASK))
        return 0;
    const uint8_t *pixels = VideoLock(s);
    if (!pixels)
        return 0;
    int found = 0;
    if (s->vsFlags & VS_RLE) {
        // Walk the packets to the pixel, never past the data.
        int64_t left = (int64_t)y * s->vsWidth + x;
        const uint8_t *p = pixels, *end = pixels + s->vsDataSize;
        while (p < end) {
            int n = *p & 0x7F, literal = *p & 0x80;
            if (n == 0 || end - p < 1 + (literal ? n : 1))
                break;
            if (left < n) {
                *value = literal ? p[1 + left] : p[1];
                found = 1;
                break;
            }
            left -= n;
            p += 1 + (literal ? n : 1);
        }
    } else {
        const uint8_t *row = pixels + (size_t)y * s->vsPitch;
        *value = s->vsBytesPerPixel == 2 ? ((const uint16_t *)row)[x] : row[x];
        found = 1;
    }
    VideoUnlock(s);
    return found;
}

// 1 when the surface shows no pixel at (x, y): outside, unreadable, or the
// key. A surface without the key flag (a JPEG picture, a palette without the
// key colour) is drawn whole, so none of its pixels is transparent.
static int ImageSurfaceTransparent(VideoSurface *s, int64_t x, int64_t y)
{
    if (!s || x < 0 || y < 0 || x >= s->vsWidth || y >= s->vsHeight)
        return 1;
    uint32_t value;
    if (!ImagePixelValue(s, (int)x, (int)y, &value))
        return 1;
    if (!(s->vsFlags & (VS_CHROMAKEY | VS_RLE)))
        return 0;
    // An index of a 16-bit screen's picture is compared as its screen pixel.
    if (s->vsBytesPerPixel == 1 && s->vsPalette16)
        value = s->vsPalette16[value];
    return value == videoKeyPixel;
}

int ImageTile9IsTransparent(Image *image, int x, int y, int width, int height)
{
    const int cw = image->X2 - image->X1, ch = image->Y2 - image->Y1;
    if (cw <= 0 || ch <= 0)
        ImageFatal("ImageTile9IsTransparent: Invalid control points!\n", "", image);
    const int64_t nx = ImageRepeats(cw, width, image->Width), ny = ImageRepeats(ch, height, image->Height);
    const int64_t mx = cw * nx, my = ch * ny;
    if (x >= image->Width - cw + mx || y >= image->Height - ch + my)
        return 0;
    if (image->SkipMiddle && x > image->X1 && x < image->X1 + mx && y > image->Y1 && y < image->Y1 + my)
        return 1;
    // Fold the point back onto the picture.
    int64_t px = x, py = y;
    if (px >= image->X1 + mx)
        px -= cw * (nx - 1);
    else if (px >= image->X1)
        px = image->X1 + (px - image->X1) % cw;
    if (py >= image->Y1 + my)
        py -= ch * (ny - 1);
    else if (py >= image->Y1)
        py = image->Y1 + (py - image->Y1) % ch;
    return ImageSurfaceTransparent(image->imSurface, px, py);
}

int ImageIsTransparent(Image *image, int x, int y, int width, int height)
{
    if (image->Type == IMAGE_TYPE_NORMAL)
        return ImageSurfaceTransparent(image->imSurface, x, y);
    if (image->Type == IMAGE_TYPE_TILE9)
        return ImageTile9IsTransparent(image, x, y, width, height);
    return 0;
}

// ---- remapping to the screen palette ----

// The screen palette when the picture is an 8-bit surface with a palette of
// its own on an 8-bit screen that has one; else null (nothing to remap).
static const uint8_t *ImageRemapPalette(const VideoSurface *s)
{
    if (!s || !VideoHasPrimary())
        return nullptr;
    const VideoSurface *primary = VideoGetPrimary();
    if (primary->vsBytesPerPixel != 1 || !primary->vsPalette || s->vsBytesPerPixel != 1 || !s->vsPalette ||
        (s->vsFlags & VS_BITMASK))
        return nullptr;
    return primary->vsPalette;
}

int ImageDitherCell(int red, int green, int blue, int start, uint8_t cell[4])
{
    const uint8_t *screen = VideoHasPrimary() ? VideoGetPrimary()->vsPalette : nullptr;
    const int c[3] = {red, green, blue};
    int q0 = VideoNearestPaletteIndexFrom(red, green, blue, start);
    if ((uint32_t)q0 == videoKeyPixel || !screen) {
        cell[0] = cell[1] = cell[2] = cell[3] = (uint8_t)q0;
        return (uint32_t)q0 == videoKeyPixel;
    }
    // Each further index makes up the error the ones before left: its target
    // is k x C minus the colours chosen so far.
    int q[4] = {q0, 0, 0, 0};
    int sum[3] = {screen[q0 * 3], screen[q0 * 3 + 1], screen[q0 * 3 + 2]};
    for (int k = 1; k < 4; k++) {
        int t[3];
        for (int ch = 0; ch < 3; ch++) {
            int v = (k + 1) * c[ch] - sum[ch];
            t[ch] = v < 0 ? 0 : v > 255 ? 255 : v;
        }
        q[k] = VideoNearestPaletteIndexFrom(t[0], t[1], t[2], start);
        for (int ch = 0; ch < 3; ch++)
            sum[ch] += screen[q[k] * 3 + ch];
    }
    // Equal indexes go on the diagonal.
    if (q[2] == q[0])
        std::swap(q[2], q[3]);
    if (q[1] == q[0])
        std::swap(q[1], q[3]);
    for (int k = 0; k < 4; k++)
        cell[k] = (uint8_t)q[k];
    return 0;
}

// Each raw pixel of index v in row r and column c becomes
// cells[v][(r & 1) * 2 + (c & 1)]; a new pixel that is the key index marks
// the picture keyed.
static void ImageApplyCells(VideoSurface *s, uint8_t *pixels, const uint8_t (*cells)[4])
{
    for (int y = 0; y < s->vsHeight; y++) {
        uint8_t *row = pixels + (size_t)y * s->vsPitch;
        for (int x = 0; x < s->vsWidth; x++) {
            row[x] = cells[row[x]][(y & 1) * 2 + (x & 1)];
            if (row[x] == videoKeyPixel)
                s->vsFlags |= VS_CHROMAKEY;
        }
    }
}

void ImageToPrimaryIndex(Image *image, VideoSurface *s)
{
    const uint8_t *screen = ImageRemapPalette(s);
    if (!screen)
        return;
    uint8_t map[256], cells[256][4];
    s->vsFlags &= ~(uint32_t)VS_CHROMAKEY;
    for (int i = 0; i < 256; i++) {
        map[i] = (uint8_t)VideoNearestPaletteIndexFrom(s->vsPalette[i * 3], s->vsPalette[i * 3 + 1],
                                                       s->vsPalette[i * 3 + 2], i);
        memset(cells[i], map[i], 4);
        if (map[i] == videoKeyPixel)
            s->vsFlags |= VS_CHROMAKEY;
    }
    uint8_t *pixels = VideoLock(s);
    if (pixels && (s->vsFlags & VS_RLE)) {
        // Every literal byte and run value, packet by packet over the picture.
        int64_t left = (int64_t)s->vsWidth * s->vsHeight;
        uint8_t *p = pixels, *end = pixels + s->vsDataSize;
        while (left > 0 && p < end) {
            int n = *p & 0x7F, literal = *p & 0x80, payload = literal ? n : 1;
            if (n == 0 || n > left || end - p < 1 + payload)
                break;
            for (int k = 1; k <= payload; k++)
                p[k] = map[p[k]];
            left -= n;
            p += 1 + payload;
        }
        if (left != 0 || p != end) {
            LogPrintf(LOG_ERROR,
                      "ImageToPrimaryIndex: Palette remapping for %s failed - RLE data corrupt (%d leftover "
                      "bytes)!\n",
                      ResNameOf(&image->imRes), (int)left);
            SystemExit(SYSTEM_EXIT_FATAL);
        }
    } else if (pixels) {
        ImageApplyCells(s, pixels, cells);
    }
    if (pixels)
        VideoUnlock(s);
    memcpy(s->vsPalette, screen, IMAGE_PALETTE_SIZE);
}

void ImageDitherToPrimary(Image *image, VideoSurface *s)
{
    const uint8_t *screen = ImageRemapPalette(s);
    if (!screen || (s->vsFlags & VS_RLE))
        return;
    uint8_t *pixels = VideoLock(s);
    if (!pixels)
        return;
    for (int i = 0; i < IMAGE_PALETTE_SIZE; i++)
        s->vsPalette[i] = s->vsPalette[i] >= 128 ? (uint8_t)(s->vsPalette[i] | 7) : (uint8_t)(s->vsPalette[i] & 0xF8);
    // The cells of the entries the picture uses.
    bool used[256] = {};
    for (int y = 0; y < s->vsHeight; y++)
        for (int x = 0; x < s->vsWidth; x++)
            used[pixels[(size_t)y * s->vsPitch + x]] = true;
    uint8_t cells[256][4] = {};
    for (int v = 0; v < 256; v++)
        if (used[v])
            ImageDitherCell(s->vsPalette[v * 3], s->vsPalette[v * 3 + 1], s->vsPalette[v * 3 + 2], v, cells[v]);
    s->vsFlags &= ~(uint32_t)VS_CHROMAKEY;
    ImageApplyCells(s, pixels, cells);
    VideoUnlock(s);
    memcpy(s->vsPalette, screen, IMAGE_PALETTE_SIZE);
}

// ---- pictures found by name prefix ----

bool ImageFilesByPrefix(const char *name, std::string *directory, std::string *prefix,
                        std::vector<std::string> *files)
{
    const char *file = name;
    for (const char *c = name; *c; c++)
        if (*c == '/' || *c == '\\' || *c == ':')
            file = c + 1;
    *directory = std::string(name, (size_t)(file > name ? file - name - 1 : 0));
    *prefix = std::string(file, strcspn(file, "."));
    if (!XDirOpen(directory->empty() ? "." : directory->c_str(), nullptr))
        return false;
    const int imageType = ImageType();
    for (int i = 0; const char *entry = XDirEntry(i, nullptr, nullptr, nullptr); i++)
        if (strncasecmp(entry, prefix->c_str(), prefix->size()) == 0 &&
            ResTypeIsA(ResTypeByFileName(entry), imageType))
            files->push_back(entry);
    XDirClose();
    return true;
}

std::string ImagePathIn(const std::string &directory, const std::string &file)
{
    return directory.empty() ? file : directory + "/" + file;
}
