// The terminal as the console window: with --console, every completed
// console line is written to standard output.
#include "platform/console_plat.h"

#include <cstdio>

static int consolePlatEnabled;

void ConsolePlatEnable(int enabled)
{
    consolePlatEnabled = enabled;
}

int ConsolePlatEnabled()
{
    return consolePlatEnabled;
}

void ConsolePlatLineCompleted(const char *line)
{
    if (!consolePlatEnabled)
        return;
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void ConsolePlatWindow(int show)
{
    // The terminal is always there; nothing opens or closes.
}
