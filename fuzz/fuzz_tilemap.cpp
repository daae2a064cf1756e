// Tile-map text forms: the bytes are a TileMap's property file (its tile
// sets, tile array and actor list), read beside the demo's tiles.
#include "fuzz/fuzz_common.h"

#include "res/res.h"
#include "world/tilemap.h"

static void Read(const char *name)
{
    ResCreateWithPropFileByTypeID(TileMapType(), 0, "fuzz.tm", name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.tm.p", data, size, Read);
    return 0;
}
