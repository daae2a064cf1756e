// The Linux system layer: SDL's event queue as the message loop, the
// monotonic clock (or the virtual clock of headless runs), the machine probe
// through uname/sysinfo/SDL, fatal signals caught on an alternate stack,
// termination signals turned into a normal shutdown, the message box and URL
// opening without a shell.
#include "platform/sys_plat.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "core/log.h"
#include "core/system.h"
#include "platform/audio_plat.h"
#include "platform/console_plat.h"
#include "platform/headless.h"
#include "platform/input_plat.h"
#include "platform/video_plat.h"

SysPlatOptions sysPlatOptions = {0, 0, -1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};

static double sysPlatSecondsPerTick = 0.001;
static int sysPlatSdlStarted;
static int sysPlatQuitPosted;
static volatile sig_atomic_t sysPlatInFatalSignal;
volatile sig_atomic_t sysPlatTerminationSignal;
static int sysPlatTerminationSeen;

// ---- fatal signals ----

static char *sysPlatMainStackLow;

static const char *SysPlatFaultText(int sig, const siginfo_t *info)
{
    switch (sig) {
    case SIGSEGV: {
        char *addr = (char *)info->si_addr;
        // A fault just below the main thread's stack is the stack running out.
        if (sysPlatMainStackLow && addr >= sysPlatMainStackLow - 256 * 1024 &&
            addr < sysPlatMainStackLow + 64 * 1024)
            return "Fatal Exception: Stack Overflow\n";
        return "Fatal Exception: Access Violation\n";
    }
    case SIGBUS:
        if (info->si_code == BUS_ADRALN)
            return "Fatal Exception: Datatype Misalignment\n";
        return "Fatal Exception: In-page Error\n";
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return "Fatal Exception: Integer Divide By Zero\n";
        case FPE_INTOVF: return "Fatal Exception: Integer Overflow\n";
        case FPE_FLTDIV: return "Fatal Exception: Float Divide By Zero\n";
        case FPE_FLTOVF: return "Fatal Exception: Float Overflow\n";
        case FPE_FLTUND: return "Fatal Exception: Float Underflow\n";
        case FPE_FLTRES: return "Fatal Exception: Float Inexact Result\n";
        case FPE_FLTINV: return "Fatal Exception: Float Invalid Operation\n";
        case FPE_FLTSUB: return "Fatal Exception: Array Bounds Exceeded\n";
        default: return "Fatal Exception: Unknown:\n";
        }
    case SIGILL:
        if (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
            return "Fatal Exception: Private Instruction\n";
        return "Fatal Exception: Unknown:\n";
    case SIGTRAP:
        if (info->si_code == TRAP_TRACE)
            return "Fatal Exception: Single-step\n";
        return "Fatal Exception: Breakpoint\n";
    }
    return "Fatal Exception: Unknown:\n";
}

// If the interrupted code held a lock the fatal path needs, the exit could
// hang: a watchdog ends the process with the fatal level regardless.
static void SysPlatFatalWatchdog(int)
{
    _exit(SYSTEM_EXIT_FATAL & 0xFF);
}

static void SysPlatFatalSignal(int sig, siginfo_t *info, void *)
{
    struct sigaction sa = {};
    sa.sa_handler = SysPlatFatalWatchdog;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(3);
    sysPlatInFatalSignal = 1;
    LogPrintf(LOG_ERROR, "%s", SysPlatFaultText(sig, info));
    SystemExit(SYSTEM_EXIT_FATAL);
}

void SysPlatArmFatalHandlers()
{
    static char *altStack;
    if (!altStack) {
        size_t size = 256 * 1024;
        altStack = (char *)malloc(size);   // lives for the whole process
        stack_t ss = {};
        ss.ss_sp = altStack;
        ss.ss_size = size;
        sigaltstack(&ss, nullptr);
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr;
        size_t size;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0)
            sysPlatMainStackLow = (char *)addr;
        pthread_attr_destroy(&attr);
    }
    struct sigaction sa = {};
    sa.sa_sigaction = SysPlatFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
        sigaction(sig, &sa, nullptr);
}

// ---- termination requests ----

// The first SIGTERM or SIGINT is only noted: a running script stops at its
// next backward jump or call, and the message loop turns the request into a
// normal shutdown. A second one ends the process at once, as the signal's
// default action.
static void SysPlatTerminationHandler(int sig)
{
    if (sysPlatTerminationSignal) {
        signal(sig, SIG_DFL);
        raise(sig);   // delivered as the handler returns
        return;
    }
    sysPlatTerminationSignal = sig;
}

void SysPlatArmTerminationHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = SysPlatTerminationHandler;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT})
        sigaction(sig, &sa, nullptr);
}

// ---- start-up and the message loop ----

int SysPlatInit()
{
    if (sysPlatOptions.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The engine handles its termination signals itself.
    SysPlatArmTerminationHandlers();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        LogPrintf(LOG_ERROR, "SysPlatInit: Unable to start SDL - %s\n", SDL_GetError());
        return 0;
    }
    sysPlatSdlStarted = 1;
    return 1;
}

void SysPlatUnInit()
{
    LogPrintf(LOG_BOOT, "SysPlatUnInit: UnInitializing\n");
    // The wave thread stops and the sound device closes before SDL goes
    // down; the capture file's header is completed, also on a fatal exit.
    AudioPlatHalt(sysPlatInFatalSignal);
    if (!sysPlatInFatalSignal)
        VideoPlatUnInit();
    // After a fatal signal SDL may be stopped half-way inside one of its own
    // calls, holding its locks: leave it to the process exit.
    if (sysPlatSdlStarted && !sysPlatInFatalSignal) {
        SDL_Quit();
        sysPlatSdlStarted = 0;
    }
}

void SysPlatSetPriority(int mode)
{
    int niceValue;
    switch (mode) {
    case 0: niceValue = 19; break;
    case 1: niceValue = 0; break;
    case 3: niceValue = -20; break;
    default: niceValue = -10; break;
    }
    // Best effort: without the right to raise it, the priority stays as it is.
    setpriority(PRIO_PROCESS, 0, niceValue);
}

int SysPlatPumpMessages()
{
    if (sysPlatSdlStarted) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT)
                sysPlatQuitPosted = 1;
            else if (ev.type == SDL_WINDOWEVENT)
                VideoPlatWindowEvent(&ev.window);
            InputPlatHandleEvent(&ev);
        }
    }
    ConsolePlatPoll();
    // A termination signal is a request to close, like the window's.
    if (sysPlatTerminationSignal && !sysPlatTerminationSeen) {
        sysPlatTerminationSeen = 1;
        LogPrintf(LOG_BOOT, "SysPlatPumpMessages: received %s, initiating shutdown\n",
                  sysPlatTerminationSignal == SIGINT ? "SIGINT" : "SIGTERM");
        SystemQuit();
    }
    return sysPlatQuitPosted;
}

void SysPlatPostQuit()
{
    // The flag makes the quit certain even when the event queue is full.
    sysPlatQuitPosted = 1;
    if (sysPlatSdlStarted) {
        SDL_Event ev = {};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
    }
}

// ---- clock ----

void SysPlatTimerInit()
{
    sysPlatSecondsPerTick = HeadlessActive() ? 0.001 : 1e-9;
}

int64_t SysPlatTimerNow()
{
    if (HeadlessActive())
        return HeadlessClockNow();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int64_t SysPlatTimerElapsed(int64_t *stamp)
{
    if (!stamp)
        return 0;
    int64_t now = SysPlatTimerNow();
    int64_t ms = (int64_t)((double)(now - *stamp) * sysPlatSecondsPerTick * 1000.0);
    *stamp = now;
    return ms;
}

double SysPlatTimerSeconds()
{
    return (double)SysPlatTimerNow() * sysPlatSecondsPerTick;
}

void SysPlatSleep(int ms)
{
    if (HeadlessActive())
        return;   // the virtual clock never waits
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// ---- probe ----

static void SysPlatProcessorLine()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    int level = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        level = (eax >> 8) & 0xF;
        if (level == 0xF)
            level += (eax >> 20) & 0xFF;
    }
    switch (level) {
    case 4: LogPrintf(LOG_BOOT, "SysPlatInfo: Intel 486 processor\n"); break;
    case 5: LogPrintf(LOG_BOOT, "SysPlatInfo: Intel Pentium processor\n"); break;
    case 6: LogPrintf(LOG_BOOT, "SysPlatInfo: Intel PII? (Type:6) processor\n"); break;
    default: LogPrintf(LOG_BOOT, "SysPlatInfo: Intel Type %d processor\n", level); break;
    }
#elif defined(__mips__)
    LogPrintf(LOG_BOOT, "SysPlatInfo: MIPS processor - how is this possible?\n");
#elif defined(__sh__)
    LogPrintf(LOG_BOOT, "SysPlatInfo: SHX processor - how is this possible?\n");
#elif defined(__arm__) || defined(__aarch64__)
    LogPrintf(LOG_BOOT, "SysPlatInfo: ARM processor - how is this possible?\n");
#else
    LogPrintf(LOG_BOOT, "SysPlatInfo: Undocumented processor type\n");
#endif
}

void SysPlatInfo()
{
    struct utsname un;
    if (uname(&un) == 0) {
        long major = 0, minor = 0, build = 0;
        sscanf(un.release, "%ld.%ld.%ld", &major, &minor, &build);
        snprintf(sys.osName, sizeof(sys.osName), "%s", un.sysname);
        snprintf(sys.osVersion, sizeof(sys.osVersion), "%ld.%ld.%ld %s", major, minor, build,
                 un.version);
    } else {
        snprintf(sys.osName, sizeof(sys.osName), "Unknown");
        snprintf(sys.osVersion, sizeof(sys.osVersion), "Unknown");
    }

    SDL_DisplayMode mode;
    if (sysPlatSdlStarted && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        sys.desktopWidth = mode.w;
        sys.desktopHeight = mode.h;
        sys.desktopBitsPerPixel = (int)SDL_BITSPERPIXEL(mode.format);
    }
    SDL_version linked;
    SDL_GetVersion(&linked);
    const char *driver = sysPlatSdlStarted ? SDL_GetCurrentVideoDriver() : nullptr;
    snprintf(sys.driverDesc, sizeof(sys.driverDesc), "%s v%d", driver ? driver : "none",
             SDL_VERSIONNUM(linked.major, linked.minor, linked.patch));

    LogPrintf(LOG_BOOT, "SysPlatInfo: Number of processors: %d\n", (int)sysconf(_SC_NPROCESSORS_ONLN));
    SysPlatProcessorLine();
}

void SysPlatMemory(int *availableK, int *totalK)
{
    struct sysinfo si;
    *availableK = *totalK = 0;
    if (sysinfo(&si) == 0) {
        *totalK = (int)((unsigned long long)si.totalram * si.mem_unit / 1024);
        *availableK = (int)((unsigned long long)(si.freeram + si.bufferram) * si.mem_unit / 1024);
    }
}

// ---- message box and URL ----

void SysPlatFatalMessage(const char *text)
{
    char line[256];
    int len = snprintf(line, sizeof(line), "%s\n", text);
    if (len > 0 && write(STDERR_FILENO, line, (size_t)len) < 0)
        return;
    if (!sysPlatOptions.headless)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, SYSTEM_APP_NAME, text, nullptr);
}

int SysPlatBrowserOpenURL(const char *url)
{
    // The URL goes to the desktop's opener as one argument, never through a
    // shell; a text starting with '-' could pass for an option, so it is refused.
    if (!url || !url[0] || url[0] == '-')
        return 0;
    return SDL_OpenURL(url) == 0 ? 1 : 0;
}
