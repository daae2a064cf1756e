// The fuzz harness: one headless start-up of the whole engine in a temporary
// game directory, the exit trap that turns a fatal exit into the end of one
// input, and the reset between inputs. It also keeps the fuzzed content off
// the network: host lookups fail and connections reach the loopback only.
#include "fuzz/fuzz_common.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <setjmp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "app/system.h"
#include "console/cvar.h"
#include "core/log.h"
#include "core/scratch.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "gfx/imagefile.h"
#include "platform/sys_plat.h"
#include "res/res.h"
#include "res/rescontent.h"
#include "script/interp.h"
#include "script/interp_run.h"

namespace fs = std::filesystem;

static jmp_buf fuzzJump;
static int fuzzArmed;
static int fuzzStarted;
static std::string fuzzDir;
static std::set<std::string> fuzzKeep;   // the files start-up found or made
static int fuzzStackTop, fuzzVarsUsed;   // the interpreter's stack and slots after start-up
static std::vector<std::pair<std::string, std::string>> fuzzCVars;   // start-up's values

// ---- no network ----

extern "C" int getaddrinfo(const char *, const char *, const struct addrinfo *, struct addrinfo **res)
{
    if (res)
        *res = nullptr;
    return EAI_NONAME;
}

static int FuzzLoopback(const struct sockaddr *addr)
{
    if (!addr || addr->sa_family != AF_INET)
        return 0;
    return (ntohl(((const sockaddr_in *)addr)->sin_addr.s_addr) >> 24) == 127;
}

extern "C" int connect(int fd, const struct sockaddr *addr, socklen_t len)
{
    if (!FuzzLoopback(addr)) {
        errno = ECONNREFUSED;
        return -1;
    }
    return (int)syscall(SYS_connect, fd, addr, len);
}

extern "C" ssize_t sendto(int fd, const void *, size_t, int, const struct sockaddr *addr, socklen_t)
{
    errno = addr ? EACCES : ENOTCONN;
    return -1;
}

// ---- what a fatal input leaves allocated ----
// A fatal exit jumps over the frees of the code it interrupts; the program
// would end there, so those blocks are not leaks. The blocks allocated while
// an input runs are tracked (in a fixed table: the hooks run inside malloc)
// and the ones still live after a fatal exit are handed to the leak checker
// as ignored.

enum { FUZZ_TRACK_SIZE = 1 << 16 };
static void *fuzzTrack[FUZZ_TRACK_SIZE];
static std::atomic_flag fuzzTrackLock = ATOMIC_FLAG_INIT;
static int fuzzTracking;

static size_t FuzzTrackSlot(const void *p)
{
    return ((uintptr_t)p >> 4) * 0x9E3779B97F4A7C15ull >> 48;
}

static void FuzzMallocHook(const volatile void *ptr, size_t)
{
    if (!fuzzTracking || !ptr)
        return;
    while (fuzzTrackLock.test_and_set(std::memory_order_acquire)) {
    }
    size_t i = FuzzTrackSlot((const void *)ptr);
    for (int n = 0; n < 64; n++, i = (i + 1) & (FUZZ_TRACK_SIZE - 1)) {
        if (!fuzzTrack[i]) {
            fuzzTrack[i] = (void *)ptr;
            break;
        }
    }
    fuzzTrackLock.clear(std::memory_order_release);
}

static void FuzzFreeHook(const volatile void *ptr)
{
    if (!fuzzTracking || !ptr)
        return;
    while (fuzzTrackLock.test_and_set(std::memory_order_acquire)) {
    }
    size_t i = FuzzTrackSlot((const void *)ptr);
    for (int n = 0; n < 64; n++, i = (i + 1) & (FUZZ_TRACK_SIZE - 1)) {
        if (fuzzTrack[i] == ptr) {
            fuzzTrack[i] = nullptr;
            break;
        }
    }
    fuzzTrackLock.clear(std::memory_order_release);
}

static void FuzzTrackBegin()
{
    memset(fuzzTrack, 0, sizeof(fuzzTrack));
    fuzzTracking = 1;
}

static void FuzzTrackEnd(int ignoreLive)
{
    fuzzTracking = 0;
    if (!ignoreLive)
        return;
    for (void *p : fuzzTrack)
        if (p)
            __lsan_ignore_object(p);
}

// ---- the exit trap ----

static void FuzzExitTrap(int level)
{
    if (fuzzArmed) {
        fuzzArmed = 0;
        if (getenv("FUZZ_LOG"))
            fprintf(stderr, "fuzz: fatal exit %d ends the input\n", level);
        longjmp(fuzzJump, 1);
    }
    // A fatal exit outside an input (start-up, the reset) is a fault of the
    // harness or of the engine's own state: it must be seen.
    fprintf(stderr, "fuzz: fatal exit %d outside an input\n", level);
    abort();
}

// ---- start-up ----

// Every channel off; with FUZZ_LOG set (to look at one input) every channel
// on, each with its copy on standard error.
static void FuzzQuiet()
{
    int on = getenv("FUZZ_LOG") != nullptr;
    for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++)
        if (LogChannelName(i)[0])
            LogChannelSwitch(LogChannelName(i), on);
}

// Fuzzed scripts and commands can save files anywhere they name (ressaveas,
// ResSaveAsAbs, StrListToFile). From here on the process may only write
// below /tmp (the game directory and the library's temporary files), below
// the directory of the target's program (corpus, findings and logs live in
// the build directory) and to /dev/null; reading stays free. Without the
// kernel's Landlock the run goes on with a warning.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)   // Landlock ABI 3, newer than these headers
#endif

struct FuzzWritable {
    const char *path;
    uint64_t access;
};

static void FuzzConfineWrites()
{
    int abi = (int)syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        fprintf(stderr, "fuzz: WARNING: no Landlock in this kernel - fuzzed content can write anywhere\n");
        return;
    }
    uint64_t writes = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
                      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        writes |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        writes |= LANDLOCK_ACCESS_FS_TRUNCATE;
    struct landlock_ruleset_attr attr = {};
    attr.handled_access_fs = writes;
    int ruleset = (int)syscall(SYS_landlock_create_ruleset, &attr, sizeof(attr), 0);
    if (ruleset < 0) {
        perror("fuzz: landlock_create_ruleset");
        abort();
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string programDir = n > 0 ? fs::path(std::string(self, (size_t)n)).parent_path().string() : "/nonexistent";
    FuzzWritable allowed[] = {
        {"/tmp", writes},
        {programDir.c_str(), writes},
        {"/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE | (abi >= 3 ? LANDLOCK_ACCESS_FS_TRUNCATE : 0)},
    };
    for (const FuzzWritable &rule : allowed) {
        int fd = open(rule.path, O_PATH | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct landlock_path_beneath_attr beneath = {};
        beneath.allowed_access = rule.access;
        beneath.parent_fd = fd;
        if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) {
            perror("fuzz: landlock_add_rule");
            abort();
        }
        close(fd);
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        perror("fuzz: landlock_restrict_self");
        abort();
    }
    close(ruleset);
}

void FuzzStart()
{
    if (fuzzStarted)
        return;
    fuzzStarted = 1;
    char pattern[] = "/tmp/vorlo_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("fuzz: mkdtemp");
        abort();
    }
    fuzzDir = pattern;
    // The demo's pictures, fonts, sounds and archive (what fuzzed property
    // files and tile maps name), under the default game's empty start-up.
    std::string source = VORLO_SOURCE_DIR;
    for (const auto &entry : fs::directory_iterator(source + "/games/demo")) {
        std::string name = entry.path().filename().string();
        std::string ext = entry.path().extension().string();
        if (ext == ".qz" || ext == ".cfg" || ext == ".ini" || ext == ".p")
            continue;
        fs::copy(entry.path(), fuzzDir + "/" + name, fs::copy_options::recursive);
    }
    fs::copy(source + "/tests/games/default", fuzzDir,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (chdir(fuzzDir.c_str()) != 0) {
        perror("fuzz: chdir");
        abort();
    }
    FuzzQuiet();
    sysPlatOptions.headless = 1;
    sysPlatOptions.hasSeed = 1;
    sysPlatOptions.seed = 1;
    SystemInstallHooks();
    MainRegisterBuiltins();
    if (!SysPlatInit())
        abort();
    SystemInit();
    FuzzQuiet();

    SystemHooks hooks;
    SystemGetHooks(&hooks);
    hooks.exitTrap = FuzzExitTrap;
    SystemSetHooks(&hooks);
    __sanitizer_install_malloc_and_free_hooks(FuzzMallocHook, FuzzFreeHook);

    FuzzConfineWrites();

    ResMark("fuzz");
    fuzzStackTop = iSP;
    fuzzVarsUsed = iVarsUsed;
    for (int i = 0; i < CVarCount(); i++)
        fuzzCVars.emplace_back(CVarGet(i)->name, CVarGetText(CVarGet(i)));
    for (const auto &entry : fs::directory_iterator(fuzzDir))
        fuzzKeep.insert(entry.path().filename().string());
    // The temporary directory goes with the process, and the mounted
    // archives are closed so the leak check at exit finds the heap clean.
    static struct Remover {
        ~Remover()
        {
            XZipUnInit();
            std::error_code ec;
            if (!fuzzDir.empty())
                fs::remove_all(fuzzDir, ec);
        }
    } remover;
}

// ---- inputs ----

void FuzzWriteFile(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f) {
        perror(name);
        abort();
    }
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

static void FuzzReset(int fatal)
{
    // The files an input was read from are gone below: so is their mention.
    ResContentClear();
    XFileCloseAll();
    if (fatal) {
        // A run cut short leaves its states, its values on the stack and its
        // scratch buffers: the program would have ended there.
        while (InterpRunning())
            InterpStatePop();
        iSP = fuzzStackTop;
        iVarsUsed = fuzzVarsUsed;
        ScratchUnInit();
        ScratchInit();
    }
    ResRelease("fuzz");
    ResMark("fuzz");
    ImageCacheUnInit();
    // Variables the input made go (the table has a fixed size); the others
    // get their start-up values back.
    CVarTruncate((int)fuzzCVars.size());
    for (const auto &[name, text] : fuzzCVars)
        if (strcmp(CVarGetText(CVarFind(name.c_str())), text.c_str()) != 0)
            CVarSet(name.c_str(), text.c_str());
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(fuzzDir, ec))
        if (!fuzzKeep.count(entry.path().filename().string()))
            fs::remove_all(entry.path(), ec);
    FuzzQuiet();
}

int FuzzRun(void (*body)(void *arg), void *arg)
{
    FuzzStart();
    int fatal = 0;
    FuzzTrackBegin();
    if (setjmp(fuzzJump) == 0) {
        fuzzArmed = 1;
        body(arg);
        fuzzArmed = 0;
    } else {
        fatal = 1;
    }
    FuzzTrackEnd(fatal);
    FuzzReset(fatal);
    return fatal;
}

namespace {
struct FileRun {
    const char *name;
    void (*body)(const char *name);
};
}

static void FuzzFileBody(void *arg)
{
    FileRun *run = (FileRun *)arg;
    run->body(run->name);
}

int FuzzRunFile(const char *name, const uint8_t *data, size_t size, void (*body)(const char *name))
{
    FuzzStart();
    FuzzWriteFile(name, data, size);
    FileRun run = {name, body};
    return FuzzRun(FuzzFileBody, &run);
}
