// Qz source: the bytes are a Script file, which loads, compiles its labels
// and then runs @BOOT under a small instruction budget.
#include "fuzz/fuzz_common.h"

#include "res/res.h"
#include "script/event.h"
#include "script/interp.h"

static void Read(const char *name)
{
    // The budget counts on the traced run loop; the trace goes to a log
    // channel the harness keeps closed.
    codeSettings.codeDebugInterp = 1;
    codeSettings.codeMaxInstr = 4000;
    Res *r = ResAlloc(name, 0);
    if (r)
        ResParseEvent(r, "@BOOT", 0, "");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.qz", data, size, Read);
    return 0;
}
