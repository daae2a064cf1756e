// The Qz language and library through whole engine runs: the cases of
// qz_cases.txt all run in one game (each checked against the boot, error and
// debug lines it wrote), and each case of qz_fatal_cases.txt runs alone and
// ends the program with the lines and the exit status it lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/engine_run.h"
#include "tests/engine/qz_cases.h"

namespace {

const std::string casesPath = VORLO_SOURCE_DIR "/tests/engine/qz_cases.txt";
const std::string fatalPath = VORLO_SOURCE_DIR "/tests/engine/qz_fatal_cases.txt";

// Every case of the table in one game: each is checked against the boot,
// error and debug lines it wrote. Around the cases, a label that fails to
// compile is reported when the script is read, and Return in a run the engine
// started (autoexec.qz's @LOADED) ends that run and keeps nothing.
TEST(QzCases, EachCaseWritesItsLines)
{
    QzCaseFile file = QzCasesRead(casesPath);
    ASSERT_FALSE(file.cases.empty());
    EngineGame game;
    game.SetEnv("TZ", "UTC");
    QzCasesWriteFiles(game, file);
    game.Write("autoexec.cfg", "log debug on\n");
    game.Write("autoexec.qz", QzCasesScript(file));
    EngineRun run = game.Run({"--headless", "--frames", "30", "--seed", "7"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 4000);
    QzCasesExpectLines(file, game);
    std::vector<std::string> boot = game.Lines("boot.log"), error = game.Lines("error.log");
    EXPECT_GE(FindLine(error, "err:   COMPILE ERROR 1: autoexec.qz [@broken   ]"), 0);
    EXPECT_EQ(FindLine(boot, "after Return"), -1);
    EXPECT_EQ(FindLine(boot, "after stop"), -1);
}

class QzFatalTest : public testing::TestWithParam<QzCase> {};

TEST_P(QzFatalTest, EndsTheProgram)
{
    const QzCase &c = GetParam();
    EngineGame game;
    QzCasesWriteFiles(game, QzCaseFile{}, &c);
    game.Write("autoexec.cfg", "log debug on\n");
    game.Write("autoexec.qz", "{\n@BOOT\n" + c.source + QzCasesRead(fatalPath).labels + "}\n");
    EngineRun run = c.console.empty() ? game.Run({"--headless", "--frames", "30"})
                                      : game.Run({"--headless", "--console", "--frames", "1000"}, c.console);
    EXPECT_EQ(run.status, c.exit & 0xFF) << run.err.substr(0, 4000);
    for (const char *channel : {"error", "debug"}) {
        if (!c.expected.count(channel))
            continue;
        std::vector<std::string> log = game.Lines(std::string(channel) + ".log");
        int at = 0;
        for (const std::string &line : c.expected.at(channel)) {
            int found = FindLine(log, line, at);
            ASSERT_GE(found, 0) << channel << ": missing or out of order: " << line << "\n" << QzJoined(log);
            at = found + 1;
        }
    }
    EXPECT_EQ(FindLine(game.Lines("boot.log"), "still running"), -1);
}

INSTANTIATE_TEST_SUITE_P(Fatal, QzFatalTest, testing::ValuesIn(QzCasesRead(fatalPath).cases),
                         [](const testing::TestParamInfo<QzCase> &info) { return info.param.name; });

}  // namespace
