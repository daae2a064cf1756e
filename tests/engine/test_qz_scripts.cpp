// Scripts through whole engine runs, beyond the case table: qz.ini and the
// instruction limit of traced runs, a missing qz.ini, the console's script
// commands, a game without autoexec.qz, a Return in a run the console
// started, termination signals during and between scripts, and drawing with
// ends far off the screen.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

namespace {

int CountLines(const std::vector<std::string> &lines, const std::string &text)
{
    int n = 0;
    for (int at = 0; (at = FindLine(lines, text, at)) >= 0; at++)
        n++;
    return n;
}

// With codeDebugInterp every run counts its own instructions: a nested run
// does not use up its caller's budget, and a run that exceeds it ends
// normally after the limit messages and a call-stack dump.
TEST(QzScripts, TracedRunsStopAtTheirOwnInstructionLimit)
{
    EngineGame game;
    game.Write("qz.ini", "codeDebugInterp 1\ncodeMaxInstr 2000\n");
    game.Write("autoexec.cfg", "log qzsnoop on\nlog debug on\n");
    game.Write("autoexec.qz", "{\n@BOOT\n{\n    int i;\n    i = 0;\n    while (i < 100) i++;\n"
                              "    ResParseEvent(SELF, \"@inner\");\n    i = 0;\n    while (i < 100) i++;\n"
                              "    Log(LOG_BOOT, \"boot finished\\n\");\n    ResParseEvent(SELF, \"@forever\");\n"
                              "    ResParseEvent(SELF, \"@forever\");\n    Log(LOG_BOOT, \"after forever\\n\");\n}\n"
                              "@inner\n{\n    int j;\n    j = 0;\n    while (j < 200) j++;\n}\n"
                              "@forever\n{\n    while (1) ;\n}\n}\n");
    EngineRun run = game.Run({"--headless", "--frames", "1"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    std::vector<std::string> boot = game.Lines("boot.log");
    EXPECT_GE(FindLine(boot, "bt!: after forever", FindLine(boot, "bt!: boot finished")), 0);
    std::vector<std::string> snoop = game.Lines("qzsnoop.log");
    EXPECT_EQ(CountLines(snoop, "interp: Max instruction limit 2000 exceeded  - exiting."), 2);
    EXPECT_GE(FindLine(snoop, "In autoexec.qz@forever: "), 0);
    EXPECT_GE(FindLine(snoop, "interp: found code - running"), 0);
    EXPECT_GE(FindLine(snoop, " system 1 local"), 0);
    EXPECT_GE(FindLine(snoop, "Instructions executed: 2001"), 0);
    EXPECT_EQ(CountLines(game.Lines("debug.log"), "dbg: 01. autoexec.qz@forever"), 2);
    EXPECT_EQ(FindLine(game.Lines("error.log"), "Qz Error"), -1);
}

// Without qz.ini every setting keeps its default, and each one read reports
// the missing file.
TEST(QzScripts, MissingQzIniIsReportedForEachSetting)
{
    EngineGame game;
    std::filesystem::remove(game.Path("qz.ini"));
    game.Write("autoexec.qz", "{\n@BOOT\n{\n    Log(LOG_BOOT, \"booted\\n\");\n}\n}\n");
    EngineRun run = game.Run({"--headless", "--frames", "1"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    EXPECT_EQ(CountLines(game.Lines("error.log"), "err: Unable to open INI file qz.ini."), 6);
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: booted"), 0);
}

// Polls a log of a running game until it holds the text (a minute at most).
bool WaitForLine(const EngineGame &game, const std::string &log, const std::string &text)
{
    for (int i = 0; i < 3000; i++) {
        if (game.Read(log).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// SIGTERM stops a script that never ends at its next backward jump; start-up
// then completes and the engine shuts down normally. SIGINT between scripts
// is the same normal shutdown, at the next pass of the main loop.
TEST(QzScripts, TerminationSignalsShutDownNormally)
{
    const struct {
        int sig;
        const char *script, *started, *received;
    } cases[] = {
        {SIGTERM, "{\n@BOOT\n{\n    Log(LOG_BOOT, \"looping\\n\");\n    while (1) { }\n}\n}\n", "bt!: looping",
         "bt!: SysPlatPumpMessages: received SIGTERM, initiating shutdown"},
        {SIGINT, "{\n@BOOT\n{\n}\n}\n", "startup complete",
         "bt!: SysPlatPumpMessages: received SIGINT, initiating shutdown"},
    };
    for (const auto &c : cases) {
        EngineGame game;
        game.Write("autoexec.qz", c.script);
        pid_t pid = game.Start({"--headless", "--frames", "2000000000"});
        ASSERT_TRUE(WaitForLine(game, "boot.log", c.started)) << c.received;
        kill(pid, c.sig);
        if (!WaitForLine(game, "boot.log", "SystemUnInit: Shutdown time was"))
            kill(pid, SIGKILL);
        EngineRun run = game.Wait(pid);
        EXPECT_EQ(run.status, 0) << c.received << "\n" << run.err.substr(0, 2000);
        std::vector<std::string> boot = game.Lines("boot.log");
        int started = FindLine(boot, c.started);
        int received = FindLine(boot, c.received, started);
        EXPECT_GE(received, 0) << c.received;
        EXPECT_GE(FindLine(boot, "bt!: SystemQuit: Normal shutdown", received), 0) << c.received;
        EXPECT_GE(FindLine(boot, "bt!: SystemUnInit: Total frames was", received), 0) << c.received;
        EXPECT_TRUE(game.Exists("autoexec.cfg")) << c.received;
        if (c.sig == SIGTERM)
            EXPECT_GE(FindLine(boot, "bt!: Interp: autoexec.qz@BOOT stopped on a termination request", started),
                      0);
    }
}

// Lines and rectangles whose far ends do not fit an int draw what of them
// lies on the screen, and nothing else.
TEST(QzScripts, FarEndsDrawOnlyWhatIsOnTheScreen)
{
    EngineGame game;
    game.Write("autoexec.qz", "{\n@BOOT\n{\n"
                              "    DrawRect(600, 400, 2147483647, 2147483647, 255, 16711680, 3);\n"
                              "    DrawLine(100, 240, 2147483647, 0, 65280, 1);\n"
                              "    DrawLine(1, 1, 2147483647, 2147483647, 16776960, 1);\n"
                              "    DrawRect(2147483647, 0, 1, 0, 1, 2, 1);\n"
                              "}\n}\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    const uint32_t red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00, yellow = 0xFFFF00;
    // The rectangle from (600, 400) on: its top and left borders 3 wide, the
    // rest filled to the screen's edges.
    EXPECT_EQ(picture.At(600, 400), red);
    EXPECT_EQ(picture.At(639, 402), red);
    EXPECT_EQ(picture.At(602, 479), red);
    EXPECT_EQ(picture.At(603, 403), blue);
    EXPECT_EQ(picture.At(639, 479), blue);
    EXPECT_EQ(picture.At(599, 450), 0u);
    EXPECT_EQ(picture.At(620, 399), 0u);
    // The line along row 240 from x = 100 to the right edge.
    EXPECT_EQ(picture.At(100, 240), green);
    EXPECT_EQ(picture.At(639, 240), green);
    EXPECT_EQ(picture.At(99, 240), 0u);
    EXPECT_EQ(picture.At(300, 241), 0u);
    // The diagonal through (k, k).
    EXPECT_EQ(picture.At(50, 50), yellow);
    EXPECT_EQ(picture.At(400, 400), yellow);
    EXPECT_EQ(picture.At(479, 479), yellow);
    EXPECT_EQ(picture.At(51, 50), 0u);
}

// disasm, dump, flist, trace and resparseevent at the console; a Return in a
// run the console started has no caller and keeps nothing.
TEST(QzScripts, ConsoleCommandsForScripts)
{
    EngineGame game;
    game.Write("autoexec.cfg", "log qzsnoop on\nlog debug on\n");
    game.Write("autoexec.qz", "{\n@BOOT\n{\n    Log(LOG_BOOT, \"booted\\n\");\n}\n"
                              "@hello\n{\n    LogStr(LOG_BOOT, \"hello from %s\\n\", ResName(SELF));\n}\n"
                              "@ret\n{\n    Return(StrCat(\"a\", \"b\"));\n}\n@bad\n{ x = ; }\nnotes\n{ }\n}\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "1000"},
                             "flist\nresparseevent autoexec.qz @hello\nresparseevent 1000 @hello\n"
                             "resparseevent autoexec.qz @ret\ntrace autoexec.qz\ntrace autoexec.qz\n"
                             "trace nosuch\ndisasm autoexec.qz\ndump autoexec.qz\ndisass nosuch\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    std::vector<std::string> out = SplitLines(run.out);
    int list = FindLine(out, "Listing Qz functions:");
    ASSERT_GE(list, 0);
    EXPECT_EQ(out[list + 1], "INT    Version             ()");
    EXPECT_EQ(out[list + 14], "INT    Random              (INT min, INT max)");
    EXPECT_GE(FindLine(out, "NULL   Mark                (STR )"), 0);
    EXPECT_GE(FindLine(out, "NULL   StrListLoadCSVColumn(RESID StrList, RESID csvID, STR columnName)"), 0);
    EXPECT_GE(FindLine(out, "INT    StrIn               (STR str, ETC substr ...)"), 0);
    EXPECT_GE(FindLine(out, "Can't locate resource: 1000"), 0);

    std::vector<std::string> boot = game.Lines("boot.log");
    EXPECT_GE(FindLine(boot, "bt!: hello from autoexec.qz"), 0);

    std::vector<std::string> debug = game.Lines("debug.log");
    int start = FindLine(debug, "dbg: Starting trace on autoexec.qz");
    EXPECT_GE(FindLine(debug, "dbg: Stopping trace on autoexec.qz", start), 0);
    EXPECT_GE(FindLine(debug, "dbg: Unable to trace nosuch - resource not found"), 0);
    EXPECT_GE(FindLine(debug, "dbg: Unable to locate nosuch - resource not found"), 0);

    std::vector<std::string> snoop = game.Lines("qzsnoop.log");
    int dis = FindLine(snoop, "Disassembling scripts for autoexec.qz");
    ASSERT_GE(dis, 0);
    EXPECT_EQ(snoop[dis + 1], "@bad");
    EXPECT_EQ(snoop[dis + 2], "{ uncompiled script }");
    EXPECT_EQ(snoop[dis + 3], "@boot");
    EXPECT_EQ(snoop[dis + 4], "Disassemble: start=000A, end=0018");
    EXPECT_EQ(snoop[dis + 5], "000A:  08 09 00       pushl  LOG_BOOT");
    EXPECT_GE(FindLine(snoop, "execr  Log(int,str)", dis), 0);
    int dump = FindLine(snoop, "Dumping scripts for autoexec.qz", dis);
    ASSERT_GE(dump, 0);
    EXPECT_EQ(snoop[dump + 3], "@boot");
    EXPECT_EQ(snoop[dump + 4].substr(0, 46), "0000:  3C 63 6F 64 65 3E 00 03 18 00 08 09 00 ");
    EXPECT_EQ(FindLine(snoop, "notes", dis), -1);
}

TEST(QzScripts, DemoBootsThroughItsAutoexec)
{
    EngineGame game;
    std::filesystem::copy(VORLO_SOURCE_DIR "/games/demo", game.Dir(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    EngineRun run = game.Run({"--headless", "--frames", "4"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    std::vector<std::string> boot = game.Lines("boot.log");
    int booted = FindLine(boot, "bt!: Demo: Vorlo 260, Qz 265, booted by autoexec.qz");
    EXPECT_GE(booted, 0);
    EXPECT_GE(FindLine(boot, "bt!: Demo: started on a ", booted), 0);
    EXPECT_EQ(FindLine(game.Lines("error.log"), "COMPILE ERROR"), -1);
}

TEST(QzScripts, GameWithoutAutoexecEndsAtStartUp)
{
    // A game without its start-up script learns so at once: the resource
    // manager's fatal path for a missing file.
    EngineGame game;
    std::filesystem::remove(game.Path("autoexec.qz"));
    EngineRun run = game.Run({"--headless", "--frames", "2"});
    EXPECT_EQ(run.status, 314 & 0xFF);
    EXPECT_NE(run.err.find("Exiting with error level 314"), std::string::npos);
    std::vector<std::string> error = game.Lines("error.log");
    EXPECT_GE(FindLine(error, "err: ScriptInitProc: autoexec.qz - XFile error XFILE_STATUS_FILENOTFOUND"), 0);
    EXPECT_EQ(FindLine(game.Lines("boot.log"), "SystemInit: Vorlo startup complete"), -1);
}

}  // namespace
