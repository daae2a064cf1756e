// Input replay files (--input): the bytes are a replay file, loaded and
// applied for a few ticks.
#include "fuzz/fuzz_common.h"

#include "platform/input_replay.h"

static void Read(const char *name)
{
    if (!InputReplayLoad(name))
        return;
    for (int tick = 0; tick < 4; tick++)
        InputReplayApply(tick);
    InputReplayApply(1 << 30);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.in", data, size, Read);
    return 0;
}
