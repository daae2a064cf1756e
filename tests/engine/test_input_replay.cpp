// Replayed input (--input) through whole headless runs: key bindings, the
// quit chord, console lines at a tick, and files that cannot be read.
#include <gtest/gtest.h>

#include "tests/engine/engine_run.h"

// Bind at tick 2, press at tick 5: the run has room for 100 frames, so a total of 5 frames shows
// the quit came on the press's own tick. The binding names lowercase x while the press names X,
// and the test expects it to take anyway.
TEST(InputReplay, BoundKeyRunsItsCommandAtItsTick)
{
    EngineGame game;
    game.Write("replay.txt",
               "# bind at tick 2, press at tick 5\n"
               "\n"
               "2 command bind x quit\n"
               "5 press X\n");
    EngineRun run = game.Run({"--headless", "--frames", "100", "--input", game.Path("replay.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "Quit command entered on console, shutting down"), 0);
    EXPECT_GE(FindLine(log, "SystemUnInit: Total frames was 5 (0 dropped)"), 0);
}

TEST(InputReplay, QuitChordNeedsControlOrAlt)
{
    // Only Control or Alt held with Q quits. A plain Q or Shift with Q lets the run last all 20
    // frames. The Right Alt case shows that Q going down is enough, without a release.
    const struct { const char *events; bool quits; } cases[] = {
        {"3 press Q\n", false},
        {"3 down LEFTCONTROL\n4 press Q\n", true},
        {"3 down RIGHTALT\n4 down Q\n", true},
        {"3 down LEFTSHIFT\n4 press Q\n", false},
    };
    for (const auto &c : cases) {
        EngineGame game;
        game.Write("replay.txt", c.events);
        EngineRun run = game.Run({"--headless", "--frames", "20", "--input", game.Path("replay.txt")});
        ASSERT_EQ(run.status, 0) << c.events;
        std::vector<std::string> log = game.Lines("boot.log");
        // The two checks exclude each other: a case either logs the chord's quit or reaches the
        // full frame count.
        EXPECT_EQ(FindLine(log, "bt!: Quitting via Alt/Command - Q") >= 0, c.quits) << c.events;
        EXPECT_EQ(FindLine(log, "Total frames was 20 ") >= 0, !c.quits) << c.events;
    }
}

TEST(InputReplay, TildeTogglesTheConsoleVariable)
{
    EngineGame game;
    game.Write("replay.txt", "2 press TILDE\n4 command cvarlist DebugConsole\n"
                             "5 press `\n7 command cvarlist DebugConsole\n8 command quit\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "100", "--input", game.Path("replay.txt")});
    ASSERT_EQ(run.status, 0);
    // The search for 0 starts where 1 was found, so the order is checked: TILDE switches the
    // variable on, then the backtick switches it off again.
    size_t on = run.out.find("] DebugConsole              1\n");
    ASSERT_NE(on, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("] DebugConsole              0\n", on), std::string::npos);
    EXPECT_NE(run.out.find("Command \"toggleconsole\" Bound to tilde\n"), std::string::npos);
}

TEST(InputReplay, UnreadableLinesStopBeforeStartUp)
{
    const char *bad[] = {"0 press A\n", "x press A\n", "3 press NOSUCHKEY\n", "3 wiggle A\n",
                         "3 move 10\n", "3 type\n", "3 type \x01\n", "3 press A B\n"};
    for (const char *line : bad) {
        EngineGame game;
        game.Write("replay.txt", std::string("# fine\n1 move 5 5\n") + line);
        EngineRun run = game.Run({"--headless", "--frames", "5", "--input", game.Path("replay.txt")});
        // Status 2 with no boot.log shows the file was rejected before the game started up.
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_NE(run.err.find("replay.txt:3:"), std::string::npos) << run.err;
        EXPECT_FALSE(game.Exists("boot.log")) << line;
    }
    EngineGame game;
    EngineRun run = game.Run({"--headless", "--frames", "5", "--input", game.Path("missing.txt")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos);
}

TEST(Bindings, BindListClearAndErrors)
{
    EngineGame game;
    EngineRun run = game.Run({"--headless", "--console", "--frames", "100"},
                             "bind F1 set value 3\nbind nosuchkey quit\nbind a\nbind b nosuchcommand\n"
                             "bind a +nothing\nbindlist\nbindclear\nbindlist\nquit\n");
    ASSERT_EQ(run.status, 0);
    const char *expected[] = {
        "Command \"set value 3\" Bound to F1\n",
        "Usage: Bind <key> <command>.\n",
        "Usage: Bind <key> <command>.\n",
        "Command nosuchcommand doesnt exist\n",
        "Command +nothing doesnt exist\n",
        "TILDE                toggleconsole \n",
        "F1                   set value 3\n",
        "2 key bindings\n",
        "Clearing bindlist (was 2 entries)\n",
        "0 key bindings\n",
    };
    // Each search begins one past the last match, so the lines must appear in this order. The
    // default TILDE binding is counted too, which is why both lists report 2 before the clear.
    size_t at = 0;
    for (const char *e : expected) {
        size_t found = run.out.find(e, at);
        ASSERT_NE(found, std::string::npos) << e << run.out;
        at = found + 1;
    }
}

// Games keep their bind lines in autoexec.cfg, which runs before the input
// module starts: the binding still takes, and is kept in the rewritten file.
TEST(Bindings, BindLinesInAutoexecCfg)
{
    EngineGame game;
    // The CRLF ending is read as an ordinary bind line. The last check expects the rewritten file
    // to begin with the bare binding.
    game.Write("autoexec.cfg", "bind x quit\r\n");
    game.Write("replay.txt", "3 press X\n");
    EngineRun run = game.Run({"--headless", "--frames", "100", "--input", game.Path("replay.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "Quit command entered on console, shutting down"), 0);
    // The frame total matches the press's tick, so the binding took before the input module
    // started.
    EXPECT_GE(FindLine(log, "SystemUnInit: Total frames was 3 (0 dropped)"), 0);
    EXPECT_EQ(game.Lines("autoexec.cfg")[0], "bind x quit");
}
