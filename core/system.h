// The engine's spine: start-up, the fixed-rate main loop, shutdown, the
// engine clock and the fatal exit every module uses when it cannot go on.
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

void SystemInit();
void SystemIdle();
void SystemAnimate();
void SystemDraw();
void SystemQuit();
void SystemUnInit();
[[noreturn]] void SystemExit(int level);
int SystemGetTime();
// The frame time owed per update tick, 1000 / framerate (framerate below 1
// counts as 1).
int SystemFrameMs();
// Sets the main loop's frame clock stamp to now (the first pass does this
// itself; a headless run does it before its clock first moves).
void SystemFrameClockStart();
