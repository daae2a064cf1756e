// Directory lists: the bytes are the dirlist.txt of a directory, whose
// listing merges its entries.
#include "fuzz/fuzz_common.h"

#include <sys/stat.h>

#include "fs/xdir.h"

static void Read(const char *name)
{
    if (!XDirOpen("d", nullptr))
        return;
    int time, size, isDir;
    for (int i = 0; XDirEntry(i, &time, &size, &isDir); i++) {
    }
    XDirClose();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzStart();
    mkdir("d", 0755);
    FuzzRunFile("d/dirlist.txt", data, size, Read);
    return 0;
}
