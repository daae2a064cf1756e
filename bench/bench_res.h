// The working directory, the file modules and the resource modules that
// benchmarks share: started once for the whole run, by whichever benchmark
// needs them first, in a fresh temporary directory that becomes the start
// directory.
#pragma once
#include <unistd.h>

#include <cstdlib>

#include "core/scratch.h"
#include "core/str.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "tests/res/res_modules.h"

inline void BenchResStart()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    char dir[] = "/tmp/vorlo_res_bench_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        abort();
    ScratchInit();
    Str256Init();
    XZipInit();
    XFileInit();
    XDirInit();
    ResModulesStart(64);
}
