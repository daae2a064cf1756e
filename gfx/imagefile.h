// Picture files: the PCX, BMP and JPEG readers, and the engine's own cache
// files (".im1" for 16-bit screens, ".im2" for 8-bit ones) that hold a
// finished picture beside its source, with the "dirlist.txt" entry written
// for each. Every reader takes the file's memory image from XFile and stays
// within it.
#pragma once
#include <cstdint>

struct Image;
struct VideoSurface;
struct XFile;

// Resource flag of an image: its pixels came from a cache file, or must
// never be cached.
enum { IMAGE_RES_NO_CACHE = 0x100 };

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
// current and fits the screen. The first read makes the image's surface and
// sets its Width and Height.
void ImageRead(Image *image, const char *name);

// 1 when the picture name can be read: its file or its cache file exists.
int ImageFileExists(const char *name);

// The readers fill a surface the query accepted. ImagePCXRead also fills a
// collision mask surface (VS_BITMASK), cut to the mask's size.
int ImagePCXQuery(XFile *file, const char *name, ImageQuery *query);
void ImagePCXRead(XFile *file, const char *name, VideoSurface *s);
int ImageBMPQuery(XFile *file, const char *name, ImageQuery *query);
void ImageBMPRead(XFile *file, const char *name, VideoSurface *s);
int ImageJPGQuery(XFile *file, const char *name, ImageQuery *query);
void ImageJPGRead(XFile *file, const char *name, Image *image);
// checks: also refuse a file made for another screen depth or run length.
int ImageIM1Query(XFile *file, const char *name, int checks, ImageQuery *query);
void ImageIM1Read(XFile *file, const char *name, Image *image);
// 1 when it wrote the cache file at path.
int ImageIM1Write(const char *path, Image *image);

// After a picture is finished: writes its cache file beside the source named
// name and records the source in that directory's "dirlist.txt".
void ImageCacheUpdate(Image *image, const char *name);
// Frees the directory-list table; at shutdown.
void ImageCacheUnInit();
// 0: picture caches are neither read nor written from now on (the source
// file is always decoded); 1: back to normal.
void ImageCacheUse(int use);
