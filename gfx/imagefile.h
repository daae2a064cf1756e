// Picture files: the PCX, BMP and JPEG readers, and the engine's own cache
// files (".im1" for 16-bit screens, ".im2" for 8-bit ones) that hold a
// finished picture beside its source, with the "dirlist.txt" entry written
// for each. Every reader takes the file's memory image from XFile and stays
// within it.
#pragma once
#include <cstdint>

struct VideoSurface;
struct XFile;

// Resource flag: the pixels came from a cache file or must never be cached.
enum { IMAGE_RES_NO_CACHE = 0x100 };

// What the readers fill of an image: its surface (made by the first read),
// its size, and its resource flag word.
struct ImageTarget {
    VideoSurface *itSurface;
    int itWidth, itHeight;
    uint32_t itResFlags;
};

// What a query found: the size, the flags to create the surface with, and
// (cache files) the size of the pixel data.
struct ImageQuery {
    int iqWidth, iqHeight;
    uint32_t iqFlags;
    int iqDataSize;
};

// Cache file layout.
enum {
    IMAGE_IM1_VERSION = 6,
    IMAGE_IM1_HEADER_SIZE = 15,
    IMAGE_IM1_MIN_RUN_LENGTH = 7,
    IMAGE_PALETTE_SEPARATOR = 12,
    IMAGE_PALETTE_SIZE = 768
};

// Reads the picture name into the image, from its cache file when that is
// current and fits the screen.
void ImageRead(ImageTarget *image, const char *name);

int ImagePCXQuery(XFile *file, const char *name, ImageQuery *query);
void ImagePCXRead(XFile *file, const char *name, ImageTarget *image);
int ImageBMPQuery(XFile *file, const char *name, ImageQuery *query);
void ImageBMPRead(XFile *file, const char *name, ImageTarget *image);
int ImageJPGQuery(XFile *file, const char *name, ImageQuery *query);
void ImageJPGRead(XFile *file, const char *name, ImageTarget *image);
// checks: also refuse a file made for another screen depth or run length.
int ImageIM1Query(XFile *file, const char *name, int checks, ImageQuery *query);
void ImageIM1Read(XFile *file, const char *name, ImageTarget *image);
// 1 when it wrote the cache file at path.
int ImageIM1Write(const char *path, ImageTarget *image);

// After a picture is finished: writes its cache file beside the source named
// name and records the source in that directory's "dirlist.txt".
void ImageCacheUpdate(ImageTarget *image, const char *name);
// Frees the directory-list table.
void ImageCacheUnInit();

// The 2 x 2 dither cell of screen palette indexes for a colour; returns 1
// when the colour's nearest index is the key index (all four are then that).
int ImageDitherCell(int red, int green, int blue, uint8_t cell[4]);
