// Start-up, the fixed-rate main loop and shutdown. Start-up is an ordered
// table of steps; a step whose module does not exist yet is an empty step
// kept in its place. The ground floor's hooks (clock, quit, fatal exit) are
// plugged in here.
#include "app/system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio/mixer.h"
#include "console/bind.h"
#include "console/command.h"
#include "console/console.h"
#include "console/cvar.h"
#include "core/hash.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/scratch.h"
#include "core/splay.h"
#include "core/str.h"
#include "core/system.h"
#include "data/csv.h"
#include "data/strlist.h"
#include "data/strtable.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "gui/gui.h"
#include "world/actor.h"
#include "world/quadtree.h"
#include "input/input.h"
#include "net/request.h"
#include "net/sock.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/video.h"
#include "platform/sys_plat.h"
#include "print/print.h"
#include "script/event.h"
#include "script/interp.h"
#include "script/sstr.h"
#include "res/res.h"
#include "res/restype.h"

// ---- the ground floor's hooks ----

static void SystemLogCallStack()
{
    // The debug hook that writes the script interpreter's call stack to the LOG_DEBUG channel.
    InterpLogCallStack(LOG_DEBUG);
}

// Null unless SystemSetExitTrap has been called. The checker sets it so a fatal exit ends only the
// file being read.
static void (*systemExitTrap)(int level);

void SystemInstallHooks()
{
    // Static, so the pointer handed to SystemSetHooks stays valid after return. The fields are
    // filled by position, so this order must follow SystemHooks' own.
    static SystemHooks hooks = {
        SysPlatTimerElapsed, SysPlatPostQuit,     SystemAnimate,
        SystemLogCallStack,  SysPlatUnInit,       SysPlatFatalMessage,
    };
    // Refreshed on every install, so a trap set after the first install still reaches the hooks.
    hooks.exitTrap = systemExitTrap;
    SystemSetHooks(&hooks);
}

void SystemSetExitTrap(void (*trap)(int level))
{
    // The trap is kept in the static variable, so the reinstall done later by SystemInitZero keeps
    // it.
    systemExitTrap = trap;
    SystemInstallHooks();
}

// ---- start-up steps ----

static void SystemInitZero()
{
    SystemInstallHooks();
    // Clears every field of sys. Anything that must not be zero, like the next two lines, is set
    // only after this.
    memset(&sys, 0, sizeof(sys));
    sys.sysAutoexecID = -1;
    // snprintf cuts the name to fit appName and always ends it.
    snprintf(sys.appName, sizeof(sys.appName), "%s", SYSTEM_APP_NAME);
}

static void SystemInitLog()
{
    LogInit();
}

static void SystemInitConsole()
{
    ConsoleInit(128, 400);
    ConsoleWindow(0);
}

static void SystemInitBanner()
{
    LogPrintf(LOG_BOOT, "SystemInit: Starting %s\n", sys.appName);
    LogPrintf(LOG_BOOT, "Vorlo version %d.%d (%s)\n", SYSTEM_VERSION_MAJOR, SYSTEM_VERSION_MINOR,
              "release");
}

static void SystemInitProbe()
{
    SysPlatInfo();
    int availableK, totalK;
    SysPlatMemory(&availableK, &totalK);
    LogPrintf(LOG_BOOT, "Running on OS: %s Version: %s\n", sys.osName, sys.osVersion);
    LogPrintf(LOG_BOOT, "Desktop settings: %dx%dx%d-bit color, Driver: %s\n", sys.desktopWidth,
              sys.desktopHeight, sys.desktopBitsPerPixel, sys.driverDesc);
    LogPrintf(LOG_BOOT, "Memory Available: %dK / %dK\n", availableK, totalK);
}

static void SystemInitRandom()
{
    // With --seed, runs are repeatable; otherwise the current time in seconds is the seed.
    srand(sysPlatOptions.hasSeed ? sysPlatOptions.seed : (unsigned)time(nullptr));
}

static void SystemInitClock()
{
    SysPlatTimerInit();
    sys.startStamp = SysPlatTimerNow();
}

static void SystemInitPools()
{
    SStrInit();
    ScratchInit();
    SplayTreeNodePoolInit();
    ResTypeInit();
    HashTableEntryPoolInit();
    Str256Init();
    StrTableInit();
    CVarInit();
}

static void SystemInitDebugVars()
{
    sys.cvDebugXFilePathSearch = CVarCreateInt("DebugXFilePathSearch", 0, CVAR_FLAG_SAVE);
    sys.cvDebugConsole = CVarCreateInt("DebugConsole", 0, 0);
}

static void SystemInitModules()
{
    XZipInit();
    XFileInit();
    XDirInit();
    CommandInit();
    QuadTreeInit();
    ActorListsInit();
    SockInit();
}

static void SystemInitAutoexecCfg()
{
    // Marked runsContent in the table below, so this step is skipped under --check.
    CommandParseFile("autoexec.cfg");
}

static void SystemInitVars()
{
    // Read by the "resources" step that follows as the argument to ResInit.
    sys.cvMainAlloc = CVarCreateInt("mainAlloc", 36, CVAR_FLAG_ENGINE);
    sys.cvLanguage = CVarCreateString("LANGUAGE", "english", CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
    sys.cvGamePath = CVarCreateString("GAMEPATH", "", CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
    sys.cvScreenMaxX = CVarCreateInt("SCREEN_MAX_X", 640, CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
    sys.cvScreenMaxY = CVarCreateInt("SCREEN_MAX_Y", 480, CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
    sys.cvScreenBytesPerPixel =
        CVarCreateInt("SCREEN_BYTES_PER_PIXEL", 2, CVAR_FLAG_ENGINE | CVAR_FLAG_SAVE);
    // The default of 16 gives SystemFrameMs() 1000 / 16 = 62 ms per tick.
    sys.cvFramerate = CVarCreateInt("framerate", 16, CVAR_FLAG_SAVE);
    sys.cvFreeze = CVarCreateInt("freeze", 0, 0);
    sys.cvSystemVideoClear = CVarCreateInt("systemVideoClear", 0, CVAR_FLAG_SAVE);
    sys.cvForceImageUncompress = CVarCreateInt("ForceImageUncompress", 0, CVAR_FLAG_SAVE);
    sys.cvUseHardwareBlit = CVarCreateInt("UseHardwareBlit", 1, CVAR_FLAG_SAVE);
    sys.cvUseHardwareMouse = CVarCreateInt("UseHardwareMouse", 0, CVAR_FLAG_SAVE);
    sys.cvForcePropNameLower = CVarCreateInt("ForcePropNameLower", 1, CVAR_FLAG_SAVE);
    sys.cvPrinter = CVarCreateString("printer", "", CVAR_FLAG_SAVE);
    sys.cvDebugProfileScript = CVarCreateInt("DebugProfileScript", 0, CVAR_FLAG_SAVE);
    sys.cvDebugShowRelease = CVarCreateInt("DebugShowRelease", 0, CVAR_FLAG_SAVE);
    sys.cvDebugActorOutline = CVarCreateInt("DebugActorOutline", 0, CVAR_FLAG_SAVE);
    sys.cvDebugActorQuadTree = CVarCreateInt("DebugActorQuadTree", 0, CVAR_FLAG_SAVE);
    sys.cvDebugFullscreen = CVarCreateInt("DebugFullscreen", 0, CVAR_FLAG_SAVE);
    sys.cvDebugResVerbose = CVarCreateInt("DebugResVerbose", 0, CVAR_FLAG_SAVE);
    sys.cvDebugTileOutline = CVarCreateInt("DebugTileOutline", 0, CVAR_FLAG_SAVE);
    sys.cvDebugTileDrawCollision = CVarCreateInt("DebugTileDrawCollision", 0, CVAR_FLAG_SAVE);
}

static void SystemInitResources()
{
    ResInit(CVarGetIntValue(sys.cvMainAlloc));
}

static void SystemInitLanguageTable()
{
    StrTableSelect(StrTableCreate("language_table"));
}

static void SystemInitDevices()
{
    PrintInit();
    AudioPreInit();   // the stream pool, the output's buffers and lock
    VideoInit();   // the 16-bit masks 0xF800/0x07E0/0x001F and the display platform
    InputInit();
    BindInit();
}

static void SystemInitConsoleBinding()
{
    CommandExecute("bind tilde toggleconsole");
}

static void SystemInitScript()
{
    CodeInit();   // reads qz.ini; starts the compiler, the interpreter and the decompiler
}

static void SystemInitGuiInput()
{
    InputAddHandler(GuiInput);
}

static void SystemInitAudio()
{
    sys.cvAudioFrequency = CVarCreateInt("audio_frequency", 22050, CVAR_FLAG_SAVE);
    sys.cvAudioChannelNum = CVarCreateInt("audio_channelnum", 8, CVAR_FLAG_SAVE);
    sys.cvAudioSampleSize = CVarCreateInt("audio_samplesize", 2, CVAR_FLAG_SAVE);
    AudioInit(CVarGetIntValue(sys.cvAudioFrequency), CVarGetIntValue(sys.cvAudioSampleSize),
              CVarGetIntValue(sys.cvAudioChannelNum), 0);
}

static void SystemInitPrimary()
{
    VideoSetPrimary(CVarGetIntValue(sys.cvScreenMaxX), CVarGetIntValue(sys.cvScreenMaxY),
                    CVarGetIntValue(sys.cvScreenBytesPerPixel), 1);
    ConsoleWindow(0);
}

// Only 1-byte-per-pixel screens use a palette. With the default SCREEN_BYTES_PER_PIXEL of 2, this
// step does nothing.
static void SystemInitPalette()
{
    if (CVarGetIntValue(sys.cvScreenBytesPerPixel) != 1)
        return;
    Image *image = (Image *)ResAlloc("default_palette.pcx", 0);
    // The palette is set only when the loaded picture has a surface that carries one.
    if (image->imSurface && image->imSurface->vsPalette)
        VideoSetPalette(image->imSurface->vsPalette);
}

static void SystemInitCursor()
{
    InputSetCursor(ResAlloc("default_cursor.pcx", 0));
}

static void SystemInitClearMarks()
{
    // Everything loaded so far survives any later release to a mark.
    ResMark("");
}

static void SystemInitDrawEnable()
{
    sys.sysDrawEnabled = 1;
}

static void SystemInitBoot()
{
    ScriptBoot();   // "autoexec.qz" loads and receives @BOOT
    // Boot is over, so the phase flag returns to 0. The checker sets and clears the same flag
    // around its own type declarations.
    sysBootPhase = 0;
}

static void SystemInitReport()
{
    LogPrintf(LOG_BOOT, "ms per frame is %d\n", SystemFrameMs());
    LogPrintf(LOG_BOOT, "CVar list as of system startup\n");
    for (int i = 0; i < CVarCount(); i++) {
        CVar *cv = CVarGet(i);
        LogPrintf(LOG_BOOT, "CVAR %3d. %-25s %s\n", i, cv->name, CVarGetText(cv));
    }
    LogPrintf(LOG_BOOT, "%d cvars\n", CVarCount());
    LogPrintf(LOG_BOOT, "SystemInit: Vorlo startup complete\n");
}

static void SystemInitTimes()
{
    int t = SystemGetTime();
    // For example, t = 2345 prints "2.345s".
    LogPrintf(LOG_BOOT, "SystemInit: Startup time was %d.%03ds\n", t / 1000, t % 1000);
    LogPrintf(LOG_BOOT, "SystemInit: Initial dynamic allocation was %dK\n",
              (int)(MemTotal() / 1024));
}

// Entries that leave out runsContent get false, so they run under --check too.
struct SystemInitStep {
    const char *name;
    void (*run)();
    bool runsContent;   // left out when the content is only checked (--check)
};

static const SystemInitStep systemInitSteps[] = {
    {"zero the system record", SystemInitZero},
    {"logging", SystemInitLog},
    {"console", SystemInitConsole},
    {"banner", SystemInitBanner},
    {"platform probe", SystemInitProbe},
    {"random seed", SystemInitRandom},
    {"engine clock", SystemInitClock},
    {"pools and tables", SystemInitPools},
    {"debug variables", SystemInitDebugVars},
    {"modules", SystemInitModules},
    {"autoexec.cfg", SystemInitAutoexecCfg, true},
    {"configuration variables", SystemInitVars},
    {"resources", SystemInitResources},
    {"language table", SystemInitLanguageTable},
    {"devices", SystemInitDevices},
    {"console binding", SystemInitConsoleBinding},
    {"script system", SystemInitScript},
    {"GUI input handler", SystemInitGuiInput},
    {"audio", SystemInitAudio},
    {"primary surface", SystemInitPrimary},
    {"palette", SystemInitPalette},
    {"cursor", SystemInitCursor},
    {"mark stack", SystemInitClearMarks},
    {"drawing", SystemInitDrawEnable},
    {"autoexec.qz", SystemInitBoot, true},
    {"report", SystemInitReport},
    {"start-up times", SystemInitTimes},
};
// Adding or removing a step means updating this count.
static_assert(sizeof(systemInitSteps) / sizeof(systemInitSteps[0]) == 27);

void SystemInit()
{
    // Steps flagged runsContent (autoexec.cfg and autoexec.qz) run only when no check path is set.
    // Every other step runs in table order.
    for (const SystemInitStep &step : systemInitSteps)
        if (!(step.runsContent && sysPlatOptions.check))
            step.run();
}

// ---- clock ----

int SystemFrameMs()
{
    // When the framerate variable does not exist, rate falls back to 16.
    int rate = CVarGetIntValue(sys.cvFramerate);
    if (!sys.cvFramerate)
        rate = 16;
    if (rate < 1)
        rate = 1;
    // A frame takes at least 1 ms: a faster rate would owe nothing per tick
    // and the catch-up loop would never end.
    if (rate > 1000)
        rate = 1000;
    // Examples: rate 16 gives 62, rate 60 gives 16, and rate 2000 is first clamped to 1000 and
    // gives 1.
    return 1000 / rate;
}

void SystemFrameClockStart()
{
    sys.frameClockStamp = SysPlatTimerNow();
    sys.frameClockStarted = 1;
}

// ---- main loop ----

// The quit chord: Q held with either Control or Alt.
static int SystemQuitChordDown()
{
    return InputKeyCheck(INPUT_CODE_Q) &&
           (InputKeyCheck(INPUT_CODE_RIGHTCONTROL) || InputKeyCheck(INPUT_CODE_RIGHTALT) ||
            InputKeyCheck(INPUT_CODE_LEFTCONTROL) || InputKeyCheck(INPUT_CODE_LEFTALT));
}

void SystemIdle()
{
    // overruns counts consecutive ticks in this call whose own work ran past a frame. catchUp
    // marks every tick after the first in this call as dropped.
    int overruns = 0;
    int catchUp = 0;

    if (SystemQuitChordDown()) {
        LogPrintf(LOG_BOOT, "Quitting via Alt/Command - Q\n");
        SystemQuit();
    }
    if (!sys.frameClockStarted)
        SystemFrameClockStart();

    int64_t dt = SysPlatTimerElapsed(&sys.frameClockStamp);
    int now = SystemGetTime();

    // The sum is done in 64 bits, then narrowed. A negative result is logged as a rollover and
    // reset to 0.
    sys.sysAccumMs = (int32_t)((int64_t)sys.sysAccumMs + dt);
    if (sys.sysAccumMs < 0) {
        sys.sysAccumMs = 0;
        LogPrintf(LOG_BOOT, "SystemIdle: Timing rollover\n");
    }
    // A framerate below 1 is written back as 1, so the stored value matches the clamp in
    // SystemFrameMs.
    if (CVarGetIntValue(sys.cvFramerate) < 1 && sys.cvFramerate)
        CVarSetInt(sys.cvFramerate, 1);
    sys.sysFrameMs = SystemFrameMs();

    // Less than one frame owed: sleep 3 ms and draw nothing this call.
    if (sys.sysAccumMs < sys.sysFrameMs) {
        SysPlatSleep(3);
        return;
    }

    // One pass per owed frame. For example, with 62 ms frames and 130 ms accumulated, two ticks
    // run (the second is counted dropped) and 6 ms carry over.
    do {
        AudioIdle();   // the audio output refills its buffers
        sys.sysTicks++;
        InputTickBegin(sys.sysTicks);
        // While frozen, ticks and audio still advance, but input and animation do not.
        if (CVarGetIntValue(sys.cvFreeze) == 0) {
            InputUpdate(sys.sysFrameMs);
            SystemAnimate();
        }
        if (catchUp)
            sys.sysDroppedFrames++;
        sys.sysAccumMs -= sys.sysFrameMs;
        catchUp = 1;

        int64_t t = SysPlatTimerElapsed(&sys.frameClockStamp);
        if (t < 0) {
            LogPrintf(LOG_BOOT, "SystemIdle: Timing rollover\n");
            t = 0;
        }
        // A tick that took longer than a frame adds none of its time, so slow work cannot keep
        // growing the debt. After 101 such ticks in a row the system exits.
        if (t > sys.sysFrameMs) {
            overruns++;
            t = 0;
            if (overruns > 100) {
                LogPrintf(LOG_ERROR,
                          "SystemIdle: Low framerate limit hit, machine too slow - giving up\n");
                SystemExit(SYSTEM_EXIT_TABLE);
            }
        } else {
            overruns = 0;
        }
        sys.sysAccumMs = (int32_t)((int64_t)sys.sysAccumMs + t);
    } while (sys.sysAccumMs >= sys.sysFrameMs);

    // Draws once per call, after all owed ticks, however many ran.
    SystemDraw();
    sys.sysTime = now;
}

void SystemAnimate()
{
    sys.sysFrames++;
    PrintAnimate();   // finished print jobs are removed
    SockAnimateAll();
    RequestAnimateAll();
    // Then GUI event 22 (animate) goes to each top-level GUI resource in list
    // order.
    GuiAnimateAll();
}

void SystemDraw()
{
    // Stays off until the "drawing" start-up step, so nothing is drawn before then.
    if (!sys.sysDrawEnabled)
        return;
    int t0 = SystemGetTime();
    GuiDrawAll();
    // The software cursor is drawn here.
    InputDrawCursor();
    VideoFlip();
    // The next frame: cleared whole, or only the strips beyond the 640 x 480
    // game area painted black.
    VideoSurface *primary = VideoGetPrimary();
    if (CVarGetIntValue(sys.cvSystemVideoClear)) {
        VideoClear(primary, 0);
    } else {
        // EDITOR_MAX_X and EDITOR_MAX_Y are looked up by name; this file does not create them.
        int maxX = CVarGetIntValue(CVarFind("EDITOR_MAX_X"));
        int maxY = CVarGetIntValue(CVarFind("EDITOR_MAX_Y"));
        VideoRect clip;
        // The current clip is saved into clip and restored after the two black strips are drawn.
        VideoSetClip(primary, 0, 0, maxX, maxY, &clip);
        VideoDrawRect(primary, 640, 0, maxX, maxY, 0, 0, 0);
        VideoDrawRect(primary, 0, 480, 640, maxY, 0, 0, 0);
        VideoSetClipRect(primary, &clip, nullptr);
    }
    VideoResetClip(primary);
    int d = SystemGetTime() - t0;
    sys.sysDrawTotalMs += d;
    sys.sysLastDrawMs = d;
}

// ---- shutdown ----

void SystemUnInit()
{
    // Taken before anything shuts down. It serves as the total run time and as the start point for
    // measuring shutdown time.
    int total = SystemGetTime();
    LogPrintf(LOG_BOOT, "SystemUnInit: Shutting down vorlo\n");

    // Modules shut down roughly in reverse of start-up, and the log closes last so these final
    // reports can still be written.
    VideoUnInit();
    ImageCacheUnInit();
    AudioUnInit();   // with its output and stream pool
    InputUnInit();
    BindUnInit();
    CodeUnInit();   // the interpreter, with the compiler
    ConsoleUnInit();
    PrintUnInit();
    SockUnInit();
    ActorListsUnInit();
    QuadTreeUnInit();
    CommandUnInit();
    CVarUnInit();
    XDirUnInit();
    XFileUnInit();
    // Tables and string lists keep their indexes on the heap.
    CSVUnInit();
    StrListUnInit();
    ResUnInit();
    SplayTreeNodePoolUnInit();
    ResTypeUnInit();
    ScratchUnInit();
    StrTableUnInit();
    XZipUnInit();
    Str256UnInit();
    HashTableEntryPoolUnInit();
    SStrUnInit();

    LogPrintf(LOG_BOOT, "SystemUnInit: Total system time %d.%03ds\n", total / 1000, total % 1000);
    LogPrintf(LOG_BOOT, "SystemUnInit: Total frames was %d (%d dropped)\n", sys.sysFrames,
              sys.sysDroppedFrames);
    int drawn = sys.sysFrames - sys.sysDroppedFrames;
    // Averaged over drawn frames only. For example, 1000 frames with 100 dropped and 1800 ms of
    // drawing give 2.00 ms, reported as 500 fps.
    float average = drawn > 0 ? (float)sys.sysDrawTotalMs / (float)drawn : 0.0f;
    float projected = 1000.0f / average;
    LogPrintf(LOG_BOOT, "SystemUnInit: Average Draw Time %1.2fms (Projected Frame rate %1.2f fps)\n",
              (double)average, (double)projected);
    int shutdown = SystemGetTime() - total;
    LogPrintf(LOG_BOOT, "SystemUnInit: Shutdown time was %d.%03ds\n", shutdown / 1000,
              shutdown % 1000);
    LogUnInit();
}
