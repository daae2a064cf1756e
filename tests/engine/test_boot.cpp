// Start-up, main loop and shutdown of whole headless runs, read back from
// boot.log, error.log, the exit status and the standard streams.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/engine/engine_run.h"

// The expected total time follows from the frame rate: 32 frames at 62 ms is 1984 ms, logged as
// 1.984s.
TEST(Boot, HeadlessRunLogsStartupAndShutdownInOrder)
{
    EngineGame game;
    EngineRun run = game.Run({"--headless", "--frames", "32"});
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> log = game.Lines("boot.log");
    // Entries are substrings, not whole lines; "cvars" matches the line counting the variables.
    const char *expected[] = {
        "bt!: EndianInit: Architecture is little endian",
        "bt!: SystemInit: Starting Vorlo",
        "bt!: Vorlo version 1.4 (release)",
        "bt!: SysPlatInfo: Number of processors: ",
        "bt!: Running on OS: ",
        "bt!: Desktop settings: ",
        "bt!: Memory Available: ",
        "bt!: ms per frame is 62",
        "bt!: CVar list as of system startup",
        "bt!: CVAR   0. ",
        "cvars",
        "bt!: SystemInit: Vorlo startup complete",
        "bt!: SystemInit: Startup time was 0.000s",
        "bt!: SystemInit: Initial dynamic allocation was ",
        "bt!: SystemQuit: Normal shutdown",
        "bt!: SysPlatUnInit: UnInitializing",
        "bt!: SystemUnInit: Shutting down vorlo",
        "bt!: CVarUnInit: UnInitializing CVar Support",
        "bt!: SystemUnInit: Total system time 1.984s",
        "bt!: SystemUnInit: Total frames was 32 (0 dropped)",
        "bt!: SystemUnInit: Average Draw Time 0.00ms",
        "bt!: SystemUnInit: Shutdown time was 0.000s",
        "bt!: LogUnInit: UnInitializing Logger",
    };
    // Each search starts past the previous match, so the lines must appear in this order, with
    // other lines allowed between them.
    int at = 0;
    for (const char *line : expected) {
        int found = FindLine(log, line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line;
        at = found + 1;
    }
    EXPECT_EQ(log.back(), "bt!: LogUnInit: UnInitializing Logger");
    // The debugger copy of every boot line goes to standard error.
    EXPECT_NE(run.err.find("bt!: SystemInit: Vorlo startup complete\n"), std::string::npos);
}

TEST(Boot, StartupListsEveryVariableInNameOrder)
{
    EngineGame game;
    // One frame is enough for the start-up list of variables.
    ASSERT_EQ(game.Run({"--headless", "--frames", "1"}).status, 0);
    std::vector<std::string> log = game.Lines("boot.log");
    int first = FindLine(log, "bt!: CVAR   0. ");
    ASSERT_GE(first, 0);
    std::vector<std::string> names;
    int i = first;
    // The prefix "bt!: CVAR   0. " is 15 characters, so substr(15, 25) is the name column; the
    // loop stops at the first line that is not a CVAR line, which must be the count.
    for (; i < (int)log.size() && log[i].rfind("bt!: CVAR ", 0) == 0; i++)
        names.push_back(log[i].substr(15, 25));
    EXPECT_EQ(log[i], "bt!: " + std::to_string(names.size()) + " cvars");
    // Strictly increasing case-insensitive order means sorted with no two names differing only by
    // case.
    for (size_t k = 1; k < names.size(); k++)
        EXPECT_LT(strcasecmp(names[k - 1].c_str(), names[k].c_str()), 0) << names[k];
    // Name and value are padded to column 26: "framerate" is 9 characters plus 17 spaces.
    EXPECT_GE(FindLine(log, "framerate                 16"), 0);
    EXPECT_GE(FindLine(log, "LANGUAGE                  english"), 0);
}

TEST(Boot, ErrorLogAccumulatesOtherLogsStartEmpty)
{
    EngineGame game;
    // Old text is written into each log first to show what start-up does with an existing file.
    game.Write("boot.log", "from an earlier run\n");
    game.Write("error.log", "from an earlier run\n");
    game.Write("debug.log", "from an earlier run\n");
    ASSERT_EQ(game.Run({"--headless", "--frames", "1"}).status, 0);
    EXPECT_EQ(game.Read("boot.log").find("earlier"), std::string::npos);
    // The old text still starting error.log shows the engine adds to it.
    EXPECT_EQ(game.Read("error.log").rfind("from an earlier run\n", 0), 0u);
    EXPECT_FALSE(game.Exists("debug.log"));  // deleted, and the channel is off
}

TEST(Boot, ZeroFramesShutsDownWithAllStatistics)
{
    EngineGame game;
    ASSERT_EQ(game.Run({"--headless", "--frames", "0"}).status, 0);
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "SystemUnInit: Total frames was 0 (0 dropped)"), 0);
    EXPECT_GE(FindLine(log, "SystemUnInit: Average Draw Time "), 0);
    EXPECT_GE(FindLine(log, "SystemUnInit: Shutdown time was "), 0);
}

TEST(CommandLine, UsageErrorsExitTwo)
{
    EngineGame game;
    // Each case is a usage error: an unknown option, an option missing its value, a frame count
    // that is not a non-negative number, or two game directories.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"--frames"}, {"--frames", "ten"}, {"--frames", "-1"},
        {"--seed"}, {"--screenshot"}, {"--input"}, {"--audio-out"}, {"--print-dir"},
        {"--headless", "--frames", "1", "one-dir", "two-dir"},
    };
    for (const auto &args : cases) {
        // RunBare adds no game directory, so the last case's two directories are the only ones.
        EngineRun run = game.RunBare(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("Usage: vorlo [OPTIONS] [GAMEDIR]"), std::string::npos) << args[0];
    }
    // "../boot.log" is in root_, the engine's working directory.
    EXPECT_FALSE(game.Exists("../boot.log"));   // nothing started
}

TEST(CommandLine, HelpAndVersion)
{
    EngineGame game;
    EngineRun version = game.RunBare({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Vorlo 1.4\n");
    EngineRun help = game.RunBare({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *opt : {"--windowed", "--headless", "--frames N", "--screenshot FILE",
                            "--input FILE", "--console", "--seed N", "--audio-out FILE",
                            "--print-dir DIR", "--help", "--version"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

// A fatal signal logs its line on the error channel and ends through the
// fatal exit with level 314 (status 58).
TEST(FatalSignal, LogsAndExitsWithLevel314)
{
    const struct { int sig; const char *line; } cases[] = {
        {SIGSEGV, "err: Fatal Exception: Access Violation"},
        {SIGBUS, "err: Fatal Exception: In-page Error"},
        {SIGTRAP, "err: Fatal Exception: Breakpoint"},
        {SIGILL, "err: Fatal Exception: Unknown:"},
    };
    for (const auto &c : cases) {
        // A fresh game for each signal keeps the logs of the cases apart.
        EngineGame game;
        // A huge frame count keeps the engine running until the signal arrives.
        pid_t pid = game.Start({"--headless", "--frames", "2000000000"});
        // boot.log is polled up to 600 times at 50 ms, 30 s in all, so the signal comes only after
        // start-up has completed.
        for (int i = 0; i < 600 && game.Read("boot.log").find("startup complete") == std::string::npos; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(game.Read("boot.log").find("startup complete"), std::string::npos);
        kill(pid, c.sig);
        EngineRun run = game.Wait(pid);
        // Exit statuses keep the low eight bits, so level 314 is seen as 58.
        EXPECT_EQ(run.status, 314 & 0xFF) << c.line;
        EXPECT_NE(game.Read("error.log").find(c.line), std::string::npos) << c.line;
        EXPECT_NE(run.err.find("Exiting with error level 314\n"), std::string::npos) << c.line;
    }
}
