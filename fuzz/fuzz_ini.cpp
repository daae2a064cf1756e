// INI files: the bytes are an ini file read for several keys.
#include "fuzz/fuzz_common.h"

#include "fs/ini.h"

static void Read(const char *name)
{
    static const char *const keys[] = {"codeMaxInstr", "a", "key", "x", ""};
    for (const char *key : keys)
        IniReadInt(name, key, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.ini", data, size, Read);
    return 0;
}
