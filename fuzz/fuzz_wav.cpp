// WAV sounds: the bytes are a sound file loaded as a Sound resource.
#include "fuzz/fuzz_common.h"

#include "res/res.h"

static void Read(const char *name)
{
    ResAlloc(name, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.wav", data, size, Read);
    return 0;
}
