// XZip: archives (.zip, .pk3) mounted into the directories of the search
// path. Mounting reads an archive's central directory once; each member
// becomes a record keyed by its path relative to the start directory with a
// leading '/', and remembers where it sits in its archive, so extraction
// jumps straight to it. When two archives hold one key, the one mounted later
// (the name that sorts last in its directory) takes the record over.
//
// Records own their key text: nothing points into storage that can move.
// Member names from an archive only ever name records to read, never files
// to write. A damaged archive is logged and skipped whole, or its member's
// read fails; the rest of the search path goes on working.
#include "fs/xzip.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/path.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xfile.h"

enum { XZIP_NAME_MAX = 255, XZIP_COMMENT_SIZE = 8192, XZIP_PATH_SIZE = 128 };

struct XZipArchive {
    char path[XZIP_PATH_SIZE];        // directory + archive name, relative to the start directory
    char directory[XZIP_PATH_SIZE];   // the directory part of path
    int index;
    int memberCount;
    unzFile handle;
};

struct XZipDir;

struct XZipMember {
    std::string key;          // "/" + directory + "/" + name inside the archive
    XZipDir *dir;
    int archive;
    int time;                 // packed date and time as stored
    int size;                 // uncompressed bytes; 0 for a directory
    unz64_file_pos pos;
};

struct XZipDir {
    std::vector<XZipMember *> members;
};

static std::vector<XZipArchive> xZipArchives;
// Ordered by key, byte-wise; nodes never move, so records may point at them.
static std::map<std::string, XZipMember> xZipMembers;
static std::unordered_map<std::string, XZipMember *> xZipByKey;
static std::map<std::string, XZipDir> xZipDirs;
static std::vector<XZipMember *> xZipListing;
static bool xZipListingOpen;

// ---- the engine's file callbacks for the archive library ----

// An open archive file. Reads go through two cached blocks, so that the
// library's jumps between a member's directory entry and its data do not
// each cost a seek and a read of the file: walking the members in order
// mostly reads from memory. The error flag is set by a failed read or write.
enum { XZIP_BLOCK_SIZE = 16384, XZIP_BLOCKS = 2 };

struct XZipBlock {
    int64_t start = -1;   // file offset of data[0]; -1 when empty
    int length = 0;
    unsigned use = 0;     // last use, for replacing the older block
    unsigned char data[XZIP_BLOCK_SIZE];
};

struct XZipStream {
    int fd;
    int64_t pos;
    int error;
    unsigned clock;
    XZipBlock blocks[XZIP_BLOCKS];
};

static voidpf XZipFileOpen(voidpf opaque, const void *name, int mode)
{
    int how = O_RDONLY;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        how = O_RDONLY;
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        how = O_RDWR;
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        how = O_RDWR | O_CREAT | O_TRUNC;
    char native[XFILE_PATH_SIZE];
    if (StrPrintf(native, sizeof(native), "%s", (const char *)name) >= (int)sizeof(native))
        return nullptr;
    PathToNative(native);
    int fd = open(native, how | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    XZipStream *stream = new XZipStream();
    stream->fd = fd;
    return stream;
}

// The block holding offset, read from the file when no cached one does;
// null at the end of the file or on a read error.
static XZipBlock *XZipBlockAt(XZipStream *stream, int64_t offset)
{
    XZipBlock *older = &stream->blocks[0];
    for (XZipBlock &block : stream->blocks) {
        if (block.start >= 0 && offset >= block.start && offset < block.start + block.length) {
            block.use = ++stream->clock;
            return &block;
        }
        if (block.use < older->use)
            older = &block;
    }
    int64_t start = offset - offset % XZIP_BLOCK_SIZE;
    ssize_t got;
    do
        got = pread(stream->fd, older->data, XZIP_BLOCK_SIZE, (off_t)start);
    while (got < 0 && errno == EINTR);
    older->start = -1;
    if (got < 0)
        stream->error = 1;
    if (got <= 0 || offset >= start + got)
        return nullptr;
    older->start = start;
    older->length = (int)got;
    older->use = ++stream->clock;
    return older;
}

static uLong XZipFileRead(voidpf opaque, voidpf stream, void *buffer, uLong size)
{
    XZipStream *s = (XZipStream *)stream;
    uLong done = 0;
    while (done < size) {
        XZipBlock *block = XZipBlockAt(s, s->pos);
        if (!block)
            break;
        int64_t from = s->pos - block->start;
        uLong n = (uLong)std::min<int64_t>((int64_t)(size - done), block->length - from);
        memcpy((char *)buffer + done, block->data + from, n);
        done += n;
        s->pos += (int64_t)n;
    }
    return done;
}

static uLong XZipFileWrite(voidpf opaque, voidpf stream, const void *buffer, uLong size)
{
    XZipStream *s = (XZipStream *)stream;
    for (XZipBlock &block : s->blocks)
        block.start = -1;
    ssize_t put = pwrite(s->fd, buffer, size, (off_t)s->pos);
    if (put < 0) {
        s->error = 1;
        return 0;
    }
    s->pos += put;
    return (uLong)put;
}

static ZPOS64_T XZipFileTell(voidpf opaque, voidpf stream)
{
    return (ZPOS64_T)((XZipStream *)stream)->pos;
}

static long XZipFileSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin)
{
    XZipStream *s = (XZipStream *)stream;
    if (offset > (ZPOS64_T)0x7FFFFFFFFFFFFFFFLL)
        return -1;
    int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = s->pos;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        struct stat st;
        if (fstat(s->fd, &st) != 0)
            return -1;
        base = st.st_size;
    }
    if ((int64_t)offset > INT64_MAX - base)
        return -1;
    s->pos = base + (int64_t)offset;
    return 0;
}

static int XZipFileClose(voidpf opaque, voidpf stream)
{
    XZipStream *s = (XZipStream *)stream;
    int result = close(s->fd);
    delete s;
    return result;
}

static int XZipFileError(voidpf opaque, voidpf stream)
{
    return ((XZipStream *)stream)->error;
}

static zlib_filefunc64_def xZipFileFuncs = {XZipFileOpen,  XZipFileRead,  XZipFileWrite, XZipFileTell,
                                            XZipFileSeek,  XZipFileClose, XZipFileError, nullptr};

// ---- records ----

// The directory part of a key ("/" when there is none).
static std::string XZipKeyDir(const std::string &key)
{
    size_t slash = key.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return key.substr(0, slash);
}

static void XZipRegisterDir(XZipMember *member, int archive);

// The record for key, taken over by this archive when another had it.
static XZipMember *XZipMemberAdd(const std::string &key, int archive, int time, int size, const unz64_file_pos *pos)
{
    auto [it, fresh] = xZipMembers.try_emplace(key);
    XZipMember *member = &it->second;
    member->archive = archive;
    member->time = time;
    member->size = size;
    if (pos)
        member->pos = *pos;
    if (fresh) {
        member->key = key;
        member->dir = nullptr;
        xZipByKey[key] = member;
        XZipRegisterDir(member, archive);
    }
    return member;
}

// Files the member under its directory; a directory met for the first time
// becomes a member of its own parent (size 0), so archives list level by level.
static void XZipRegisterDir(XZipMember *member, int archive)
{
    std::string dirKey = XZipKeyDir(member->key);
    auto [it, fresh] = xZipDirs.try_emplace(dirKey);
    member->dir = &it->second;
    it->second.members.push_back(member);
    if (fresh && dirKey != "/" && !xZipByKey.count(dirKey))
        XZipMemberAdd(dirKey, archive, 0, 0, nullptr);
}

// ---- mounting ----

struct XZipFound {
    std::string key;
    int time;
    int size;
    unz64_file_pos pos;
};

static bool XZipFail(const char *step, const char *archive)
{
    LogPrintf(LOG_ERROR, "XZipAdd: unable to %s %s - internal unzip error\n", step, archive);
    return false;
}

// Reads the member list of an open archive. False (logged) when the archive
// does not hold together; nothing of it is then mounted.
static bool XZipReadMembers(unzFile zip, const XZipArchive &arc, const char *name, std::vector<XZipFound> *found)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return XZipFail("unzGetGlobalInfo", name);
    static char comment[XZIP_COMMENT_SIZE];
    int len = unzGetGlobalComment(zip, comment, sizeof(comment) - 1);
    if (len < 0)
        return XZipFail("unzGetGlobalComment", name);
    comment[len] = 0;
    if (comment[0])
        LogPrintf(LOG_BOOT, "%s : %s\n", name, comment);

    int rc = unzGoToFirstFile(zip);
    if (rc == UNZ_END_OF_LIST_OF_FILE)
        return true;
    if (rc != UNZ_OK)
        return XZipFail("unzGoToFirstFile", name);
    for (;;) {
        unz_file_info64 info;
        char member[XZIP_NAME_MAX + 1];
        if (unzGetCurrentFileInfo64(zip, &info, member, sizeof(member), nullptr, 0, nullptr, 0) != UNZ_OK)
            return XZipFail("unzGetCurrentFileInfo", name);
        if (info.size_filename > XZIP_NAME_MAX) {
            LogPrintf(LOG_ERROR, "XZipAdd: %s - a member name of %lu characters is too long, skipped\n", arc.path,
                      (unsigned long)info.size_filename);
        } else if (info.uncompressed_size > 0x7FFFFFFF) {
            LogPrintf(LOG_ERROR, "XZipAdd: %s - member %s is too large, skipped\n", arc.path, member);
        } else if (info.uncompressed_size > 0) {
            char key[XFILE_PATH_SIZE] = "/";
            PathNormalize(member);
            if (!PathAppend(key, sizeof(key), arc.directory) || !PathAppend(key, sizeof(key), member)) {
                LogPrintf(LOG_ERROR, "XZipAdd: %s - member %s is too long for a path, skipped\n", arc.path, member);
            } else {
                XZipFound f{key, (int)info.dosDate, (int)info.uncompressed_size, {}};
                if (unzGetFilePos64(zip, &f.pos) != UNZ_OK)
                    return XZipFail("unzGetFilePos", name);
                found->push_back(f);
            }
        }
        rc = unzGoToNextFile(zip);
        if (rc == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (rc != UNZ_OK)
            return XZipFail("unzGoToNextFile", name);
    }
}

static void XZipAdd(const char *directory, const char *name)
{
    LogPrintf(LOG_BOOT, "XZipAddPath: Found %s/%s\n", directory, name);
    XZipArchive arc = {};
    arc.index = (int)xZipArchives.size();
    if (StrPrintf(arc.directory, sizeof(arc.directory), "%s", directory) >= (int)sizeof(arc.directory) ||
        StrPrintf(arc.path, sizeof(arc.path), "%s%s%s", directory, directory[0] ? "/" : "", name) >=
            (int)sizeof(arc.path)) {
        LogPrintf(LOG_ERROR, "XZipAdd: %s/%s - the archive's path is too long, skipped\n", directory, name);
        return;
    }
    unzFile zip = unzOpen2_64(arc.path, &xZipFileFuncs);
    if (!zip) {
        XZipFail("unzOpen", name);
        return;
    }
    std::vector<XZipFound> found;
    if (!XZipReadMembers(zip, arc, name, &found)) {
        LogPrintf(LOG_ERROR, "XZipAdd: %s is damaged - not mounted\n", arc.path);
        unzClose(zip);
        return;
    }
    arc.handle = zip;
    xZipArchives.push_back(arc);
    for (const XZipFound &f : found)
        XZipMemberAdd(f.key, arc.index, f.time, f.size, &f.pos);
    xZipArchives.back().memberCount = (int)found.size();
    LogPrintf(LOG_BOOT, "XZipAddPath: Finished loading %s/%s (%d files)\n", directory, name, (int)found.size());
}

static bool XZipIsArchiveName(const char *name)
{
    size_t n = strlen(name);
    return n >= 4 && (!strcasecmp(name + n - 4, ".zip") || !strcasecmp(name + n - 4, ".pk3"));
}

void XZipAddPath(const char *directory)
{
    if (xZipListingOpen) {
        LogPrintf(LOG_ERROR, "XZipAddPath: attempt to add path %s while a directory was open\n", directory);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    char native[XFILE_PATH_SIZE];
    if (StrPrintf(native, sizeof(native), "%s", directory[0] ? directory : ".") >= (int)sizeof(native))
        return;
    PathToNative(native);
    DIR *dir = opendir(native);
    if (!dir)
        return;
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..") && XZipIsArchiveName(entry->d_name))
            names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        XZipAdd(directory, name.c_str());
}

// ---- lookups and extraction ----

XZipMember *XZipFind(const char *key)
{
    if (!key)
        return nullptr;
    auto it = xZipByKey.find(key);
    return it == xZipByKey.end() ? nullptr : it->second;
}

int XZipGetFile(XZipMember *member, void *buffer, int size)
{
    if (!member || member->archive < 0 || member->archive >= (int)xZipArchives.size())
        return -1;
    XZipArchive &arc = xZipArchives[member->archive];
    const char *name = member->key.c_str();
    int rc = arc.handle ? unzGoToFilePos64(arc.handle, &member->pos) : UNZ_PARAMERROR;
    if (rc == UNZ_OK)
        rc = unzOpenCurrentFile(arc.handle);
    int got = 0;
    if (rc == UNZ_OK) {
        if (size > member->size)
            size = member->size;
        // Read to the member's end, so the library can check its CRC.
        while (got < size) {
            int n = unzReadCurrentFile(arc.handle, (char *)buffer + got, (unsigned)(size - got));
            if (n <= 0) {
                rc = n < 0 ? n : UNZ_EOF;
                break;
            }
            got += n;
        }
        int closed = unzCloseCurrentFile(arc.handle);
        if (rc == UNZ_OK && got == member->size && closed != UNZ_OK)
            rc = closed;
        if (rc == UNZ_OK && got < size)
            rc = UNZ_EOF;
    }
    if (rc != UNZ_OK || (got <= 0 && size > 0)) {
        LogPrintf(LOG_ERROR, "XZipGetFile: %s - unable to unzReadCurrentFile %s - internal unzip error - rc %d\n",
                  arc.path, name, rc);
        return -1;
    }
    return got;
}

const char *XZipMemberKey(const XZipMember *member)
{
    return member ? member->key.c_str() : nullptr;
}

int XZipMemberSize(const XZipMember *member)
{
    return member ? member->size : 0;
}

int XZipMemberTime(const XZipMember *member)
{
    return member ? member->time : 0;
}

// ---- directory listings ----

int XZipDirOpen(const char *directoryKey)
{
    if (xZipListingOpen) {
        LogPrintf(LOG_ERROR, "XZipDirOpen: attempt to use nested xdirs to open path %s\n", directoryKey);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    xZipListingOpen = true;
    xZipListing.clear();
    std::string key = directoryKey ? directoryKey : "/";
    if (key.size() > 1 && key.back() == '/')
        key.pop_back();
    auto it = xZipDirs.find(key);
    if (it == xZipDirs.end())
        return 0;
    xZipListing = it->second.members;
    std::sort(xZipListing.begin(), xZipListing.end(),
              [](const XZipMember *a, const XZipMember *b) { return a->key < b->key; });
    return xZipListing.empty() ? 0 : 1;
}

void XZipForEach(void (*visit)(const XZipMember *member, void *data), void *data)
{
    for (const auto &[key, member] : xZipMembers)
        visit(&member, data);
}

XZipMember *XZipDirEntry(int i)
{
    if (i < 0 || i >= (int)xZipListing.size())
        return nullptr;
    return xZipListing[i];
}

void XZipDirClose()
{
    xZipListing.clear();
    xZipListingOpen = false;
}

// ---- start and end ----

void XZipInit()
{
    xZipArchives.clear();
    xZipMembers.clear();
    xZipByKey.clear();
    xZipDirs.clear();
    xZipListing.clear();
    xZipListingOpen = false;
}

void XZipUnInit()
{
    xZipByKey.clear();
    xZipDirs.clear();
    xZipMembers.clear();
    xZipListing.clear();
    for (XZipArchive &arc : xZipArchives) {
        if (!arc.handle)
            continue;
        LogPrintf(LOG_BOOT, "XZipUnInit: Closing %s\n", arc.path);
        unzClose(arc.handle);
        arc.handle = nullptr;
    }
    xZipArchives.clear();
    std::vector<XZipArchive>().swap(xZipArchives);
}
