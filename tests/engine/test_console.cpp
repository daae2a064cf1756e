// The console, its commands and autoexec.cfg, through whole headless runs:
// commands typed on standard input with --console, command files, and the
// configuration file written at shutdown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "tests/engine/engine_run.h"

static EngineRun RunConsole(const EngineGame &game, const std::string &input)
{
    return game.Run({"--headless", "--console", "--frames", "1000"}, input);
}

TEST(Console, CvarListOfOneVariableAndQuit)
{
    EngineGame game;
    EngineRun run = RunConsole(game, "cvarlist framerate\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out = SplitLines(run.out);
    int at = FindLine(out, "[2] framerate");
    ASSERT_GE(at, 0) << run.out;
    EXPECT_EQ(out[at], "[2] framerate                 16");
    ASSERT_LT(at + 1, (int)out.size());
    EXPECT_NE(out[at + 1].find(" cvars"), std::string::npos);
    EXPECT_GE(FindLine(out, "Quit command entered on console, shutting down"), 0);
    EXPECT_GE(FindLine(game.Lines("boot.log"), "SystemUnInit: Total frames was 0 (0 dropped)"), 0);
}

TEST(Console, CommandListCvarPrefixAndCaseSensitiveNames)
{
    EngineGame game;
    EngineRun run = RunConsole(game, "cmdlist\ncvarlist deb\nSet x 1\n?  gui\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out = SplitLines(run.out);

    // All 35 built-in commands, in byte order of their names.
    int first = FindLine(out, "?");
    ASSERT_GE(first, 0);
    std::vector<std::string> names(out.begin() + first, out.begin() + first + 35);
    EXPECT_EQ(out[first + 35], "35 commands");
    for (size_t i = 1; i < names.size(); i++)
        EXPECT_LT(names[i - 1], names[i]);
    for (const char *name : {"set", "bindclear", "bind", "bindlist", "toggleconsole", "cvarlist",
                             "cmdlist", "?", "trace", "disass", "disasm", "dump", "stat",
                             "ressaveas", "resloadas", "guidir", "gui_dir", "flist",
                             "functionlist", "constlist", "nextframe", "nf", "reslist",
                             "resparseevent", "respropset", "restypelist", "guifocusselect",
                             "guifocusnext", "system", "audioinfo", "exec", "quit",
                             "sysvarcreate", "log", "printtest"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // cvarlist deb: only the Debug variables, then the count of all variables.
    int deb = FindLine(out, "DebugActorOutline", first + 36);
    ASSERT_GE(deb, 0);
    int i = deb;
    for (; i < (int)out.size() && out[i].rfind("[", 0) == 0; i++)
        EXPECT_NE(out[i].find("] Debug"), std::string::npos) << out[i];
    EXPECT_EQ(i - deb, 10);   // eight saved Debug variables, DebugConsole, DebugXFilePathSearch
    EXPECT_NE(out[i].find(" cvars"), std::string::npos);
    EXPECT_NE(out[i], "10 cvars");

    EXPECT_EQ(out[i + 1], "No such command.");
    EXPECT_EQ(out[i + 2], "gui_dir");
    EXPECT_EQ(out[i + 3], "guidir");
    EXPECT_EQ(out[i + 4], "guifocusnext");
    EXPECT_EQ(out[i + 5], "guifocusselect");
    EXPECT_EQ(out[i + 6], "35 commands");
}

TEST(Console, LogChannelSwitchAndUsage)
{
    EngineGame game;
    game.Write("long.cfg", std::string(1100, 'x') + "\n");
    EngineRun run = RunConsole(game, "log warning on\nexec long.cfg\nlog warning off\nexec long.cfg\n"
                                     "log nosuch on\nlog boot maybe\nquit\n");
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> out = SplitLines(run.out);
    EXPECT_GE(FindLine(out, "Log Channel warning On."), 0);
    EXPECT_GE(FindLine(out, "Log Channel warning Off."), 0);
    // Only the first command file's warning reached the warning log.
    std::string warnings = game.Read("warning.log");
    EXPECT_EQ(warnings,
              "wrn: CommandParseFile: long.cfg line 1 is longer than 1023 characters - the rest is dropped\n");
    int usage = FindLine(out, "Usage: Log channelName on|off");
    ASSERT_GE(usage, 0);
    EXPECT_EQ(out[usage + 1], "Channels:");
    EXPECT_EQ(out[usage + 2], "  boot");
    EXPECT_EQ(out[usage + 7], "  res_load");
    EXPECT_GE(FindLine(out, "Usage: Log channelName on|off", usage + 1), 0);
}

TEST(Console, FreezeStopsTicksAndNextFrameRunsOne)
{
    EngineGame game;
    game.Write("autoexec.cfg", "set freeze 1\r\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "10"}, "nf\nnextframe\n");
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> log = game.Lines("boot.log");
    // Ten ticks consumed their time while frozen; only the two stepped ones animated.
    EXPECT_GE(FindLine(log, "SystemUnInit: Total system time 0.620s"), 0);
    EXPECT_GE(FindLine(log, "SystemUnInit: Total frames was 2 (0 dropped)"), 0);
    // freeze is not a saved variable, even when autoexec.cfg set it.
    EXPECT_EQ(game.Read("autoexec.cfg").find("freeze"), std::string::npos);
}

TEST(Console, FrameRateFromAutoexecCfg)
{
    const struct { const char *line; const char *msPerFrame; const char *saved; } cases[] = {
        {"set framerate 30", "ms per frame is 33", "set framerate 30"},
        {"set framerate 30.5", "ms per frame is 62", "set framerate 16"},   // float: replaced
        {"set framerate 0", "ms per frame is 1000", "set framerate 1"},     // corrected by the loop
        {"set framerate -5", "ms per frame is 1000", "set framerate 1"},
        {"set framerate 1001", "ms per frame is 1", "set framerate 1001"},   // at least 1 ms
        {"set framerate 2147483647", "ms per frame is 1", "set framerate 2147483647"},
    };
    for (const auto &c : cases) {
        EngineGame game;
        game.Write("autoexec.cfg", std::string(c.line) + "\r\n");
        ASSERT_EQ(game.Run({"--headless", "--frames", "2"}).status, 0) << c.line;
        EXPECT_GE(FindLine(game.Lines("boot.log"), c.msPerFrame), 0) << c.line;
        EXPECT_GE(FindLine(game.Lines("autoexec.cfg"), c.saved), 0) << c.line;
    }
}

TEST(Autoexec, RewrittenKeepingOtherLinesThenSetLinesInNameOrder)
{
    EngineGame game;
    game.Write("autoexec.cfg",
               "// player settings\r\n"
               "bind x quit\r\n"
               "set zeta \"two words \"\"quoted\"\" here\"\r\n"
               "set SCREEN_MAX_X 800\r\n"
               "set alpha 0.5\r\n"
               "set framerate 30\r\n"
               "set mainAlloc 40\r\n"
               "set word plain words\r\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "1000"},
                             "set consoleOnly 5\nset zeta \"line\rbreak\"\nquit\n");
    ASSERT_EQ(run.status, 0);
    std::string first = game.Read("autoexec.cfg");
    std::vector<std::string> lines = game.Lines("autoexec.cfg");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "// player settings");
    EXPECT_EQ(lines[1], "bind x quit");
    EXPECT_EQ(lines[2], "set alpha 0.500000");
    EXPECT_EQ(lines[3], "set audio_channelnum 8");
    EXPECT_GE(FindLine(lines, "set framerate 30"), 0);
    EXPECT_GE(FindLine(lines, "set SCREEN_MAX_X 800"), 0);
    EXPECT_GE(FindLine(lines, "set LANGUAGE \"english\""), 0);
    EXPECT_GE(FindLine(lines, "set word \"plain\""), 0);          // unquoted: first word only
    EXPECT_EQ(lines.back(), "set zeta \"line break\"");           // no line break in the file
    EXPECT_EQ(FindLine(lines, "consoleOnly"), -1);                // typed at the console
    EXPECT_EQ(FindLine(lines, "mainAlloc"), -1);                  // engine flag only, not saved
    EXPECT_EQ(first.find("\n\n"), std::string::npos);
    EXPECT_NE(first.find("\r\n"), std::string::npos);

    // The quoted text reads back unchanged, and a second run rewrites the same bytes.
    game.Write("autoexec.cfg", "set zeta \"two words \"\"quoted\"\" here\"\r\n");
    ASSERT_EQ(game.Run({"--headless", "--frames", "1"}).status, 0);
    std::string once = game.Read("autoexec.cfg");
    EXPECT_NE(once.find("set zeta \"two words \"\"quoted\"\" here\"\r\n"), std::string::npos);
    ASSERT_EQ(game.Run({"--headless", "--frames", "1"}).status, 0);
    EXPECT_EQ(game.Read("autoexec.cfg"), once);
}

TEST(CommandFile, CommentsBlankLinesNestingAndLongLines)
{
    EngineGame game;
    std::string longLine = "set longvar " + std::string(1500, 'a') + " quit\r\n";
    game.Write("autoexec.cfg", "// a comment\r\n\r\n   \r\nexec more.cfg\r\nexec missing.cfg\r\n");
    game.Write("more.cfg", longLine + "exec more.cfg\r\nset fromExec 1\r\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "1000"},
                             "log warning on\nexec more.cfg\nset typed 1\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out = SplitLines(run.out);
    // Only the blank line reached the interpreter.
    int noSuch = FindLine(out, "No such command.");
    EXPECT_GE(noSuch, 0);
    EXPECT_EQ(FindLine(out, "No such command.", noSuch + 1), -1);
    std::vector<std::string> boot = game.Lines("boot.log");
    EXPECT_GE(FindLine(boot, "CommandParseFile: missing.cfg - XFILE_STATUS_FILENOTFOUND: file not found"), 0);
    EXPECT_GE(FindLine(game.Lines("error.log"), "CommandParseFile: more.cfg - command files nested too deeply"), 0);
    EXPECT_GE(FindLine(game.Lines("warning.log"), "CommandParseFile: more.cfg line 1 is longer than 1023 characters"), 0);
    // The dropped tail ("... quit") never ran: the run ended by the console's quit.
    EXPECT_GE(FindLine(boot, "Quit command entered on console"), 0);
    std::vector<std::string> cfg = game.Lines("autoexec.cfg");
    EXPECT_GE(FindLine(cfg, "set fromExec 1"), 0);
    EXPECT_EQ(FindLine(cfg, "set typed"), -1);
}

// Command files are found like any file: ignoring letter case when the exact
// name is missing, and through alias files.
TEST(CommandFile, FoundIgnoringCaseAndThroughAliases)
{
    EngineGame game;
    game.Write("autoexec.cfg", "exec Configs/Extra.CFG\r\nexec short.cfg\r\nexec loop.cfg\r\n");
    game.Write("configs/extra.cfg", "set viaCase 1\r\n");
    game.Write("short.cfg.a", "configs/real.cfg\r\n");
    game.Write("configs/real.cfg", "set viaAlias 2\r\n");
    game.Write("loop.cfg.a", "loop.cfg\n");
    ASSERT_EQ(game.Run({"--headless", "--frames", "1"}).status, 0);
    std::vector<std::string> cfg = game.Lines("autoexec.cfg");
    EXPECT_GE(FindLine(cfg, "set viaCase 1"), 0);
    EXPECT_GE(FindLine(cfg, "set viaAlias 2"), 0);
    EXPECT_GE(FindLine(game.Lines("boot.log"), "CommandParseFile: loop.cfg - XFILE_STATUS_FILENOTFOUND"), 0);
}

// The engine's peak resident memory so far, in KB (-1 when unknown).
static long PeakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

// A run whose standard input is a FIFO that the test writes: every write
// returns once the engine has taken all but a pipe's worth of it.
class ConsoleFifo {
public:
    ConsoleFifo(EngineGame &game, const std::vector<std::string> &args)
    {
        signal(SIGPIPE, SIG_IGN);   // an engine that has ended fails the write instead
        std::string path = game.Dir() + "/../input.fifo";
        if (mkfifo(path.c_str(), 0600) == 0) {
            game.SetInputFile(path);
            pid_ = game.Start(args);
            fd_ = open(path.c_str(), O_WRONLY);
            if (fd_ >= 0)
                fcntl(fd_, F_SETPIPE_SZ, 1 << 20);   // input waits whenever the engine looks
        }
    }
    ~ConsoleFifo() { Close(); }
    bool Ok() const { return fd_ >= 0; }
    pid_t Pid() const { return pid_; }
    // Bytes of the text the engine took before its input closed.
    size_t Send(const std::string &text)
    {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fd_, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        return done;
    }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// An endless line on standard input is read a bounded amount per pass of the
// main loop and cut at the input line's length: memory does not grow with
// it, the loop keeps running meanwhile, and the next line runs.
TEST(Console, EndlessInputLineIsCutAndTheLoopGoesOn)
{
    const std::string chunk(1 << 20, 'a');
    {
        EngineGame game;
        ConsoleFifo input(game, {"--headless", "--console", "--frames", "1000000"});
        ASSERT_TRUE(input.Ok());
        input.Send("log warning on\n");
        input.Send(chunk);   // the engine is in its loop
        input.Send(chunk);
        long before = PeakKb(input.Pid());
        for (int i = 2; i < 10; i++)   // ten megabytes in all
            input.Send(chunk);
        long after = PeakKb(input.Pid());
        input.Send("\nquit\n");
        input.Close();
        EngineRun run = game.Wait(input.Pid());
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_GT(before, 0);
        EXPECT_LT(after - before, 4096) << before << " KB after the first two megabytes";
        std::vector<std::string> out = SplitLines(run.out);
        EXPECT_GE(FindLine(out, "Quit command entered on console, shutting down"), 0);
        // The first 255 characters ran as a line of their own.
        int noSuch = FindLine(out, "No such command.");
        EXPECT_GE(noSuch, 0);
        EXPECT_EQ(FindLine(out, "No such command.", noSuch + 1), -1);
        EXPECT_EQ(game.Lines("warning.log"),
                  std::vector<std::string>{
                      "wrn: ConsolePlatPoll: input line is longer than 255 characters - the rest is dropped"});
    }
    {
        // While a line goes on and on, the run still ends after its frames.
        EngineGame game;
        ConsoleFifo input(game, {"--headless", "--console", "--frames", "20"});
        ASSERT_TRUE(input.Ok());
        size_t taken = 0;
        for (int i = 0; i < 10 && taken == chunk.size() * i; i++)
            taken += input.Send(chunk);
        input.Close();
        EngineRun run = game.Wait(input.Pid());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_LT(taken, chunk.size() * 10);
        EXPECT_GE(FindLine(game.Lines("boot.log"), "SystemUnInit: Total frames was 20 "), 0);
    }
}

// A NUL byte in a command file is data: the lines after it run, the line
// holding it runs with a blank in its place, and the lines kept in
// autoexec.cfg are written back with it.
TEST(Autoexec, NulBytesAreReadRunAndKept)
{
    EngineGame game;
    const std::string kept[] = {
        std::string("// keys\0 for the game", 21),
        "bind x toggleconsole",
        std::string("\0bind y nextframe", 17),
        std::string("bind z quit\0", 12),
        "bind w bindlist",
    };
    std::string cfg;
    for (const std::string &line : kept)
        cfg += line + "\r\n";
    game.Write("autoexec.cfg", cfg + "set framerate 20\r\n");
    EngineRun run = RunConsole(game, "bindlist\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out = SplitLines(run.out);
    for (const char *binding : {"X                    toggleconsole", "Y                    nextframe",
                                "Z                    quit", "W                    bindlist"})
        EXPECT_GE(FindLine(out, binding), 0) << binding << "\n" << run.out;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "ms per frame is 50"), 0);
    std::string saved = game.Read("autoexec.cfg");
    EXPECT_EQ(saved.substr(0, cfg.size()), cfg);
    EXPECT_NE(saved.find("set framerate 20\r\n"), std::string::npos);
}

// A value longer than a variable holds is cut, with one warning naming it.
TEST(Autoexec, OverLongValueIsCutWithAWarning)
{
    EngineGame game;
    const std::string value(400, 'v');
    game.Write("autoexec.cfg", "log warning on\r\nset longword " + value + "\r\nset longquoted \"" + value +
                                   "\"\r\n");
    ASSERT_EQ(game.Run({"--headless", "--frames", "1"}).status, 0);
    std::vector<std::string> warnings = game.Lines("warning.log");
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "wrn: CVarSet: longword - value longer than 255 characters, cut",
                            "wrn: CVarSet: longquoted - value longer than 255 characters, cut"}));
    std::vector<std::string> cfg = game.Lines("autoexec.cfg");
    EXPECT_GE(FindLine(cfg, "set longword \"" + value.substr(0, 255) + "\""), 0);
    EXPECT_GE(FindLine(cfg, "set longquoted \"" + value.substr(0, 255) + "\""), 0);
}
