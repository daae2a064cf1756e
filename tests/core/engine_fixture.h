// In-process engine tests: a fresh temporary game directory per test, and a
// headless start-up of the whole engine. Start-up changes process-wide state,
// so callers run it inside a child (EXPECT_EXIT) and end it with _exit.
#pragma once
#include <unistd.h>

#include "core/system.h"
#include "platform/sys_plat.h"
#include "tests/core/log_fixture.h"

class EngineTest : public LogDirTest {
protected:
    static void StartEngine()
    {
        sysPlatOptions.headless = 1;
        if (!SysPlatInit())
            _exit(3);
        SystemInit();
    }
};
