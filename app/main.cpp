// The vorlo program: reads the command line, enters the game directory,
// registers the engine's built-in types and constants in a fixed order, then
// runs start-up, the main loop and shutdown.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/main.h"
#include "app/system.h"
#include "audio/sound.h"
#include "core/endian.h"
#include "core/log.h"
#include "core/system.h"
#include "data/csv.h"
#include "data/strlist.h"
#include "gui/gui.h"
#include "gui/gui_animation.h"
#include "gui/gui_button.h"
#include "gui/gui_editor_layer.h"
#include "gui/gui_layer.h"
#include "gui/gui_textinput.h"
#include "gui/gui_listbox.h"
#include "gui/gui_scrollbar.h"
#include "gui/gui_tilemap.h"
#include "world/actor.h"
#include "world/tile.h"
#include "world/tilemap.h"
#include "gui/gui_particles.h"
#include "gfx/animation.h"
#include "gfx/image.h"
#include "gfx/line.h"
#include "gfx/particles.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "net/request.h"
#include "platform/console_plat.h"
#include "platform/headless.h"
#include "platform/input_replay.h"
#include "platform/sys_plat.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/event.h"
#include "script/sysvar.h"
#include "script/lib_time.h"

#ifndef VORLO_FUZZ
// Shared by --help, which prints it to standard output and exits 0, and by every usage error,
// which prints it to standard error and exits 2.
static const char mainUsage[] =
    "Usage: vorlo [OPTIONS] [GAMEDIR]\n"
    "\n"
    "Runs the game in GAMEDIR (default: the current directory).\n"
    "\n"
    "Options:\n"
    "  --windowed           run in a window instead of full screen\n"
    "  --headless           no display and no sound device; virtual clock\n"
    "  --frames N           quit normally once N update ticks have run\n"
    "  --screenshot FILE    at shutdown, write the last presented frame to FILE (PNG)\n"
    "  --input FILE         replay input events from FILE\n"
    "  --console            run console commands typed on standard input\n"
    "  --seed N             seed the random generator with N instead of the time\n"
    "  --audio-out FILE     write the mixed sound output to FILE (WAV)\n"
    "  --print-dir DIR      write print jobs to DIR/printjob_<id>.pdf\n"
    "  --check PATH         check a game directory or one file without running it;\n"
    "                       prints each problem as file:line: message and exits\n"
    "                       0 when all is well, 1 when a problem was found\n"
    "  --help               show this help\n"
    "  --version            show the version\n";

// Exits with status 2, the same status the checking tool returns when a path cannot be checked.
static void MainUsageExit()
{
    fputs(mainUsage, stderr);
    exit(2);
}

// Accepts a decimal number from 0 to max and nothing else. Empty text, trailing characters,
// out-of-range input (errno set) and negative values fail. For example, "12x" stops end at 'x' and
// fails, and "4294967296" with max UINT_MAX fails.
static bool MainParseUnsigned(const char *text, long long max, long long *out)
{
    if (!text || !*text)
        return false;
    char *end;
    // strtoll sets errno only on failure, so a leftover errno from earlier would otherwise reject
    // good input.
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (*end || errno || v < 0 || v > max)
        return false;
    *out = v;
    return true;
}

static void MainParseOptions(int argc, char **argv)
{
    SysPlatOptions &o = sysPlatOptions;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // Takes the following argument as this option's value and advances i so the loop does not
        // read it again. An option given last, with no value after it, is a usage error.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                MainUsageExit();
            return argv[++i];
        };
        long long n;
        if (!strcmp(arg, "--help")) {
            fputs(mainUsage, stdout);
            exit(0);
        } else if (!strcmp(arg, "--version")) {
            printf("%s %d.%d\n", SYSTEM_APP_NAME, SYSTEM_VERSION_MAJOR, SYSTEM_VERSION_MINOR);
            exit(0);
        } else if (!strcmp(arg, "--windowed")) {
            o.windowed = 1;
        } else if (!strcmp(arg, "--headless")) {
            o.headless = 1;
        } else if (!strcmp(arg, "--console")) {
            o.console = 1;
        } else if (!strcmp(arg, "--frames")) {
            // The limit INT_MAX keeps the cast to int exact.
            if (!MainParseUnsigned(value(), INT_MAX, &n))
                MainUsageExit();
            o.frames = (int)n;
        } else if (!strcmp(arg, "--seed")) {
            // The limit UINT_MAX keeps the cast to unsigned exact.
            if (!MainParseUnsigned(value(), UINT_MAX, &n))
                MainUsageExit();
            o.hasSeed = 1;
            o.seed = (unsigned)n;
        } else if (!strcmp(arg, "--screenshot")) {
            o.screenshot = value();
        } else if (!strcmp(arg, "--input")) {
            o.input = value();
        } else if (!strcmp(arg, "--audio-out")) {
            o.audioOut = value();
        } else if (!strcmp(arg, "--print-dir")) {
            o.printDir = value();
        } else if (!strcmp(arg, "--check")) {
            o.check = value();
            // Only "vorlo --check PATH" passes: any other argument, before or after, makes argc
            // differ from 3. Options after PATH are never reached, because this exits first.
            if (argc != 3)
                MainUsageExit();   // checking takes nothing else
        } else if (arg[0] == '-' && arg[1]) {
            MainUsageExit();
        } else if (o.gameDir) {
            MainUsageExit();   // one game directory only
        } else {
            o.gameDir = arg;
        }
    }
}

#endif

// Everything that registers itself before start-up, in a fixed order: the
// log's constants and the byte-order check come first; the built-in resource
// types and the constants of the other modules join this list as they arrive.
void MainRegisterBuiltins()
{
    LogPreInit();
    // These register the log channels as system constants. CodeSysVarFind can then resolve names
    // such as LOG_ERROR, including inside the checker's constant arguments.
    CodeSysVarAddStatic("LOG_BOOT", CODE_SYSVAR_INT, LOG_BOOT);
    CodeSysVarAddStatic("LOG_ERROR", CODE_SYSVAR_INT, LOG_ERROR);
    CodeSysVarAddStatic("LOG_QZSNOOP", CODE_SYSVAR_INT, LOG_QZSNOOP);
    CodeSysVarAddStatic("LOG_DEBUG", CODE_SYSVAR_INT, LOG_DEBUG);
    EndianInit();
    LibTimeRegister();
    // The checker calls this whole list too, before SysPlatInit. The resource types registered
    // here are what ResTypeByFileName matches file names against when the checker plans its work.
    ResBaseType();
    AnimationTypeID();
    AnimationPlayerTypeID();
    GuiTypeID();
    GuiAnimationTypeID();
    GuiLayerTypeID();
    GuiParticleSystemTypeID();
    ImageType();
    ImageProxyType();
    LineTypeID();
    ParticleSystemTypeID();
    RequestType();
    RequestHTTPType();
    ResPropRegisterConstants();
    ScriptType();
    SoundTypeID();
    TextfontType();
    TextfontFamilyType();
    TileType();
    TileSetType();
    TileMapType();
    ActorType();
    GuiTileMapTypeID();
    VideoRegister();
    GuiButtonTypeID();
    GuiButtonGroupTypeID();
    GuiButtonStyleTypeID();
    GuiTextinputTypeID();
    CSVTypeID();
    StrListTypeID();
    GuiScrollBarTypeID();
    GuiListboxTypeID();
    GuiDirListboxTypeID();
    GuiEditorLayerTypeID();
}

#ifndef VORLO_FUZZ
// The main loop: dispatch waiting events, otherwise run a pass.
static void MainLoop()
{
    // Set once the frame limit is reached, so SystemQuit is requested only once. The loop keeps
    // pumping until SysPlatPumpMessages reports the quit.
    int quitting = 0;
    for (;;) {
        if (SysPlatPumpMessages())
            return;
        // A negative frames value never satisfies this, so there is no limit. With --frames 3, the
        // quit is requested on the first pass after sysTicks reaches 3.
        if (!quitting && sysPlatOptions.frames >= 0 && sys.sysTicks >= sysPlatOptions.frames) {
            quitting = 1;
            SystemQuit();
            continue;
        }
        // In headless runs the virtual clock moves forward by exactly one frame's length on each
        // pass. The frame clock is started first so the advance is measured from its stamp.
        if (HeadlessActive()) {
            if (!sys.frameClockStarted)
                SystemFrameClockStart();
            HeadlessClockAdvance(SystemFrameMs());
        }
        SystemIdle();
    }
}

// File options name files relative to where vorlo was started, not to the
// game directory it then enters.
static const char *MainAbsolutePath(const char *path)
{
    // Absolute paths and absent options are returned unchanged. If getcwd fails, the path stays
    // relative.
    if (!path || path[0] == '/')
        return path;
    static std::vector<std::string> kept;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    // The joined texts are stored in the static list kept because the options hold pointers to
    // them.
    kept.push_back(std::string(cwd) + "/" + path);
    return kept.back().c_str();
}

int main(int argc, char **argv)
{
    MainParseOptions(argc, argv);
    SysPlatOptions &o = sysPlatOptions;
    // Checking bypasses everything below. CheckRun enters the game directory on its own and
    // returns only when the path cannot be checked.
    if (o.check)
        return CheckRun(o.check);
    o.screenshot = MainAbsolutePath(o.screenshot);
    o.input = MainAbsolutePath(o.input);
    o.audioOut = MainAbsolutePath(o.audioOut);
    o.printDir = MainAbsolutePath(o.printDir);
    // The replay file is read before the chdir below; its path has already been made absolute.
    if (o.input && !InputReplayLoad(o.input))
        return 2;
    if (sysPlatOptions.gameDir && chdir(sysPlatOptions.gameDir) != 0) {
        fprintf(stderr, "vorlo: cannot enter the game directory \"%s\": %s\n",
                sysPlatOptions.gameDir, strerror(errno));
        return 2;
    }

    // Hooks go in before the built-ins register, and SystemInitZero installs them again after it
    // clears the system record.
    SystemInstallHooks();
    MainRegisterBuiltins();

    ConsolePlatEnable(sysPlatOptions.console);
    SysPlatArmFatalHandlers();
    SysPlatSetPriority(2);
    if (!SysPlatInit())
        return 1;
    SystemInit();
    MainLoop();
    SysPlatUnInit();
    SystemUnInit();
    return 0;
}
#endif
