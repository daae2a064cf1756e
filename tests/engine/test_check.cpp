// vorlo --check: a game read through the engine's readers without running it,
// each problem as "file:line: message", status 0 / 1 / 2, nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "tests/engine/engine_run.h"

namespace fs = std::filesystem;

static std::string Le32(uint32_t v)
{
    return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
}

static std::string Le16(uint16_t v)
{
    return std::string{(char)v, (char)(v >> 8)};
}

static std::set<std::string> FilesUnder(const std::string &dir)
{
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir))
        files.insert(entry.path().string());
    return files;
}

// One fault of each kind, each reported by its file (and line where the
// reader has one), in file order; the good files say nothing, and nothing
// is written into the game (no logs, no picture caches).
TEST(Check, OneFaultOfEachKindIsReportedWithItsFileAndLine)
{
    EngineGame game;
    // A script with a compile error after a comment (the compiler warns about
    // comments; the report leaves that out), named by two layers as well: it
    // is read three times and reported once.
    game.Write("bad.qz", "{\n@BOOT\n{\n    int a;\n    // the sum\n    a = 1 +;\n}\n@DRAW\n{\n}\n}\n");
    game.Write("a.gl.p", "{\n  ScriptID = \"bad.qz\";\n}\n");
    game.Write("b.gl.p", "{\n  ScriptID = \"bad.qz\";\n}\n");
    game.Write("panel.gl.p", "// a panel\n{\n  X = 10;\n  Width = wide;\n}\n");
    game.Write("broken.pcx", game.Read("default_cursor.pcx").substr(0, 60));
    std::string fmt = Le16(1) + Le16(1) + Le32(22050) + Le32(44100) + Le16(2) + Le16(16);
    std::string wave = "WAVEfmt " + Le32(16) + fmt;
    game.Write("nodata.wav", "RIFF" + Le32((uint32_t)wave.size()) + wave);
    game.Write("short.csv", "Name,Score,Level\nann,3,1\nbob,4\ncid,5,2\n");
    game.Write("good.csv", "A,B\n1,2\n");
    std::set<std::string> before = FilesUnder(game.Dir());

    EngineRun run = game.RunBare({"--check", game.Dir()});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    std::vector<std::string> out = SplitLines(run.out);
    std::vector<std::string> expected = {
        "bad.qz:6: compile error: semicolon (;) is invalid here. [@BOOT]",
        "    Error at line 4:",
        "        // the sum",
        "        a = 1 +; <<*ERROR*",
        "    ",
        "    }",
        "broken.pcx: ImagePCXQuery: broken.pcx - file too short for its header",
        "broken.pcx: ImageRead: broken.pcx - unsupported image format",
        "nodata.wav: SoundWavQuery: Wave file " + game.Dir() + "/nodata.wav - reached the end without a data block!",
        "nodata.wav: SoundAllocProc: nodata.wav - unsupported sound format",
        "panel.gl.p:4: ResPropReadIntWithConst: panel.gl.p:4 - Integer conversion error",
        "short.csv:3: a row of 2 entries in a table of 3 columns (the reader fills it up with empty entries)",
    };
    EXPECT_EQ(out, expected) << run.out;
    EXPECT_NE(run.err.find("with problems"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(game.Dir()), before);

    // One file alone: its problems only; a companion property file checks
    // the file it belongs to.
    run = game.RunBare({"--check", game.Path("short.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(SplitLines(run.out), std::vector<std::string>{expected.back()});
    run = game.RunBare({"--check", game.Path("good.csv")});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
}

// The demo and the tutorial's finished game are clean: their scripts,
// property files (those a script loads by ResLoadAs with its type, those of
// types the start-up script declares), pictures, sounds, tables and the
// members of demo.pk3; and checking leaves each directory as it was.
TEST(Check, TheDemoAndTheTutorialGameAreCleanAndLeftUntouched)
{
    EngineGame game;
    for (const char *dir : {"games/demo", "docs/tutorial/game"}) {
        const std::string path = std::string(VORLO_SOURCE_DIR) + "/" + dir;
        std::set<std::string> before = FilesUnder(path);
        EngineRun run = game.RunBare({"--check", path});
        EXPECT_EQ(run.status, 0) << dir << "\n" << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FilesUnder(path), before) << dir;
    }
}

// Usage errors end with status 2: no path, more than the path, a path that
// does not exist, a file of no kind the engine reads by name.
TEST(Check, UsageErrors)
{
    EngineGame game;
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--check"}, "Usage: vorlo"},
        {{"--check", game.Dir(), "--headless"}, "Usage: vorlo"},
        {{"--headless", "--check", game.Dir()}, "Usage: vorlo"},
        {{"--check", game.Path("missing")}, "cannot check"},
        {{"--check", game.Path("qz.ini")}, "reads no such kind of file"},
    };
    for (const Case &c : cases) {
        EngineRun run = game.RunBare(c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A game without its start-up script, and a fatal error while starting
// (no cursor picture): both reported, status 1.
TEST(Check, AMissingStartUpScriptOrCursorIsAProblem)
{
    EngineGame game;
    fs::remove(game.Path("autoexec.qz"));
    EngineRun run = game.RunBare({"--check", game.Dir()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("autoexec.qz: missing"), std::string::npos) << run.out;

    EngineGame noCursor;
    fs::remove(noCursor.Path("default_cursor.pcx"));
    run = noCursor.RunBare({"--check", noCursor.Dir()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("default_cursor"), std::string::npos) << run.out;
}
