// XDir: merged directory listings. For every game directory of the path
// stack, newest first, and once more for the directory as given, the listing
// takes the real directory's entries, the entries of "dirlist.txt" (found
// along the search path) and the members the archives mounted there hold in
// it. Names are kept once, the first seen winning, so a higher game directory
// hides an equally named entry below it. Dir wraps the platform enumeration.
#include "fs/xdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/index.h"
#include "core/log.h"
#include "core/path.h"
#include "core/scratch.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "fs/xzip.h"

// An entry in the storage: time, size, directory flag, then the name with
// its terminating zero; the index points at the names.
enum { XDIR_ENTRY_HEADER = 3 * (int)sizeof(int) };

static char xDirName[XDIR_NAME_SIZE];
static char *xDirStorage;   // null while no listing is open
static int xDirUsed;
static Index xDirIndex;
static int xDirCursor;
static bool xDirReady;

// ---- platform enumeration ----

bool DirOpen(Dir *dir, const char *path)
{
    memset(dir, 0, sizeof(*dir));
    if (!path || StrPrintf(dir->dPath, sizeof(dir->dPath), "%s", path[0] ? path : ".") >= (int)sizeof(dir->dPath))
        return false;
    PathToNative(dir->dPath);
    return true;
}

// Starts the enumeration, finding the directory ignoring case when needed.
static void DirStart(Dir *dir)
{
    dir->dStarted = 1;
    DIR *handle = opendir(dir->dPath);
    char found[XDIR_NAME_SIZE];
    if (!handle && XFileResolveCase(dir->dPath, found, sizeof(found), true)) {
        memcpy(dir->dPath, found, sizeof(dir->dPath));
        handle = opendir(dir->dPath);
    }
    dir->dHandle = handle;
}

bool DirNext(Dir *dir, char *name, int length, int *time, int *size)
{
    if (!dir->dStarted)
        DirStart(dir);
    DIR *handle = (DIR *)dir->dHandle;
    if (!handle)
        return false;
    while (struct dirent *entry = readdir(handle)) {
        struct stat st;
        if (fstatat(dirfd(handle), entry->d_name, &st, 0) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) ||
            StrPrintf(name, length, "%s", entry->d_name) >= length)
            continue;
        dir->dIsSubdir = S_ISDIR(st.st_mode) ? 1 : 0;
        *time = (int)st.st_mtime;
        *size = (int)st.st_size;
        return true;
    }
    return false;
}

void DirClose(Dir *dir)
{
    if (dir->dHandle)
        closedir((DIR *)dir->dHandle);
    dir->dHandle = nullptr;
}

int DirIsSubdir(const Dir *dir)
{
    return dir->dIsSubdir;
}

// ---- listings ----

static int XDirCompare(const void *a, const void *b)
{
    return StrICmp((const char *)a, (const char *)b);
}

static bool XDirPassesFilter(const char *name, const char *filter)
{
    return !filter || StrEndsWithI(name, filter);
}

void XDirAppend(const char *name, int time, int size, int isDir)
{
    if (!xDirStorage || !name)
        return;
    int length = (int)strlen(name);
    if (XDIR_STORAGE_SIZE - xDirUsed < XDIR_ENTRY_HEADER + 1 + length) {
        LogPrintf(LOG_ERROR, "XDirAppend: Directory %s buffer space (%d entries/%d bytes) exhausted - couldnt add %s\n",
                  xDirName, xDirIndex.count, XDIR_STORAGE_SIZE, name);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    char *entry = xDirStorage + xDirUsed;
    memcpy(entry, &time, sizeof(int));
    memcpy(entry + sizeof(int), &size, sizeof(int));
    memcpy(entry + 2 * sizeof(int), &isDir, sizeof(int));
    memcpy(entry + XDIR_ENTRY_HEADER, name, (size_t)length + 1);
    // Only a new name keeps its bytes; a duplicate is overwritten by the next entry.
    if (IndexInsert(&xDirIndex, entry + XDIR_ENTRY_HEADER, XDirCompare) == entry + XDIR_ENTRY_HEADER)
        xDirUsed += XDIR_ENTRY_HEADER + 1 + length;
}

// The entries of one real directory.
static void XDirAddPlace(const char *place, const char *filter)
{
    Dir dir;
    if (!DirOpen(&dir, place))
        return;
    char name[256];
    int time, size;
    while (DirNext(&dir, name, sizeof(name), &time, &size)) {
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && XDirPassesFilter(name, filter))
            XDirAppend(name, time, size, DirIsSubdir(&dir));
    }
    DirClose(&dir);
}

// The lines name|time|size of the directory's "dirlist.txt"; every entry is a file.
bool XDirParseDirListLine(char *line, const char **name, int *time, int *size)
{
    StrChomp(line);
    char *bar1 = strchr(line, '|');
    char *bar2 = bar1 ? strchr(bar1 + 1, '|') : nullptr;
    if (!bar2)
        return false;
    *bar1 = 0;
    *name = line;
    *time = atoi(bar1 + 1);
    *size = atoi(bar2 + 1);
    return true;
}

static void XDirAddDirList(const char *directory, const char *filter)
{
    char path[XFILE_PATH_SIZE];
    int needed = directory[0] ? StrPrintf(path, sizeof(path), "%s/dirlist.txt", directory)
                              : StrPrintf(path, sizeof(path), "dirlist.txt");
    XFile *file = nullptr;
    if (needed >= (int)sizeof(path) || XFileOpen(&file, path, XFILE_FLAG_READ) != XFILE_STATUS_OK)
        return;
    char line[1024];
    while (XFileGets(file, line, sizeof(line)) > 0) {
        const char *name;
        int time, size;
        if (!XDirParseDirListLine(line, &name, &time, &size))
            continue;
        if (strlen(line) >= XDIR_NAME_SIZE) {
            LogPrintf(LOG_WARNING, "XDirOpen: %s - name %s is longer than %d characters, ignored\n", path, line,
                      XDIR_NAME_SIZE - 1);
            continue;
        }
        if (line[0] && XDirPassesFilter(line, filter))
            XDirAppend(line, time, size, 0);
    }
    XFileClose(&file);
}

// The members archives mounted in one game directory hold in the directory.
static void XDirAddArchive(const char *entry, const char *directory, const char *filter)
{
    char key[XFILE_PATH_SIZE] = "/";
    if (!PathAppend(key, sizeof(key), entry) || !PathAppend(key, sizeof(key), directory))
        return;
    size_t prefix = strlen(key);
    XZipDirOpen(key);
    for (int i = 0; XZipMember *member = XZipDirEntry(i); i++) {
        const char *name = XZipMemberKey(member);
        name += strlen(name) < prefix ? strlen(name) : prefix;
        if (*name == '/')
            name++;
        if (XDirPassesFilter(name, filter))
            XDirAppend(name, XZipMemberTime(member), XZipMemberSize(member), XZipMemberSize(member) == 0);
    }
    XZipDirClose();
}

int XDirOpen(const char *directory, const char *filter)
{
    if (xDirStorage || !xDirReady || !directory)
        return 0;
    if (StrPrintf(xDirName, sizeof(xDirName), "%s", directory) >= (int)sizeof(xDirName)) {
        LogPrintf(LOG_ERROR, "XDirOpen: directory %s is longer than %d characters\n", directory,
                  XDIR_NAME_SIZE - 1);
        xDirName[0] = 0;
        return 0;
    }
    xDirStorage = (char *)ScratchAlloc(XDIR_STORAGE_SIZE);
    xDirUsed = 0;
    xDirCursor = 0;
    IndexClear(&xDirIndex);

    // Every path-stack entry from the top, then (i == -1) the directory as given.
    for (int i = XFilePathCount() - 1; i >= -1; i--) {
        char place[XDIR_NAME_SIZE];
        bool fits = i >= 0 ? StrPrintf(place, sizeof(place), "%s", XFileStartDir()) < (int)sizeof(place) &&
                                 PathAppend(place, sizeof(place), XFilePathEntry(i)) &&
                                 PathAppend(place, sizeof(place), directory)
                           : StrPrintf(place, sizeof(place), "%s", directory) < (int)sizeof(place);
        if (fits)
            XDirAddPlace(place, filter);
        XDirAddDirList(directory, filter);
        if (i >= 0)
            XDirAddArchive(XFilePathEntry(i), directory, filter);
    }
    if (xDirIndex.count == 0) {
        XDirClose();
        return 0;
    }
    return 1;
}

const char *XDirEntry(int index, int *time, int *size, int *isDir)
{
    if (!xDirStorage)
        return nullptr;
    if (index < 0) {
        if (xDirCursor >= xDirIndex.count)
            return nullptr;
        index = xDirCursor++;
    }
    if (index >= xDirIndex.count)
        return nullptr;
    const char *name = (const char *)xDirIndex.items[index];
    const char *entry = name - XDIR_ENTRY_HEADER;
    if (time)
        memcpy(time, entry, sizeof(int));
    if (size)
        memcpy(size, entry + sizeof(int), sizeof(int));
    if (isDir)
        memcpy(isDir, entry + 2 * sizeof(int), sizeof(int));
    return name;
}

void XDirRewind()
{
    xDirCursor = 0;
}

void XDirClose()
{
    xDirCursor = 0;
    if (xDirReady)
        IndexClear(&xDirIndex);
    ScratchFree(xDirStorage, XDIR_STORAGE_SIZE);
    xDirStorage = nullptr;
}

void XDirInit()
{
    IndexInit(&xDirIndex, 2048, "XDirIndex", INDEX_FLAG_RETURN_EQUAL);
    xDirReady = true;
}

void XDirUnInit()
{
    if (xDirReady) {
        XDirClose();
        IndexFree(&xDirIndex);
        xDirReady = false;
    }
    LogPrintf(LOG_BOOT, "XDirUnInit: UnInitializing\n");
}
