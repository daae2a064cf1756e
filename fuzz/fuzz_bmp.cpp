// BMP pictures (24-bit and RLE8): the bytes are a picture file loaded as an Image resource
// (its cache file is then written and read back by the next load).
#include "fuzz/fuzz_common.h"

#include "res/res.h"

static void Read(const char *name)
{
    ResAlloc(name, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.bmp", data, size, Read);
    return 0;
}
