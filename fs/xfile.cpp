// XFile: file access along the search path. A name is tried in every game
// directory of the path stack, newest first, as a plain file, then as an alias
// file "name.a" whose first line names the file to open instead, then as a
// member of a mounted archive. Read-only opens load the whole file into a
// memory image; writes always go to a plain file under the start directory.
// Paths keep '/' inside and are converted only at the file-system calls; a
// path too long for its buffer counts as not found, never as a shorter path.
#include "fs/xfile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "core/balloc.h"
#include "core/endian.h"
#include "core/index.h"
#include "core/log.h"
#include "core/path.h"
#include "core/scratch.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xzip.h"

void *(*xFileResourceImageAlloc)(int size);

enum {
    XFILE_LONG_PATH = 1024,   // working room: paths are checked against their real buffers afterwards
    XFILE_COMPONENT_SIZE = 256
};

static char xFileStartDir[XFILE_PATH_SIZE];
static Index xFilePathStack;    // 256-byte strings relative to the start directory, bottom first
static Index xFileOpenList;
static BAlloc xFileBAlloc;
static bool xFileReady;
static int xFileAliasDepth;     // aliases being followed right now

// The names of one directory by their lower-case form, for finding a name
// ignoring case without reading the directory each time. A listing stays valid
// while the directory's inode and modification time stay the same; one read
// within a second of the directory's last change is read again next time,
// since a change in that second need not move a coarse modification time.
struct XFileDirNames {
    dev_t dnDevice;
    ino_t dnInode;
    struct timespec dnTime;
    time_t dnReadAt;
    std::unordered_multimap<std::string, std::string> dnNames;
};
static std::unordered_map<std::string, XFileDirNames> xFileDirCache;

// ---- small helpers ----

// Copies text whole or not at all: false (and out empty) when it does not fit.
static bool XFileCopy(char *out, int length, const char *text)
{
    if (!out || length <= 0)
        return false;
    if (StrPrintf(out, length, "%s", text) < length)
        return true;
    out[0] = 0;
    return false;
}

// Length of the start directory when path lies under it, else -1.
static int XFileUnderStartDir(const char *path)
{
    size_t n = strlen(xFileStartDir);
    if (strncmp(path, xFileStartDir, n) != 0 || (path[n] != '/' && path[n] != 0))
        return -1;
    return (int)n;
}

// The path relative to the start directory (no leading '/') when it lies
// under it, else the path itself.
static const char *XFileRelative(const char *path)
{
    int n = XFileUnderStartDir(path);
    if (n < 0)
        return path;
    path += n;
    return *path == '/' ? path + 1 : path;
}

static bool XFileIsType(const char *path, bool wantDir)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    return wantDir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

static bool XFileWantsSwap(const XFile *file)
{
    return (file->xfFlags & XFILE_FLAG_SWAP) && !(file->xfFlags & XFILE_FLAG_NATIVE_ORDER);
}

static bool XFileIsWrite(int flags)
{
    return (flags & (XFILE_FLAG_WRITE | XFILE_FLAG_APPEND)) != 0;
}

// A read without write: served from memory images and archives.
static bool XFileIsPureRead(int flags)
{
    return (flags & XFILE_FLAG_READ) && !XFileIsWrite(flags);
}

static int XFileNotFound(int flags)
{
    return XFileIsWrite(flags) ? XFILE_STATUS_FILENOTOPEN : XFILE_STATUS_FILENOTFOUND;
}

// Swaps the described fields that lie inside the first length bytes of data.
static void XFileSwapFields(char *data, int length, const XFileSwap *swap)
{
    for (; swap && swap->xsSize; swap++) {
        if (swap->xsOffset < 0 || swap->xsOffset + swap->xsSize > length)
            continue;
        char *field = data + swap->xsOffset;
        if (swap->xsSize == 2) {
            uint16_t v;
            memcpy(&v, field, 2);
            v = EndianSwap16(v);
            memcpy(field, &v, 2);
        } else if (swap->xsSize == 4) {
            uint32_t v;
            memcpy(&v, field, 4);
            v = EndianSwap32(v);
            memcpy(field, &v, 4);
        }
    }
}

// ---- letter case ----

// cur + "/" + name; a relative cur that is empty gives the name alone.
static bool XFileComponentPath(char *out, int length, const char *cur, bool absolute, const char *name)
{
    if (!cur[0])
        return StrPrintf(out, length, "%s%s", absolute ? "/" : "", name) < length;
    return StrPrintf(out, length, "%s/%s", cur, name) < length;
}

static std::string XFileLower(const char *text)
{
    std::string lower(text);
    for (char &c : lower)
        c = (char)tolower((unsigned char)c);
    return lower;
}

// The names of a directory, read again when it may have changed.
static const XFileDirNames *XFileDirNamesGet(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    XFileDirNames &names = xFileDirCache[path];
    if (names.dnDevice == st.st_dev && names.dnInode == st.st_ino && names.dnTime.tv_sec == st.st_mtim.tv_sec &&
        names.dnTime.tv_nsec == st.st_mtim.tv_nsec && st.st_mtim.tv_sec < names.dnReadAt - 1)
        return &names;
    DIR *dir = opendir(path);
    if (!dir) {
        xFileDirCache.erase(path);
        return nullptr;
    }
    names.dnDevice = st.st_dev;
    names.dnInode = st.st_ino;
    names.dnTime = st.st_mtim;
    names.dnReadAt = time(nullptr);
    names.dnNames.clear();
    while (struct dirent *entry = readdir(dir))
        names.dnNames.emplace(XFileLower(entry->d_name), entry->d_name);
    closedir(dir);
    return &names;
}

// The entry of directory cur that equals name ignoring case and has the
// wanted type; of several, the lowest byte-wise.
static bool XFileMatchEntry(const char *cur, bool absolute, const char *name, bool wantDir, char *found,
                            int length)
{
    const XFileDirNames *names = XFileDirNamesGet(cur[0] ? cur : (absolute ? "/" : "."));
    if (!names)
        return false;
    bool any = false;
    char candidate[XFILE_LONG_PATH];
    auto range = names->dnNames.equal_range(XFileLower(name));
    for (auto it = range.first; it != range.second; ++it) {
        const char *entry = it->second.c_str();
        if ((any && strcmp(entry, found) >= 0) ||
            !XFileComponentPath(candidate, sizeof(candidate), cur, absolute, entry) ||
            !XFileIsType(candidate, wantDir))
            continue;
        any = XFileCopy(found, length, entry) || any;
    }
    return any;
}

// As XFileResolveCase; *dirMissing (when given) tells whether it failed
// because a directory on the way does not exist in any letter case, so that
// nothing else in that directory can exist either.
static bool XFileResolveCaseIn(const char *path, char *out, int length, bool wantDir, bool *dirMissing)
{
    if (dirMissing)
        *dirMissing = false;
    if (!path || !out || length <= 0)
        return false;

    // The start directory is known to exist as it is written.
    char cur[XFILE_LONG_PATH] = "";
    const char *rest = path;
    bool absolute = path[0] == '/';
    int n = xFileStartDir[0] ? XFileUnderStartDir(path) : -1;
    if (n > 0) {
        memcpy(cur, xFileStartDir, (size_t)n + 1);
        rest = path + n;
    }
    while (*rest) {
        while (*rest == '/')
            rest++;
        if (!*rest)
            break;
        size_t len = strcspn(rest, "/");
        const char *after = rest + len;
        while (*after == '/')
            after++;
        bool dir = *after ? true : wantDir;
        char component[XFILE_COMPONENT_SIZE];
        char next[XFILE_LONG_PATH];
        if (len >= sizeof(component))
            return false;
        memcpy(component, rest, len);
        component[len] = 0;
        if (!XFileComponentPath(next, sizeof(next), cur, absolute, component))
            return false;
        if (!XFileIsType(next, dir)) {
            char found[XFILE_COMPONENT_SIZE];
            if (!XFileMatchEntry(cur, absolute, component, dir, found, sizeof(found)) ||
                !XFileComponentPath(next, sizeof(next), cur, absolute, found)) {
                if (dirMissing)
                    *dirMissing = *after != 0;
                return false;
            }
        }
        memcpy(cur, next, sizeof(cur));
        rest = after;
    }
    return cur[0] && XFileCopy(out, length, cur);
}

bool XFileResolveCase(const char *path, char *out, int length, bool wantDir)
{
    return XFileResolveCaseIn(path, out, length, wantDir, nullptr);
}

// Where a file to be created goes: into its directory as found ignoring case.
// False when something other than a regular file is in the way.
static bool XFileCreatePath(const char *native, char *real, int length)
{
    struct stat st;
    if (stat(native, &st) == 0)
        return false;
    const char *slash = strrchr(native, '/');
    if (!slash || slash == native)
        return XFileCopy(real, length, native);
    char dir[XFILE_LONG_PATH];
    char found[XFILE_LONG_PATH];
    StrPrintf(dir, sizeof(dir), "%.*s", (int)(slash - native), native);
    if (XFileIsType(dir, true) || !XFileResolveCase(dir, found, sizeof(found), true))
        return XFileCopy(real, length, native);
    // A regular file there would have been found already.
    return StrPrintf(real, length, "%s%s", found, slash) < length && stat(real, &st) != 0;
}

// Opens a plain file as a stream. Only a regular file opens; a name not found
// with its exact letter case is resolved ignoring case, and a file to be
// created goes into the directory found that way. found receives the path
// opened, st its status; *dirMissing (when given) whether the file's
// directory does not exist.
static FILE *XFileStreamOpen(const char *path, const char *mode, bool create, char *found, int length,
                             struct stat *st, bool *dirMissing = nullptr)
{
    char native[XFILE_LONG_PATH];
    char real[XFILE_LONG_PATH];
    if (dirMissing)
        *dirMissing = false;
    if (!XFileCopy(native, sizeof(native), path))
        return nullptr;
    PathToNative(native);
    if (XFileIsType(native, false))
        memcpy(real, native, sizeof(real));
    else if (!XFileResolveCaseIn(native, real, sizeof(real), false, dirMissing) &&
             (!create || !XFileCreatePath(native, real, sizeof(real))))
        return nullptr;
    FILE *stream = fopen(real, mode);
    if (!stream)
        return nullptr;
    if (fstat(fileno(stream), st) != 0 || !S_ISREG(st->st_mode) || st->st_size > INT_MAX ||
        !XFileCopy(found, length, real)) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

// ---- the path stack ----

static void XFilePathPush(const char *directory)
{
    char *entry = Str256Alloc();
    Str256Copy(entry, directory);
    IndexAppend(&xFilePathStack, entry);
}

bool XFileAddPath(const char *directory)
{
    if (!directory || !xFileReady)
        return false;
    if (strlen(directory) >= STR256_SIZE) {
        LogPrintf(LOG_ERROR, "XFileAddPath: %s is too long for the path stack\n", directory);
        return false;
    }
    XFilePathPush(directory);
    XZipAddPath(directory);
    return true;
}

bool XFilePopPath(char *buffer, int length)
{
    if (buffer && length > 0)
        buffer[0] = 0;
    if (!xFileReady || xFilePathStack.count == 0)
        return false;
    int top = xFilePathStack.count - 1;
    char *entry = (char *)xFilePathStack.items[top];
    IndexDeleteElement(&xFilePathStack, top, false);
    bool fits = !buffer || XFileCopy(buffer, length, entry);
    Str256Free(entry);
    return fits;
}

int XFilePathCount()
{
    return xFileReady ? xFilePathStack.count : 0;
}

const char *XFilePathEntry(int i)
{
    if (i < 0 || i >= XFilePathCount())
        return nullptr;
    return (const char *)xFilePathStack.items[i];
}

const char *XFileStartDir()
{
    return xFileStartDir;
}

void XFileLogPathStack(int channel, const char *name)
{
    for (int i = XFilePathCount() - 1; i >= 0; i--)
        LogPrintf(channel, "XFileLogPathStack: searched = %s/%s\n", XFilePathEntry(i), name);
}

// ---- records ----

static XFile *XFileRecordAlloc()
{
    XFile *file = (XFile *)BAllocDataAlloc(&xFileBAlloc, nullptr);
    memset(file, 0, sizeof(*file));
    file->xfAtLineStart = 1;
    return file;
}

static bool XFileImageAlloc(XFile *file, int size, int flags)
{
    if ((flags & XFILE_FLAG_RES_IMAGE) && xFileResourceImageAlloc) {
        file->xfImage = (char *)xFileResourceImageAlloc(size);
        file->xfImageSource = file->xfImage ? XFILE_IMAGE_RESOURCE : XFILE_IMAGE_NONE;
    } else {
        file->xfImage = (char *)ScratchAlloc(size);
        file->xfImageSource = XFILE_IMAGE_SCRATCH;
    }
    file->xfImageCapacity = size;
    return file->xfImage || size == 0;
}

// Frees what the record holds and returns it to the pool (it must not be on
// the open list). A resource-pool image belongs to that pool.
static void XFileRecordFree(XFile *file)
{
    if (file->xfImageSource == XFILE_IMAGE_SCRATCH)
        ScratchFree(file->xfImage, file->xfImageCapacity);
    if (file->xfStream)
        fclose(file->xfStream);
    BAllocDataFree(&xFileBAlloc, file, -1);
}

// ---- opening ----

// "a" for append or "w" for write, then "+" when also reading, then "b";
// reading alone is "rb".
static void XFileStreamMode(int flags, char *mode)
{
    int n = 0;
    if (flags & XFILE_FLAG_APPEND)
        mode[n++] = 'a';
    else if (flags & XFILE_FLAG_WRITE)
        mode[n++] = 'w';
    if (flags & XFILE_FLAG_READ) {
        mode[n] = n ? '+' : 'r';
        n++;
    }
    mode[n++] = 'b';
    mode[n] = 0;
}

// One candidate: the name itself (entry null), or the start directory joined
// with the entry and the name, normalised. The name check sees the whole
// path; a path that does not fit a record counts as not found.
static bool XFileCandidatePath(char *path, const char *entry, const char *name, int flags)
{
    char full[XFILE_LONG_PATH];
    bool fits = entry ? XFileCopy(full, sizeof(full), xFileStartDir) &&
                            PathAppend(full, sizeof(full), entry) && PathAppend(full, sizeof(full), name)
                      : XFileCopy(full, sizeof(full), name);
    if (!fits)
        return false;
    PathNormalize(full);
    if (!(flags & XFILE_FLAG_NO_NAME_CHECK))
        XFileCheckNameLength(full, XFILE_PATH_SIZE);
    return XFileCopy(path, XFILE_PATH_SIZE, full);
}

// The plain file at path: a stream, or for a pure read its memory image.
// *dirMissing tells whether the file's directory does not exist.
static int XFileTryPlain(XFile *file, const char *path, const char *mode, int flags, bool *dirMissing)
{
    struct stat st;
    FILE *stream =
        XFileStreamOpen(path, mode, XFileIsWrite(flags), file->xfPath, sizeof(file->xfPath), &st, dirMissing);
    if (!stream)
        return XFILE_STATUS_FILENOTFOUND;
    file->xfSize = (int)st.st_size;
    file->xfTime = (int)st.st_mtime;
    if (!XFileIsPureRead(flags) || (flags & XFILE_FLAG_QUERY)) {
        file->xfStream = stream;
        return XFILE_STATUS_OK;
    }
    bool haveImage = XFileImageAlloc(file, file->xfSize, flags);
    if (haveImage)
        file->xfSize = (int)fread(file->xfImage, 1, (size_t)file->xfSize, stream);
    fclose(stream);
    return haveImage ? XFILE_STATUS_OK : XFILE_STATUS_ERROR;
}

// The archive member at path, which must lie under the start directory.
static int XFileTryArchive(XFile *file, const char *path, int flags)
{
    int n = XFileUnderStartDir(path);
    XZipMember *member = n < 0 ? nullptr : XZipFind(path + n);
    if (!member)
        return XFILE_STATUS_FILENOTFOUND;
    XFileCopy(file->xfPath, sizeof(file->xfPath), path);
    file->xfSize = XZipMemberSize(member);
    file->xfTime = XZipMemberTime(member);
    file->xfImageCapacity = file->xfSize;
    file->xfFlags |= XFILE_FLAG_ARCHIVE;
    if (flags & XFILE_FLAG_QUERY)
        return XFILE_STATUS_OK;
    if (!XFileImageAlloc(file, file->xfSize, flags))
        return XFILE_STATUS_ERROR;
    // A damaged member fails its read (logged by the archive module).
    if (XZipGetFile(member, file->xfImage, file->xfSize) < 0)
        return XFILE_STATUS_ERROR;
    return XFILE_STATUS_OK;
}

// The alias text for path: the first line of the file path + ".a", or of the
// archive member of that name. Empty when there is none. When the
// directory of path is known not to exist, no plain alias file is looked for.
static void XFileReadAlias(const char *path, char *text, bool dirMissing)
{
    text[0] = 0;
    char aliasPath[XFILE_PATH_SIZE + 2];
    char found[XFILE_LONG_PATH];
    struct stat st;
    StrPrintf(aliasPath, sizeof(aliasPath), "%s.a", path);
    FILE *stream = dirMissing ? nullptr : XFileStreamOpen(aliasPath, "rb", false, found, sizeof(found), &st);
    int n = XFileUnderStartDir(aliasPath);
    if (stream) {
        XFileCheckNameLength(aliasPath, XFILE_ALIAS_SIZE);
        if (!fgets(text, XFILE_ALIAS_SIZE, stream))
            text[0] = 0;
        fclose(stream);
    } else if (XZipMember *member = n < 0 ? nullptr : XZipFind(aliasPath + n)) {
        int size = XZipMemberSize(member);
        if (size > XFILE_ALIAS_SIZE) {
            LogPrintf(LOG_ERROR, "XFileOpen: Alias file %s is frigging huge, cant load it (%d bytes, max is %d)\n",
                      XZipMemberKey(member), size, XFILE_ALIAS_SIZE);
            SystemExit(SYSTEM_EXIT_FATAL);
        }
        int got = XZipGetFile(member, text, size);
        text[got < 0 ? 0 : got > size ? size : got] = 0;
    }
    text[strcspn(text, "\r\n")] = 0;
}

// Opens the name an alias file gave, searched with the alias's directory on
// top of the path stack. Aliases that lead back to themselves end after
// XFILE_ALIAS_DEPTH_MAX steps with the name not found.
static int XFileOpenAlias(XFile **out, const char *path, const char *alias, const char *name, int flags)
{
    if (xFileAliasDepth >= XFILE_ALIAS_DEPTH_MAX) {
        LogPrintf(LOG_ERROR, "XFileOpen: Alias file %s.a nests more than %d deep - %s not found\n", path,
                  XFILE_ALIAS_DEPTH_MAX, name);
        return XFileNotFound(flags);
    }
    char dir[XFILE_PATH_SIZE];
    PathGetDir(path, dir, sizeof(dir));
    XFilePathPush(XFileRelative(dir));
    xFileAliasDepth++;
    int status = XFileOpen(out, alias, flags);
    xFileAliasDepth--;
    XFilePopPath(nullptr, 0);
    return status;
}

int XFileOpen(XFile **out, const char *name, int flags)
{
    if (!out || !name)
        return XFILE_STATUS_NULLARG;
    if (!(flags & (XFILE_FLAG_READ | XFILE_FLAG_WRITE | XFILE_FLAG_APPEND)))
        return XFILE_STATUS_IMPROPERMODE;
    if (!xFileReady) {
        LogPrintf(LOG_ERROR, "XFileOpen: %s - the file module is not running\n", name);
        return XFILE_STATUS_ERROR;
    }
    flags &= ~XFILE_FLAG_ARCHIVE;
    XFile *file = XFileRecordAlloc();
    char mode[4];
    XFileStreamMode(flags, mode);

    // Candidates: the name itself, every path-stack entry from the top for a
    // read, the start directory alone for anything else.
    bool noPath = (flags & XFILE_FLAG_NO_PATH) != 0;
    int top = noPath || !(flags & XFILE_FLAG_READ) ? 0 : xFilePathStack.count - 1;
    int status = XFILE_STATUS_FILENOTFOUND;
    for (int i = top; i >= 0 && status == XFILE_STATUS_FILENOTFOUND; i--) {
        char path[XFILE_PATH_SIZE];
        if (!XFileCandidatePath(path, noPath ? nullptr : XFilePathEntry(i), name, flags))
            continue;
        bool dirMissing = false;
        status = XFileTryPlain(file, path, mode, flags, &dirMissing);
        if (status != XFILE_STATUS_FILENOTFOUND)
            break;
        char alias[XFILE_ALIAS_SIZE + 1];
        XFileReadAlias(path, alias, dirMissing);
        if (alias[0]) {
            XFileRecordFree(file);
            return XFileOpenAlias(out, path, alias, name, flags);
        }
        if (XFileIsPureRead(flags))
            status = XFileTryArchive(file, path, flags);
    }
    if (status != XFILE_STATUS_OK) {
        XFileRecordFree(file);
        if (status == XFILE_STATUS_FILENOTFOUND)
            return noPath ? XFileNotFound(flags) : XFileOpen(out, name, flags | XFILE_FLAG_NO_PATH);
        return status;
    }
    file->xfFlags |= flags;
    IndexAppend(&xFileOpenList, file);
    *out = file;
    return XFILE_STATUS_OK;
}

int XFileClose(XFile **handle)
{
    if (!handle || !*handle)
        return XFILE_STATUS_NULLARG;
    XFile *file = *handle;
    bool open = file->xfImage || file->xfStream || file->xfSize;
    int pos;
    if (xFileReady && IndexFind(&xFileOpenList, file, nullptr, &pos)) {
        IndexDeleteElement(&xFileOpenList, pos, false);
        XFileRecordFree(file);
    }
    *handle = nullptr;
    return open ? XFILE_STATUS_OK : XFILE_STATUS_FILENOTOPEN;
}

void XFileCloseAll()
{
    while (xFileReady && xFileOpenList.count > 0) {
        XFile *file = (XFile *)xFileOpenList.items[0];
        XFileClose(&file);
    }
}

int XFileLoadImage(XFile **handle)
{
    if (!handle || !*handle)
        return XFILE_STATUS_NULLARG;
    XFile *file = *handle;
    if (file->xfImage)
        return XFILE_STATUS_OK;
    // Opening a written file again would truncate it.
    if (XFileIsWrite(file->xfFlags))
        return XFILE_STATUS_IMPROPERMODE;
    char path[XFILE_PATH_SIZE];
    int flags = file->xfFlags & ~(XFILE_FLAG_QUERY | XFILE_FLAG_ARCHIVE);
    if (XFileUnderStartDir(file->xfPath) < 0)
        flags |= XFILE_FLAG_NO_PATH;
    XFileCopy(path, sizeof(path), XFileRelative(file->xfPath));
    XFileClose(handle);
    return XFileOpen(handle, path, flags);
}

int XFileFindPath(const char *name, char *buffer, int length)
{
    XFile *file = nullptr;
    if (XFileOpen(&file, name, XFILE_FLAG_READ | XFILE_FLAG_QUERY) != XFILE_STATUS_OK)
        return XFILE_STATUS_FILENOTFOUND;
    bool fits = !buffer || XFileCopy(buffer, length, XFileRelative(file->xfPath));
    if (!fits)
        LogPrintf(LOG_ERROR, "XFileFindPath: %s - the path %s does not fit in %d bytes\n", name,
                  XFileRelative(file->xfPath), length);
    XFileClose(&file);
    return fits ? XFILE_STATUS_OK : XFILE_STATUS_ERROR;
}

// ---- reading ----

int XFileRead(XFile *file, void *buffer, int size, const XFileSwap *swap)
{
    if (!file || !buffer || size <= 0)
        return 0;
    int n = 0;
    if (file->xfImage) {
        n = file->xfSize - file->xfPosition;
        n = n < 0 ? 0 : n < size ? n : size;
        memcpy(buffer, file->xfImage + file->xfPosition, (size_t)n);
        file->xfPosition += n;
    } else if (file->xfStream) {
        n = (int)fread(buffer, 1, (size_t)size, file->xfStream);
    }
    if (XFileWantsSwap(file))
        XFileSwapFields((char *)buffer, n, swap);
    return n;
}

// Next byte of the data, or -1 at its end.
static int XFileGetChar(XFile *file)
{
    if (file->xfImage)
        return file->xfPosition < file->xfSize ? (unsigned char)file->xfImage[file->xfPosition++] : -1;
    int c = file->xfStream ? fgetc(file->xfStream) : EOF;
    return c == EOF ? -1 : c;
}

static void XFileUngetChar(XFile *file, int c)
{
    if (file->xfImage)
        file->xfPosition--;
    else
        ungetc(c, file->xfStream);
}

int XFileGets(XFile *file, char *buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    int n = 0;
    while (file && n < length - 1) {
        int c = XFileGetChar(file);
        if (c < 0)
            break;
        if (c != '\n' && c != '\r') {
            buffer[n++] = (char)c;
            continue;
        }
        buffer[n++] = '\n';
        // A two-character line end is "\r\n" or "\n\r"; anything else goes back.
        int next = XFileGetChar(file);
        if (next >= 0 && (next == c || (next != '\n' && next != '\r')))
            XFileUngetChar(file, next);
        break;
    }
    buffer[n] = 0;
    return n;
}

// ---- writing ----

static bool XFilePut(XFile *file, const char *data, size_t n)
{
    return fwrite(data, 1, n, file->xfStream) == n;
}

// Indented text mode: indent spaces before every line that begins at a line
// start and is not just "\n".
static bool XFilePutIndented(XFile *file, const char *data, int length)
{
    static const char spaces[] = "                                ";
    const char *end = data + length;
    for (const char *line = data; line < end;) {
        const char *newline = (const char *)memchr(line, '\n', (size_t)(end - line));
        const char *next = newline ? newline + 1 : end;
        if (file->xfAtLineStart && !(next - line == 1 && *line == '\n')) {
            for (int left = file->xfIndent; left > 0; left -= (int)sizeof(spaces) - 1) {
                size_t chunk = left < (int)sizeof(spaces) - 1 ? (size_t)left : sizeof(spaces) - 1;
                if (!XFilePut(file, spaces, chunk))
                    return false;
            }
        }
        if (!XFilePut(file, line, (size_t)(next - line)))
            return false;
        file->xfAtLineStart = newline != nullptr;
        line = next;
    }
    return true;
}

int XFileWrite(XFile *file, const void *data, int length, const XFileSwap *swap)
{
    if (!file || !data || length <= 0)
        return XFILE_STATUS_NULLARG;
    if (file->xfImage)
        return XFILE_STATUS_CANTWRITEIMAGE;
    if (!file->xfStream)
        return XFILE_STATUS_FILENOTOPEN;
    // Swapped fields are written from a copy, so the caller's data stays as it was.
    const char *bytes = (const char *)data;
    char *copy = nullptr;
    if (swap && XFileWantsSwap(file)) {
        copy = (char *)ScratchAlloc(length);
        memcpy(copy, data, (size_t)length);
        XFileSwapFields(copy, length, swap);
        bytes = copy;
    }
    bool ok = (file->xfFlags & XFILE_FLAG_INDENT) ? XFilePutIndented(file, bytes, length)
                                                  : XFilePut(file, bytes, (size_t)length);
    ScratchFree(copy, length);
    return ok ? XFILE_STATUS_OK : XFILE_STATUS_WRITEERROR;
}

// Indented text mode: the text is formatted first (in a scratch buffer, a
// larger one when it needs more) and written through XFileWrite.
static int XFileVPrintfIndented(XFile *file, const char *fmt, va_list args)
{
    int size = SCRATCH_RECORD_SIZE;
    char *text = (char *)ScratchAlloc(size);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(text, (size_t)size, fmt, args);
    if (n >= size) {
        ScratchFree(text, size);
        size = n + 1;
        text = (char *)ScratchAlloc(size);
        vsnprintf(text, (size_t)size, fmt, again);
    }
    va_end(again);
    int status = n < 0 ? XFILE_STATUS_WRITEERROR : n == 0 ? XFILE_STATUS_OK : XFileWrite(file, text, n, nullptr);
    ScratchFree(text, size);
    return status;
}

int XFilePrintf(XFile *file, const char *fmt, ...)
{
    if (!file || !fmt)
        return XFILE_STATUS_NULLARG;
    if (file->xfImage)
        return XFILE_STATUS_CANTWRITEIMAGE;
    if (!file->xfStream)
        return XFILE_STATUS_FILENOTOPEN;
    va_list args;
    va_start(args, fmt);
    int status;
    if (file->xfFlags & XFILE_FLAG_INDENT)
        status = XFileVPrintfIndented(file, fmt, args);
    else
        status = vfprintf(file->xfStream, fmt, args) < 0 ? XFILE_STATUS_WRITEERROR : XFILE_STATUS_OK;
    va_end(args);
    return status;
}

int XFileWriteQuoted(XFile *file, const char *text)
{
    if (!text)
        text = "";
    int size = 2 * (int)strlen(text) + 3;
    char *quoted = (char *)ScratchAlloc(size);
    int n = 0;
    quoted[n++] = '"';
    for (const char *p = text; *p; p++) {
        quoted[n++] = *p;
        if (*p == '"')
            quoted[n++] = '"';
    }
    quoted[n++] = '"';
    int status = XFileWrite(file, quoted, n, nullptr);
    ScratchFree(quoted, size);
    return status;
}

void XFileIndent(XFile *file, int delta)
{
    if (file)
        file->xfIndent += delta;
}

// ---- position ----

int XFileSeek(XFile *file, int offset, int origin)
{
    if (!file)
        return XFILE_STATUS_NULLARG;
    if (!file->xfImage) {
        if (!file->xfStream)
            return XFILE_STATUS_FILENOTOPEN;
        long where = origin == SEEK_END ? -(long)offset : (long)offset;
        return fseek(file->xfStream, where, origin) == 0 ? XFILE_STATUS_OK : XFILE_STATUS_BADSEEK;
    }
    long pos;
    switch (origin) {
    case SEEK_SET:
        pos = offset;
        break;
    case SEEK_CUR:
        pos = (long)file->xfPosition + offset;
        break;
    case SEEK_END:
        pos = (long)file->xfSize - offset;
        break;
    default:
        return XFILE_STATUS_BADSEEK;
    }
    int status = pos < 0 || pos > file->xfSize ? XFILE_STATUS_BADSEEK : XFILE_STATUS_OK;
    file->xfPosition = pos < 0 ? 0 : pos > file->xfSize ? file->xfSize : (int)pos;
    return status;
}

int XFileTell(XFile *file)
{
    if (!file)
        return -1;
    if (file->xfImage || !file->xfStream)
        return file->xfPosition;
    return (int)ftell(file->xfStream);
}

int XFileEOF(XFile *file)
{
    if (!file || (!file->xfImage && !file->xfStream))
        return 1;
    if (file->xfImage)
        return file->xfPosition >= file->xfSize;
    return feof(file->xfStream) != 0;
}

int XFileLineNumber(XFile *file)
{
    if (!file)
        return XFILE_STATUS_NULLARG;
    if (!file->xfImage)
        return XFILE_STATUS_FILENOTIMAGE;
    int line = 1;
    for (int i = 0; i < file->xfPosition; i++)
        line += file->xfImage[i] == '\n';
    return line;
}

// ---- checks and texts ----

void XFileCheckNameLength(const char *path, int bufferSize)
{
    if (!path)
        return;
    const char *last = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\')
            last = p + 1;
    if (strlen(last) > XFILE_NAME_MAX) {
        LogPrintf(LOG_ERROR, "XFileCheckNameLength(: %s > 31 characters\n", path);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if ((long)strlen(path) >= (long)bufferSize - 1)
        LogPrintf(LOG_ERROR, "XFileCheckNameLength(: %s is using the entire buffer - probable overrun\n", path);
}

const char *XFileStatusText(int status)
{
    switch (status) {
    case XFILE_STATUS_OK:
        return "XFILE_STATUS_OK: ok";
    case XFILE_STATUS_ERROR:
        return "XFILE_STATUS_ERROR: error";
    case XFILE_STATUS_FILENOTFOUND:
        return "XFILE_STATUS_FILENOTFOUND: file not found";
    case XFILE_STATUS_NULLARG:
        return "XFILE_STATUS_NULLARG: null xfile argument";
    case XFILE_STATUS_IMPROPERMODE:
        return "XFILE_STATUS_IMPROPERMODE: mode does not allow that operation";
    case XFILE_STATUS_BADSEEK:
        return "XFILE_STATUS_BADSEEK: seek out of range";
    case XFILE_STATUS_FILENOTOPEN:
        return "XFILE_STATUS_FILENOTOPEN: no open file";
    case XFILE_STATUS_FILENOTIMAGE:
        return "XFILE_STATUS_FILENOTIMAGE: this operation only works on memory images";
    case XFILE_STATUS_CANTWRITEIMAGE:
        return "XFILE_STATUS_CANTWRITEIMAGE: write operations are not permitted on memory images";
    case XFILE_STATUS_WRITEERROR:
        return "XFILE_STATUS_WRITEERROR: write operation failed - out of disk space?";
    case XFILE_STATUS_EOF:
        return "XFILE_STATUS_EOF: eof encountered";
    default:
        return "unknown error";
    }
}

void XFileCountOpen(int *openRecords, int *poolRecords)
{
    if (openRecords)
        *openRecords = xFileReady ? xFileOpenList.count : 0;
    if (poolRecords)
        *poolRecords = xFileReady ? xFileBAlloc.used : 0;
}

// ---- start-up and shutdown ----

void XFileInit()
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) {
        LogPrintf(LOG_ERROR, "XFileInit: unable to read the working directory\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    for (char *p = cwd; *p; p++)
        if (*p == '\\')
            *p = '/';
    size_t n = strlen(cwd);
    while (n > 0 && cwd[n - 1] == '/')
        cwd[--n] = 0;
    if (!XFileCopy(xFileStartDir, sizeof(xFileStartDir), cwd)) {
        LogPrintf(LOG_ERROR, "XFileInit: working directory %s is longer than %d characters\n", cwd,
                  XFILE_PATH_SIZE - 1);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    LogPrintf(LOG_BOOT, "XFileInit: xFileStartDir='%s'\n", xFileStartDir);
    IndexInit(&xFilePathStack, 256, "xFilePathStack", INDEX_FLAG_KEEP_ORDER);
    IndexInit(&xFileOpenList, 256, "xFileOpenList", 0);
    BAllocInit(&xFileBAlloc, "xFileBAlloc", (int)sizeof(XFile), 1024, 0, nullptr, nullptr, nullptr);
    xFileReady = true;
    xFileAliasDepth = 0;
    XFileAddPath("");
}

void XFileUnInit()
{
    if (xFileReady) {
        xFileStartDir[0] = 0;
        XFileCloseAll();
        BAllocFree(&xFileBAlloc);
        IndexFree(&xFileOpenList);
        for (int i = 0; i < xFilePathStack.count; i++)
            Str256Free((char *)xFilePathStack.items[i]);
        IndexFree(&xFilePathStack);
        std::unordered_map<std::string, XFileDirNames>().swap(xFileDirCache);
        xFileReady = false;
    }
    LogPrintf(LOG_BOOT, "XFileUnInit: UnInitializing\n");
}
