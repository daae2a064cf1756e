// The terminal as the console window: with --console, every completed
// console line is written to standard output.
#include "platform/console_plat.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/command.h"

static int consolePlatEnabled;
static int consolePlatInputClosed;
static std::string consolePlatPending;   // input read so far, without a line end

// The input line holds at most 255 characters.
enum { CONSOLE_PLAT_LINE_MAX = 255 };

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

void ConsolePlatPoll()
{
    if (!consolePlatEnabled || consolePlatInputClosed)
        return;
    for (;;) {
        struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP)))
            break;
        char buf[4096];
        ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            consolePlatInputClosed = 1;
            break;
        }
        consolePlatPending.append(buf, (size_t)n);
    }
    size_t start = 0, end;
    while ((end = consolePlatPending.find('\n', start)) != std::string::npos) {
        std::string line = consolePlatPending.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > CONSOLE_PLAT_LINE_MAX)
            line.resize(CONSOLE_PLAT_LINE_MAX);
        CommandExecute(line.c_str());
    }
    consolePlatPending.erase(0, start);
    if (consolePlatInputClosed && !consolePlatPending.empty()) {
        // The last line of the input may come without a line end.
        std::string line = consolePlatPending.substr(0, CONSOLE_PLAT_LINE_MAX);
        consolePlatPending.clear();
        CommandExecute(line.c_str());
    }
}
