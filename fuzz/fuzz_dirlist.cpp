// Directory lists: the bytes are the dirlist.txt of a directory, whose
// listing merges its entries; then a picture of that directory is loaded,
// whose cache update reads the list and writes it back with its own entry.
#include "fuzz/fuzz_common.h"

#include <sys/stat.h>

#include <filesystem>

#include "fs/xdir.h"
#include "res/res.h"

static void Read(const char *name)
{
    if (!XDirOpen("d", nullptr))
        return;
    int time, size, isDir;
    for (int i = 0; XDirEntry(i, &time, &size, &isDir); i++) {
    }
    XDirClose();
    ResAlloc("d/cursor.pcx", 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzStart();
    mkdir("d", 0755);
    std::error_code ec;
    std::filesystem::copy_file("default_cursor.pcx", "d/cursor.pcx", ec);
    FuzzRunFile("d/dirlist.txt", data, size, Read);
    return 0;
}
