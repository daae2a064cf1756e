// Command files (autoexec.cfg and the exec command): the bytes are a command
// file parsed and executed line by line.
#include "fuzz/fuzz_common.h"

#include "console/command.h"

static void Read(const char *name)
{
    CommandParseFile(name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.cfg", data, size, Read);
    return 0;
}
