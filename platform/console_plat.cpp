// The terminal as the console window: with --console, every completed
// console line is written to standard output.
#include "platform/console_plat.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/command.h"
#include "core/log.h"

static int consolePlatEnabled;
static int consolePlatInputClosed;
static std::string consolePlatLine;   // the line being read, without its line end
static int consolePlatDropping;       // the line was too long: its rest is skipped

// The input line holds at most 255 characters; one more byte is kept so that
// a carriage return before the line feed never counts.
enum { CONSOLE_PLAT_LINE_MAX = 255 };
// Bytes read from standard input in one poll: an endless line neither grows
// memory nor holds up the main loop.
enum { CONSOLE_PLAT_READ_MAX = 64 * 1024 };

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

static void ConsolePlatLineTooLong()
{
    if (consolePlatDropping)
        return;
    consolePlatDropping = 1;
    LogPrintf(LOG_WARNING, "ConsolePlatPoll: input line is longer than %d characters - the rest is dropped\n",
              CONSOLE_PLAT_LINE_MAX);
}

// Runs the line read so far (cut to the input line's length) and starts the next.
static void ConsolePlatRunLine()
{
    std::string line;
    line.swap(consolePlatLine);
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > CONSOLE_PLAT_LINE_MAX) {
        ConsolePlatLineTooLong();
        line.resize(CONSOLE_PLAT_LINE_MAX);
    }
    consolePlatDropping = 0;
    CommandBlankNuls(line.data(), (int)line.size());
    CommandExecute(line.c_str());
}

void ConsolePlatPoll()
{
    if (!consolePlatEnabled || consolePlatInputClosed)
        return;
    char buf[4096];
    for (int budget = CONSOLE_PLAT_READ_MAX; budget > 0; budget -= (int)sizeof(buf)) {
        struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP)))
            break;
        ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            consolePlatInputClosed = 1;
            // The last line of the input may come without a line end.
            if (!consolePlatLine.empty() || consolePlatDropping)
                ConsolePlatRunLine();
            break;
        }
        for (ssize_t i = 0; i < n; i++) {
            if (buf[i] == '\n')
                ConsolePlatRunLine();
            else if (consolePlatLine.size() <= CONSOLE_PLAT_LINE_MAX)
                consolePlatLine.push_back(buf[i]);
            else
                ConsolePlatLineTooLong();
        }
    }
}
