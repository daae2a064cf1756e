// The system record, the engine clock, the quit request and the fatal exit:
// the part of the system every module may call. Everything that reaches a
// platform or a module above goes through the hooks the top floor sets.
#include "core/system.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "core/log.h"

System sys;
int sysBootPhase = 1;

static SystemHooks systemHooks;

void SystemSetHooks(const SystemHooks *hooks)
{
    systemHooks = *hooks;
}

void SystemGetHooks(SystemHooks *hooks)
{
    *hooks = systemHooks;
}

int SystemGetTime()
{
    if (!systemHooks.timerElapsed)
        return 0;
    int64_t stamp = sys.startStamp;
    return (int)systemHooks.timerElapsed(&stamp);
}

void SystemQuit()
{
    LogPrintf(LOG_BOOT, "SystemQuit: Normal shutdown\n");
    if (systemHooks.postQuit)
        systemHooks.postQuit();
}

void SystemAnimateOnce()
{
    if (systemHooks.animate)
        systemHooks.animate();
}

static volatile sig_atomic_t sysExitLevel;

void SystemExit(int level)
{
    if (systemHooks.exitTrap && !sysExitLevel)
        systemHooks.exitTrap(level);
    if (sysExitLevel) {
        // A fatal exit is already under way: end at once with its level.
        _exit(sysExitLevel & 0xFF);
    }
    sysExitLevel = level ? level : 1;
    if (systemHooks.logCallStack)
        systemHooks.logCallStack();
    if (systemHooks.platformUnInit)
        systemHooks.platformUnInit();
    char text[64];
    snprintf(text, sizeof(text), "Exiting with error level %ld", (long)level);
    if (systemHooks.fatalMessage) {
        systemHooks.fatalMessage(text);
    } else {
        char line[80];
        int len = snprintf(line, sizeof(line), "%s\n", text);
        if (write(STDERR_FILENO, line, (size_t)len) < 0)
            _exit(level & 0xFF);
    }
    _exit(level & 0xFF);
}
