// The console line ring. Lines are fixed width: characters beyond the width
// are dropped, and once the ring is full the oldest line goes.
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "platform/console_plat.h"

static struct {
    int width;
    int count;
    char *buffer;
    int first;        // index of the oldest line
    int current;      // index of the line being written
    int completed;    // at most count - 1
    int column;       // characters in the current line
} con;

// The log's console copy.
static void ConsoleLogSink(const char *text)
{
    ConsolePrintf("%s", text);
}

void ConsoleInit(int lineWidth, int lineCount)
{
    if (con.buffer)
        return;
    con.width = lineWidth;
    con.count = lineCount;
    con.buffer = (char *)MemAlloc((size_t)lineWidth * lineCount);
    memset(con.buffer, 0, (size_t)lineWidth * lineCount);
    con.first = con.current = con.completed = con.column = 0;
    LogSetConsoleSink(ConsoleLogSink);
}

static char *ConsoleLine(int index)
{
    return con.buffer + (size_t)index * con.width;
}

static void ConsoleCompleteLine()
{
    ConsoleLine(con.current)[con.column] = 0;
    ConsolePlatLineCompleted(ConsoleLine(con.current));
    con.completed++;
    con.current = (con.current + 1) % con.count;
    if (con.current == con.first) {
        con.first = (con.first + 1) % con.count;
        con.completed--;
    }
    memset(ConsoleLine(con.current), 0, (size_t)con.width);
    con.column = 0;
}

void ConsolePrintf(const char *fmt, ...)
{
    if (!con.buffer)
        return;
    char text[2048];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    for (const char *p = text; *p; p++) {
        if (*p == '\n') {
            ConsoleCompleteLine();
        } else if (con.column < con.width - 1) {
            char *line = ConsoleLine(con.current);
            line[con.column++] = *p;
            line[con.column] = 0;
        }
    }
}

const char *ConsoleGetLine(int n)
{
    if (!con.buffer)
        return "";
    if (n < 0 || n >= con.completed)
        return ConsoleLine(con.current);
    return ConsoleLine((con.first + n) % con.count);
}

int ConsoleLineCount()
{
    return con.completed;
}

void ConsoleWindow(int show)
{
    ConsolePlatWindow(show);
}

void ConsoleUnInit()
{
    if (!con.buffer)
        return;
    con.buffer = (char *)MemFree(con.buffer, (long)con.width * con.count);
    LogSetConsoleSink(nullptr);
    LogPrintf(LOG_BOOT, "ConsoleUnInit: UnInitializing Console\n");
}
