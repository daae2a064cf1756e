// Image: the resource type of every picture. A picture file is read into a
// surface, finished once into the screen's format (remapped or dithered to
// the screen palette, then RLE-compressed or converted), and drawn whole or
// as a stretchable nine-part frame. The type answers whether a point of the
// picture is transparent and may carry a collision mask. ImageProxy shows a
// rectangle of another image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "res/res.h"

struct VideoSurface;

// Type values.
enum { IMAGE_TYPE_NORMAL = 0, IMAGE_TYPE_TILE9 = 1 };

// CollisionMaskType values.
enum { IMAGE_MASK_NONE = 0, IMAGE_MASK_FILE = 1, IMAGE_MASK_TRANSPARENCY = 2 };

// Creation flag: keep the picture uncompressed (the textfont loader loads
// its glyph sheets so).
enum { IMAGE_LOAD_UNCOMPRESSED = 0x02 };

// The record of an Image. The property names are the field names.
struct Image {
    Res imRes;
    VideoSurface *imSurface;     // made by the first read
    int OffsetX, OffsetY;        // added to the position of a whole picture
    int Height, Width;           // set by the read
    int Type;                    // IMAGE_TYPE_*
    int Uncompress;              // 1: converted to the screen format; 0: RLE-compressed
    int PreservePalette;         // 1: 8-bit screens use the picture's indexes as they are
    int X1, Y1, X2, Y2;          // nine-part frame: the middle column is X1 .. X2 - 1
    int SkipMiddle;              // nine-part frame: the centre cells stay undrawn
    int CollisionMaskType;       // IMAGE_MASK_*
    char *CollisionMaskFilename; // picture of the mask for IMAGE_MASK_FILE
    VideoSurface *imMaskSurface; // the collision mask, one bit per pixel
};

// The record of an ImageProxy: an image without pixels of its own, whose
// OffsetX, OffsetY, Width and Height select a rectangle of image ImageID.
struct ImageProxy {
    Image ipImage;
    ResID ImageID;
};

// The type indexes, creating the types (with their file extensions) on first use.
int ImageType();
int ImageProxyType();

// The type procedures.
Res *ImageAllocProc(const char *name, ResID id, int flags);
void ImageLoadedProc(Res *r, int flags);
void ImageDraw(Res *r, int x, int y, int width, int height);
void ImageFreeProc(Res *r);
Res *ImageProxyAllocProc(const char *name, ResID id, int flags);
void ImageProxyDraw(Res *r, int x, int y, int width, int height);

// A piece of src blitted (clipped) at a position computed in 64 bits: one
// beyond the range of the screen's coordinates shows nothing.
void ImageBlitAt(VideoSurface *src, int sx, int sy, int w, int h, VideoSurface *dst, int64_t dx, int64_t dy);

// The nine-part frame at (x, y) in width x height on the surface.
void ImageDrawTile9(Image *image, VideoSurface *dst, int x, int y, int width, int height);
// The drawable size nearest to a request: the natural size of a whole
// picture, the widest (tallest) frame not above the request with at least
// one middle cell. Nothing without an image.
void ImageSnapWidth(Image *image, int requested, int *width);
void ImageSnapHeight(Image *image, int requested, int *height);
int ImageSnapWidthTile9(Image *image, int requested);
int ImageSnapHeightTile9(Image *image, int requested);

// The stored value of the pixel at (x, y): a palette index for 8-bit,
// paletted and RLE surfaces, the 16-bit pixel otherwise. 0 when the point is
// outside the surface or cannot be read.
int ImagePixelValue(VideoSurface *s, int x, int y, uint32_t *value);

// 1 when the point shows no pixel of the image drawn in width x height (the
// size matters for frames only): the transparent key, or outside.
int ImageIsTransparent(Image *image, int x, int y, int width, int height);
int ImageTile9IsTransparent(Image *image, int x, int y, int width, int height);

// Remaps an 8-bit picture with a palette of its own to the screen palette:
// through the nearest colours, or with a 2 x 2 dither. Nothing on a 16-bit
// screen or without a screen palette.
void ImageToPrimaryIndex(Image *image, VideoSurface *s);
void ImageDitherToPrimary(Image *image, VideoSurface *s);

// The 2 x 2 dither cell of screen palette indexes for a colour, the nearest
// colour searches starting at screen index start; returns 1 when the
// colour's nearest index is the key index (all four are then that).
int ImageDitherCell(int red, int green, int blue, int start, uint8_t cell[4]);

// The picture files a name stands for by prefix: for "anim/walk.anm" the
// directory is "anim", the prefix "walk" (the file name up to its first
// '.'), and the files are those of the directory whose names begin with the
// prefix (ignoring case) and whose extension names an image type, in listing
// order. False when the directory has no listing.
bool ImageFilesByPrefix(const char *name, std::string *directory, std::string *prefix,
                        std::vector<std::string> *files);
// A file of such a directory as a resource name.
std::string ImagePathIn(const std::string &directory, const std::string &file);
