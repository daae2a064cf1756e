// In-process engine tests: a fresh temporary game directory per test, and a
// headless start-up of the whole engine in it, with the default pictures.
// Start-up changes process-wide state, so callers run it inside a child
// (EXPECT_EXIT) and end it with _exit.
#pragma once
#include <unistd.h>

#include <filesystem>

#include "app/system.h"
#include "core/system.h"
#include "gfx/image.h"
#include "platform/sys_plat.h"
#include "script/event.h"
#include "tests/core/log_fixture.h"

class EngineTest : public LogDirTest {
protected:
    static void StartEngine()
    {
        // The pictures start-up loads (the cursor, the palette of 8-bit
        // screens), and their type, which the program registers first.
        namespace fs = std::filesystem;
        fs::copy(std::string(VORLO_SOURCE_DIR) + "/tests/games/default", ".",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        ImageType();
        ScriptType();
        sysPlatOptions.headless = 1;
        if (!SysPlatInit())
            _exit(3);
        SystemInit();
    }
};
