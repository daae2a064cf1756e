// The Linux system layer under the engine core: process set-up, the message
// loop on SDL's event queue, the monotonic clock, the machine probe, fatal
// signals, the message box and URL opening.
#pragma once
#include <csignal>
#include <cstdint>

// The command line, as parsed by main.
struct SysPlatOptions {
    int windowed;
    int headless;
    int frames;            // quit after this many update ticks; -1: run on
    int console;
    int hasSeed;
    unsigned seed;
    const char *gameDir;
    const char *screenshot;
    const char *input;
    const char *audioOut;
    const char *printDir;
    const char *check;     // --check PATH: the content is read, never run
};

extern SysPlatOptions sysPlatOptions;

// Arms the fatal signal handlers on an alternate stack.
void SysPlatArmFatalHandlers();
// SIGTERM and SIGINT: the first sets sysPlatTerminationSignal (its number),
// a second ends the process at once. Armed by SysPlatInit.
void SysPlatArmTerminationHandlers();
// Set by a termination signal and never cleared: a running script stops at
// its next backward jump or call; the message loop shuts down normally.
extern volatile sig_atomic_t sysPlatTerminationSignal;
// Starts SDL (the dummy drivers when headless). Returns 0 on failure.
int SysPlatInit();
void SysPlatUnInit();
void SysPlatSetPriority(int mode);
void SysPlatInfo();
// Available and total physical memory in KB.
void SysPlatMemory(int *availableK, int *totalK);

// Dispatches every waiting event; a termination signal becomes SystemQuit.
// Returns 1 once the quit message has come.
int SysPlatPumpMessages();
void SysPlatPostQuit();

void SysPlatTimerInit();
int64_t SysPlatTimerNow();
// Milliseconds between *stamp and now; the stamp becomes now. Null yields 0.
int64_t SysPlatTimerElapsed(int64_t *stamp);
double SysPlatTimerSeconds();
void SysPlatSleep(int ms);

// Shows the fatal exit's message box (standard error only when headless).
void SysPlatFatalMessage(const char *text);
int SysPlatBrowserOpenURL(const char *url);
