// CSV tables, string lists and list boxes through whole engine runs: the
// cases of list_cases.txt run in one game, each checked against the lines
// it wrote; each case of list_fatal_cases.txt ends the program with the
// message and status it lists. Files the scripts save are read back here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/engine_run.h"
#include "tests/engine/qz_cases.h"

namespace {

const std::string casesPath = VORLO_SOURCE_DIR "/tests/data/list_cases.txt";
const std::string fatalPath = VORLO_SOURCE_DIR "/tests/data/list_fatal_cases.txt";

TEST(ListCases, EachCaseWritesItsLines)
{
    QzCaseFile file = QzCasesRead(casesPath);
    ASSERT_FALSE(file.cases.empty());
    EngineGame game;
    QzCasesWriteFiles(game, file);
    game.Write("autoexec.cfg", "log debug on\n");
    game.Write("autoexec.qz", QzCasesScript(file));
    EngineRun run = game.Run({"--headless", "--frames", "10"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 4000);
    QzCasesExpectLines(file, game);
    // strlist_fill saved its entries, each ended by "\r\n".
    EXPECT_EQ(game.Read("filled.txt"), "a.csv\r\nb.TXT\r\na.csv\r\nb.TXT\r\nc.png\r\nSword\r\nshield\r\nPotion\r\n");
}

class ListFatalTest : public testing::TestWithParam<QzCase> {};

TEST_P(ListFatalTest, EndsTheProgram)
{
    const QzCase &c = GetParam();
    EngineGame game;
    QzCasesWriteFiles(game, QzCaseFile{}, &c);
    game.Write("autoexec.qz", "{\n@BOOT\n" + c.source + "}\n");
    EngineRun run = game.Run({"--headless", "--frames", "10"});
    EXPECT_EQ(run.status, c.exit & 0xFF) << run.err.substr(0, 4000);
    std::vector<std::string> log = game.Lines("error.log");
    for (const std::string &line : c.expected.at("error"))
        EXPECT_GE(FindLine(log, line), 0) << "missing: " << line << "\n" << QzJoined(log);
    EXPECT_EQ(FindLine(game.Lines("boot.log"), "still running"), -1);
}

INSTANTIATE_TEST_SUITE_P(Fatal, ListFatalTest, testing::ValuesIn(QzCasesRead(fatalPath).cases),
                         [](const testing::TestParamInfo<QzCase> &info) { return info.param.name; });

}  // namespace
