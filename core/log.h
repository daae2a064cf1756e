// Logging: the engine's one diagnostic output, six channels each with its own
// file in the working directory, a line prefix, and console/debugger copies.
#pragma once

enum {
    LOG_BOOT = 0,
    LOG_ERROR = 1,
    LOG_QZSNOOP = 2,
    LOG_DEBUG = 3,
    LOG_WARNING = 4,
    LOG_RES_LOAD = 5,
    LOG_CHANNEL_TABLE_SIZE = 7  // six channels and the blank sentinel
};

int LogPrintf(int channel, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void LogPreInit();
// Where the channels' console copies go: the console registers itself when
// it starts and unregisters when it ends (null: no console copy).
void LogSetConsoleSink(void (*sink)(const char *text));
void LogInit();
void LogUnInit();
// Hands every message of every channel, switched on or not, to capture
// instead of the files, the console and the debugger (null: back to
// normal). Used by the checking tool, which reports what the readers say and
// writes nothing into the game.
void LogSetCapture(void (*capture)(int channel, const char *text));

// Channel switch of the `log` command: names compare without regard to case.
// Returns 1 when a channel of that name exists.
int LogChannelSwitch(const char *name, int enabled);
// Table access for listings (index 0 .. LOG_CHANNEL_TABLE_SIZE - 1).
const char *LogChannelName(int channel);
int LogChannelEnabled(int channel);
