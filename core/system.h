// What every module needs of the running system: the system record with its
// frame counters, the engine clock, the quit request and the fatal exit.
// Start-up, the main loop and shutdown live on the top floor (app/system);
// the top floor plugs the platform, the script call stack and the update
// tick in here through SystemSetHooks, so this floor calls nothing above it.
#pragma once
#include <cstdint>

typedef int ResID;
struct CVar;

enum {
    SYSTEM_EXIT_FATAL = 314,      // fatal internal error
    SYSTEM_EXIT_TABLE = 1,        // exhausted fixed table, frame-rate limit
    SYSTEM_EXIT_MALLOC = 666      // failed plain allocation
};

#define SYSTEM_APP_NAME "Vorlo"
#define SYSTEM_VERSION_MAJOR 1
#define SYSTEM_VERSION_MINOR 4

struct System {
    ResID sysAutoexecID;
    int desktopBitsPerPixel, desktopWidth, desktopHeight;
    char driverDesc[128];
    char osName[128];
    char osVersion[256];
    char appName[128];
    int sysDrawEnabled;
    int sysFrames;
    int sysDroppedFrames;
    int sysFrameMs;
    int sysDrawTotalMs, sysLastDrawMs;
    int64_t frameClockStamp;
    int frameClockStarted;
    int32_t sysAccumMs;
    int sysTime;
    int64_t startStamp;
    int sysTicks;                 // update ticks run by the main loop, frozen or not

    CVar *cvDebugXFilePathSearch, *cvDebugConsole, *cvMainAlloc, *cvLanguage, *cvGamePath;
    CVar *cvScreenMaxX, *cvScreenMaxY, *cvScreenBytesPerPixel, *cvFramerate, *cvFreeze;
    CVar *cvSystemVideoClear, *cvForceImageUncompress, *cvUseHardwareBlit, *cvUseHardwareMouse;
    CVar *cvForcePropNameLower, *cvPrinter, *cvDebugProfileScript, *cvDebugShowRelease;
    CVar *cvDebugActorOutline, *cvDebugActorQuadTree, *cvDebugFullscreen, *cvDebugResVerbose;
    CVar *cvDebugTileOutline, *cvDebugTileDrawCollision;
    CVar *cvAudioFrequency, *cvAudioChannelNum, *cvAudioSampleSize;
};

extern System sys;
extern int sysBootPhase;

// What the top floor plugs in. A hook left null does nothing (the clock
// then stands at 0), so the ground floor works before start-up has run.
struct SystemHooks {
    int64_t (*timerElapsed)(int64_t *stamp);   // ms since *stamp, which becomes now
    void (*postQuit)();                        // asks the main loop to end
    void (*animate)();                         // one update tick
    void (*logCallStack)();                    // the script call stack, on a fatal exit
    void (*platformUnInit)();                  // the platform goes down before the message
    void (*fatalMessage)(const char *text);    // "Exiting with error level N"
    // Optional: called first by a fatal exit with its level. A trap that does
    // not return (the fuzz harness jumps back to its entry) ends the work in
    // hand instead of the process; one that returns lets the exit go on.
    void (*exitTrap)(int level);
};

void SystemSetHooks(const SystemHooks *hooks);
void SystemGetHooks(SystemHooks *hooks);

// Milliseconds since start-up.
int SystemGetTime();
// Logs the normal shutdown and asks the main loop to end.
void SystemQuit();
// Runs one update tick without drawing (the nextframe command).
void SystemAnimateOnce();
[[noreturn]] void SystemExit(int level);
