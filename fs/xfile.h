// XFile: the engine's one way to files. Names are looked up along a stack of
// game directories (newest first), as plain files, alias files ("name.a"
// holding another name) or archive members; a read-only open loads the whole
// file into memory so readers can seek freely and count lines.
#pragma once
#include <cstdio>

enum {
    XFILE_FLAG_READ = 0x001,
    XFILE_FLAG_WRITE = 0x002,           // create or truncate
    XFILE_FLAG_APPEND = 0x400,
    XFILE_FLAG_NATIVE_ORDER = 0x004,    // data in machine byte order: never swap
    XFILE_FLAG_SWAP = 0x008,            // data in the other byte order: swap described fields
    XFILE_FLAG_INDENT = 0x010,          // indented text mode for writes
    XFILE_FLAG_RES_IMAGE = 0x020,       // memory image from the current resource data pool
    XFILE_FLAG_QUERY = 0x040,           // no memory image: path, size and time only
    XFILE_FLAG_NO_PATH = 0x100,         // the name as given, without the path stack
    XFILE_FLAG_NO_NAME_CHECK = 0x200,   // skip XFileCheckNameLength
    XFILE_FLAG_ARCHIVE = 0x800          // set by the module: the data came from an archive
};

// Status codes: 0 is success, errors have the top bit set.
constexpr int XFILE_STATUS_OK = 0;
constexpr int XFILE_STATUS_ERROR = (int)0x80000000u;
constexpr int XFILE_STATUS_FILENOTFOUND = (int)0x80000001u;
constexpr int XFILE_STATUS_NULLARG = (int)0x80000002u;
constexpr int XFILE_STATUS_IMPROPERMODE = (int)0x80000003u;
constexpr int XFILE_STATUS_BADSEEK = (int)0x80000004u;
constexpr int XFILE_STATUS_FILENOTOPEN = (int)0x80000005u;
constexpr int XFILE_STATUS_FILENOTIMAGE = (int)0x80000006u;
constexpr int XFILE_STATUS_CANTWRITEIMAGE = (int)0x80000007u;
constexpr int XFILE_STATUS_WRITEERROR = (int)0x80000008u;
constexpr int XFILE_STATUS_EOF = (int)0x80000009u;

enum {
    XFILE_PATH_SIZE = 128,        // a record's path, the start directory
    XFILE_ALIAS_SIZE = 1024,      // an alias file's text
    XFILE_NAME_MAX = 31,          // characters of the last path component
    XFILE_ALIAS_DEPTH_MAX = 16    // aliases naming aliases, before the name counts as not found
};

// Where a record's memory image came from, so XFileClose frees it correctly.
enum { XFILE_IMAGE_NONE = 0, XFILE_IMAGE_SCRATCH = 1, XFILE_IMAGE_RESOURCE = 2 };

struct XFile {
    char xfPath[XFILE_PATH_SIZE];   // the full path the file was found under
    int xfFlags;                    // the open flags, plus XFILE_FLAG_ARCHIVE
    FILE *xfStream;                 // null for memory images and archive members
    int xfIndent;                   // spaces before each line in indented text mode
    int xfAtLineStart;              // indented text mode: the next write begins a line
    char *xfImage;                  // memory image, or null
    int xfSize;                     // bytes of the file (of an image: the bytes read)
    int xfImageCapacity;            // bytes allocated for the image
    int xfPosition;                 // read position within the image
    int xfTime;                     // seconds since 1970; an archive member's packed date and time
    int xfImageSource;              // XFILE_IMAGE_*
};

// Byte-swap description: {offset, size} pairs ended by size 0. Size 2 swaps a
// 16-bit field, size 4 a 32-bit field, other sizes nothing.
struct XFileSwap {
    int xsOffset;
    int xsSize;
};

// Resource-pool images (XFILE_FLAG_RES_IMAGE): the resource manager sets this
// to its allocator for the current resource data pool. While it is unset,
// such images come from scratch buffers like any other and are freed on close.
extern void *(*xFileResourceImageAlloc)(int size);

void XFileInit();
void XFileUnInit();

// Appends a copy of the directory to the path stack and mounts the archives
// found in it. False (logged) for a name of 256 characters or more.
bool XFileAddPath(const char *directory);
// Removes the top entry and copies it into buffer (buffer may be null). False
// when the stack is empty or the entry did not fit (buffer then empty).
bool XFilePopPath(char *buffer, int length);
int XFilePathCount();
// Entry i of the path stack, 0 the bottom (the start directory itself).
const char *XFilePathEntry(int i);
const char *XFileStartDir();

// *out receives the record on success.
int XFileOpen(XFile **out, const char *name, int flags);
int XFileClose(XFile **file);
void XFileCloseAll();
int XFileLoadImage(XFile **file);
// The found path, relative to the start directory when it lies under it.
int XFileFindPath(const char *name, char *buffer, int length);

int XFileRead(XFile *file, void *buffer, int size, const XFileSwap *swap);
// One line: "\n", "\r", "\r\n" or "\n\r" end it and are stored as one "\n".
// Returns the characters stored; the buffer is empty at the end of the data.
int XFileGets(XFile *file, char *buffer, int length);
int XFileWrite(XFile *file, const void *data, int length, const XFileSwap *swap);
int XFilePrintf(XFile *file, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int XFileWriteQuoted(XFile *file, const char *text);
void XFileIndent(XFile *file, int delta);
// origin: SEEK_SET, SEEK_CUR, or SEEK_END where offset counts back from the end.
int XFileSeek(XFile *file, int offset, int origin);
int XFileTell(XFile *file);
int XFileEOF(XFile *file);
int XFileLineNumber(XFile *file);

// Fatal for a last component over 31 characters; logs a path that fills its
// buffer of bufferSize bytes.
void XFileCheckNameLength(const char *path, int bufferSize);
void XFileLogPathStack(int channel, const char *name);
const char *XFileStatusText(int status);

// For the `system` command: open records, and live records of the file pool.
void XFileCountOpen(int *openRecords, int *poolRecords);

// Game content is often made on file systems that ignore letter case: finds
// the existing path that equals the native path ignoring case, one component
// at a time (exact matches first; the directory listings it reads are kept
// until the directory changes). wantDir: the last component must be a
// directory, else a regular file. False when nothing matches or the result
// does not fit.
bool XFileResolveCase(const char *path, char *out, int length, bool wantDir);
