// Printing through whole runs: the printtest page written as PDF files with
// --print-dir (read back with pdfinfo and pdftotext), job ids counting up,
// and a printer that does not exist.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/engine_run.h"

namespace {

// Runs a shell command through popen and returns everything it wrote to standard output, read in
// 4096-byte chunks until fread returns 0. If popen fails the result is an empty string, so the
// callers' checks fail on missing text instead of crashing. The command's exit status from pclose
// is not used.
std::string Command(const std::string &line)
{
    std::string out;
    FILE *pipe = popen(line.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The value of one "Name:   value" line of pdfinfo's output.
std::string InfoField(const std::string &info, const std::string &name)
{
    // Takes the first place where "Name:" occurs anywhere in the text; a missing field gives "" so
    // the EXPECT_EQ shows the whole info dump.
    size_t at = info.find(name + ":");
    if (at == std::string::npos)
        return "";
    // Skips the padding after the colon. For "Pages:          1\n", at lands on "1" and the substr
    // stops before the newline, giving "1"; with no newline after it, npos - at makes substr run
    // to the end.
    at = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(at, info.find('\n', at) - at);
}

// Two printtest commands must give exactly two PDF jobs, numbered from 1, each with the fixed test
// page.
TEST(Print, TestPagesAreWrittenAsPdfJobs)
{
    EngineGame game;
    std::string dir = game.Path("printed");
    game.Write("printed/.keep", "");
    // The console script turns on debug logging, prints twice, lists the printer variables so
    // their values reach stdout, and quits; --frames 1000 leaves the console room to run all of
    // it.
    EngineRun run = game.Run({"--headless", "--console", "--print-dir", dir, "--frames", "1000"},
                             "log debug on\nprinttest\nprinttest\ncvarlist printer\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    for (const char *job : {"printjob_1.pdf", "printjob_2.pdf"}) {
        std::string pdf = dir + "/" + job;
        ASSERT_TRUE(game.Exists("printed/" + std::string(job))) << job;
        std::string info = Command("pdfinfo '" + pdf + "'");
        EXPECT_EQ(InfoField(info, "Title"), "Test Job") << info;
        EXPECT_EQ(InfoField(info, "Pages"), "1") << info;
        // Only the first 16 characters are compared, that is "612 x 792 pts (l", so the rest of
        // the size name after the opening parenthesis may vary.
        EXPECT_EQ(InfoField(info, "Page size").substr(0, 16), "612 x 792 pts (l") << info;
        std::string text = Command("pdftotext -layout '" + pdf + "' -");
        for (const char *line : {"This is a test heading (Times 14 bold)", "This is a test line2 (courier 12)",
                                 "This is a test line1 (arial underline bold italic 18)",
                                 "this is a long line (times 10)"})
            EXPECT_NE(text.find(line), std::string::npos) << job << ": " << line;
    }
    // Job ids count up once per printtest, so a third file would mean an extra job.
    EXPECT_FALSE(game.Exists("printed/printjob_3.pdf"));
    std::vector<std::string> debug = game.Lines("debug.log");
    // The completion line is searched from the start line on, so it must come after the job
    // started.
    int start = FindLine(debug, "dbg: PrintTest: Starting print job \"Test Job\"");
    EXPECT_GE(FindLine(debug, "dbg: PrintTest: print job complete", start), 0);
    // The printable area is published in points.
    EXPECT_NE(run.out.find("printer_page_width"), std::string::npos);
    // Both texts are searched across all of stdout, not on the same line.
    EXPECT_NE(run.out.find("564"), std::string::npos);
}

// The demo binds F9 to the test page.
TEST(Print, TheDemoPrintsItsTestPageOnF9)
{
    EngineGame game("../../games/demo");
    // error.log starts empty, so the final comparison is against what this run leaves in it.
    game.Write("error.log", "");
    game.Write("printed/.keep", "");
    // The --input file scripts a single F9 press, so the demo prints one job and no second one.
    game.Write("f9.input", "3 press F9\n");
    EngineRun run = game.Run({"--headless", "--input", game.Path("f9.input"), "--print-dir", game.Path("printed"),
                              "--frames", "10"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    EXPECT_TRUE(game.Exists("printed/printjob_1.pdf"));
    EXPECT_FALSE(game.Exists("printed/printjob_2.pdf"));
    EXPECT_EQ(game.Read("error.log"), "");
}

TEST(Print, AMissingPrinterIsLoggedAndNothingStarts)
{
    EngineGame game;
    // The printer variable is set to a name that cannot be found before printtest, so the job must
    // fail before any file is written.
    EngineRun run = game.Run({"--headless", "--console", "--frames", "1000"},
                             "log debug on\nset printer \"no such printer\"\nprinttest\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    EXPECT_GE(FindLine(game.Lines("error.log"),
                       "err: PrintPlatJobBegin: Unable to get a printer by the name \"no such printer\""),
              0);
    // The failure shows up twice: in error.log from the platform job start, and in debug.log from
    // the printtest command.
    EXPECT_GE(FindLine(game.Lines("debug.log"), "dbg: PrintTest: print job \"Test Job\" failed to start!"), 0);
}

}  // namespace
