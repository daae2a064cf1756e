// Picture cache files: the bytes are the .im1 cache beside a valid PCX
// picture; loading the picture reads the cache when it is current.
#include "fuzz/fuzz_common.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "res/res.h"

// The source picture: the default cursor, a valid PCX the game directory has.
static std::vector<uint8_t> fuzzPcx;

static void Read(const char *name)
{
    ResAlloc("fuzzim.pcx", 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzStart();
    if (fuzzPcx.empty()) {
        std::ifstream in("default_cursor.pcx", std::ios::binary);
        fuzzPcx.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    FuzzWriteFile("fuzzim.pcx", fuzzPcx.data(), fuzzPcx.size());
    FuzzRunFile("fuzzim.im1", data, size, Read);
    return 0;
}
