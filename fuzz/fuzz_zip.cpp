// Zip archives: the bytes are an archive in a directory of its own, which
// is mounted, listed, and each of whose members is read.
#include "fuzz/fuzz_common.h"

#include <sys/stat.h>

#include "fs/xzip.h"

static void Read(const char *name)
{
    XZipAddPath("z");
    if (XZipDirOpen("/z")) {
        static char buffer[1 << 16];
        for (int i = 0; XZipDirEntry(i); i++) {
            XZipMember *m = XZipDirEntry(i);
            XZipGetFile(m, buffer, sizeof(buffer));
        }
        XZipDirClose();
    }
}

static void Unmount(void *)
{
    XZipUnInit();
    XZipInit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzStart();
    mkdir("z", 0755);
    FuzzRunFile("z/fuzz.zip", data, size, Read);
    FuzzRun(Unmount, nullptr);
    return 0;
}
