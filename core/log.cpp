// Logging channels. Each message opens, appends to and closes its channel's
// file, so a log is complete up to the last message even if the process dies.
#include "core/log.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/system.h"

struct LogChannel {
    char name[64];
    char prefix[6];
    char fileName[66];
    int enabled;
    int toConsole;
    int toDebugger;
    int atLineStart;
    int constant;
};

static LogChannel logChannels[LOG_CHANNEL_TABLE_SIZE] = {
    {"boot", "bt!: ", "boot.log", 1, 1, 1, 1, LOG_BOOT},
    {"error", "err: ", "error.log", 1, 1, 1, 1, LOG_ERROR},
    {"qzsnoop", "", "qzsnoop.log", 0, 1, 1, 1, LOG_QZSNOOP},
    {"debug", "dbg: ", "debug.log", 0, 0, 0, 0, LOG_DEBUG},
    {"warning", "wrn: ", "warning.log", 0, 1, 1, 1, LOG_WARNING},
    {"res_load", "rld: ", "res_load.log", 0, 1, 1, 1, LOG_RES_LOAD},
    {"", "", "", 0, 0, 0, 1, 6},
};

static int logInitialised;
static void (*logConsoleSink)(const char *text);
static void (*logCapture)(int channel, const char *text);

void LogSetCapture(void (*capture)(int channel, const char *text))
{
    logCapture = capture;
}

void LogSetConsoleSink(void (*sink)(const char *text))
{
    logConsoleSink = sink;
}

// The copy of a channel that goes to the console, once the console is there.
static void LogToConsole(const char *text)
{
    if (logConsoleSink)
        logConsoleSink(text);
}

// Plain system calls only: no heap and no stdio lock, so the fatal signal
// path can still log whatever state the interrupted code left behind.
static void LogWrite(int fd, const char *text)
{
    size_t len = strlen(text);
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n <= 0)
            return;
        text += n;
        len -= (size_t)n;
    }
}

// The platform's debugger output is standard error.
static void LogToDebugger(const char *text)
{
    LogWrite(STDERR_FILENO, text);
}

void LogPreInit()
{
    LogPrintf(LOG_DEBUG, "LogPreInit\n");
}

void LogInit()
{
    if (logInitialised)
        return;
    for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++) {
        LogChannel *ch = &logChannels[i];
        if (!ch->name[0] || i == LOG_ERROR)
            continue;
        if (ch->fileName[0])
            remove(ch->fileName);
        ch->atLineStart = 1;
    }
    for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++) {
        if (logChannels[i].name[0] && logChannels[i].constant != i) {
            // Logging cannot be trusted here, so this goes to standard output.
            fprintf(stdout, "LogInit: Mismatched log constant for entry %d - bailing\n", i);
            fflush(stdout);
            SystemExit(SYSTEM_EXIT_FATAL);
        }
    }
    logInitialised = 1;
}

void LogUnInit()
{
    LogPrintf(LOG_BOOT, "LogUnInit: UnInitializing Logger\n");
}

int LogPrintf(int channel, const char *fmt, ...)
{
    if (channel < 0 || channel >= LOG_CHANNEL_TABLE_SIZE)
        return 0;
    LogChannel *ch = &logChannels[channel];
    if (logCapture) {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        logCapture(channel, text);
        return (int)strlen(text);
    }
    if (!ch->enabled)
        return 0;
    if (!logInitialised)
        LogInit();

    int file = ch->fileName[0] ? open(ch->fileName, O_WRONLY | O_APPEND | O_CREAT, 0644) : -1;
    if (ch->atLineStart) {
        if (ch->toDebugger)
            LogToDebugger(ch->prefix);
        if (ch->toConsole)
            LogToConsole(ch->prefix);
        if (file >= 0)
            LogWrite(file, ch->prefix);
    }

    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    if (ch->toDebugger)
        LogToDebugger(text);
    if (ch->toConsole)
        LogToConsole(text);
    if (file >= 0)
        LogWrite(file, text);

    size_t len = strlen(text);
    ch->atLineStart = (len > 1 && text[len - 1] == '\n') ? 1 : 0;
    if (file >= 0)
        close(file);
    return (int)len;
}

int LogChannelSwitch(const char *name, int enabled)
{
    if (!name)
        return 0;
    for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++) {
        if (logChannels[i].name[0] && strcasecmp(logChannels[i].name, name) == 0) {
            logChannels[i].enabled = enabled;
            return 1;
        }
    }
    return 0;
}

const char *LogChannelName(int channel)
{
    if (channel < 0 || channel >= LOG_CHANNEL_TABLE_SIZE)
        return "";
    return logChannels[channel].name;
}

int LogChannelEnabled(int channel)
{
    if (channel < 0 || channel >= LOG_CHANNEL_TABLE_SIZE)
        return 0;
    return logChannels[channel].enabled;
}
