// Resources through whole headless runs: loading property files, listing,
// showing, changing and saving resources with the console commands, and the
// resource manager's start-up and shutdown with vorlo.ini.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "tests/engine/engine_run.h"

namespace {

// Console output without the log copies, addresses masked.
std::vector<std::string> ConsoleLines(const std::string &out)
{
    // Splits stdout on '\n'; text after the last newline is dropped. Lines with a log prefix are
    // the log copies and are skipped.
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = out.find('\n', start)) != std::string::npos) {
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (std::regex_search(line, std::regex("^(bt!|err|wrn|rld|dbg): ")))
            continue;
        // Every 0x plus eight uppercase hex digits becomes 0xADDR, so addresses that differ
        // between runs still compare equal.
        lines.push_back(std::regex_replace(line, std::regex("0x[0-9A-F]{8}"), "0xADDR"));
    }
    return lines;
}

// Builds one expected row of the "Resources by Name" list: id right-aligned in 5 columns, masked
// address, the zlib crc32 of the name as 8 lowercase hex digits in brackets, then name and type.
// NameLine(3, "thing") gives "    3 0xADDR [<crc>]thing (Type:0)"; type 0 is Res in the type table
// below.
std::string NameLine(int id, const char *name, int type = 0)
{
    char line[128];
    snprintf(line, sizeof(line), "%5d 0xADDR [%08lx]%s (Type:%d)", id,
             crc32(0L, (const Bytef *)name, (uInt)strlen(name)), name, type);
    return line;
}

// One console session loads two resources, stats them by name, by id and by a missing name, lists
// resources and types, saves and reloads holder, changes a property and ends with the system
// stats.
TEST(ResConsole, LoadShowListChangeAndSave)
{
    EngineGame game("res_console");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "1000"},
                             "resloadas Res thing thing.p\n"
                             "resloadas Res holder holder.p\n"
                             "stat holder\n"
                             "stat 3\n"
                             "stat nosuch\n"
                             "reslist\n"
                             "restypelist\n"
                             "ressaveas holder saved.p\n"
                             "ressaveas nosuch x.p\n"
                             "resloadas Res copy saved.p\n"
                             "stat copy\n"
                             "respropset thing ScriptID holder\n"
                             "respropset thing Nope 1\n"
                             "respropset 99 ScriptID 1\n"
                             "stat thing\n"
                             "system\n"
                             "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out = ConsoleLines(run.out);
    // Everything before the first stat, such as start-up output, is cut off.
    int at = FindLine(out, "Stat'ing resource:");
    ASSERT_GE(at, 0) << run.out;
    std::vector<std::string> got(out.begin() + at, out.end());
    // The sort below touches indices 10 to 14, so at least 15 lines are needed.
    ASSERT_GE(got.size(), 15u);
    // The name tree's order depends on its shape: compare those lines as a set.
    // Start-up made the cursor's player (unnamed, type 2), then loaded the
    // cursor's picture (an Image, type 7) and autoexec.qz (a Script, type 13).
    std::sort(got.begin() + 10, got.begin() + 15);
    std::vector<std::string> byName = {NameLine(1, "default_cursor.pcx", 7), NameLine(2, "autoexec.qz", 13),
                                       NameLine(3, "thing"), NameLine(4, "holder"),
                                       NameLine(5, "inner")};
    std::sort(byName.begin(), byName.end());

    // Before respropset, thing's ScriptID shows id -1 "<RELEASED>"; after it, the same property
    // points to holder (id 4).
    std::vector<std::string> expected = {
        "Stat'ing resource:",
        "ID:4 holder (0xADDR) Type:0 - Res",
        "RESID     ID                   = ID: 4 \"holder\"",
        "RESID     ScriptID             = ID: 5 \"inner\"",
        "Stat'ing resource:",
        "ID:3 thing (0xADDR) Type:0 - Res",
        "RESID     ID                   = ID: 3 \"thing\"",
        "RESID     ScriptID             = ID: -1 \"<RELEASED>\"",
        "Stat'ing resource:",
        "Resources by Name:",
    };
    expected.insert(expected.end(), byName.begin(), byName.end());
    for (const char *line : {
             "",
             "Resources by ID:",
             "    0 0xADDR (null) (Type:2)",
             "    1 0xADDR default_cursor.pcx (Type:7)",
             "    2 0xADDR autoexec.qz (Type:13)",
             "    3 0xADDR thing (Type:0)",
             "    4 0xADDR holder (Type:0)",
             "    5 0xADDR inner (Type:0)",
             "",
             "Resource Types by ID:",
             "  ID    0 - Res                  A---I--- derived from ID:-1 ()",
             "  ID    1 - Animation            A---I--- derived from ID:0 (Res)",
             "  ID    2 - AnimationPlayer      A-D-I--- derived from ID:0 (Res)",
             "  ID    3 - Gui                  A--FI--- derived from ID:0 (Res)",
             "  ID    4 - GuiAnimation         A--FIL-- derived from ID:3 (Gui)",
             "  ID    5 - GuiLayer             A--FIL-- derived from ID:3 (Gui)",
             "  ID    6 - GuiParticleSystem    A--FIL-- derived from ID:3 (Gui)",
             "  ID    7 - Image                A-DFIL-- derived from ID:0 (Res)",
             "  ID    8 - ImageProxy           A-DFI--- derived from ID:7 (Image)",
             "  ID    9 - Line                 A-D-I--- derived from ID:0 (Res)",
             "  ID   10 - ParticleSystem       A--FI--- derived from ID:0 (Res)",
             "  ID   11 - Request              A--FI--- derived from ID:0 (Res)",
             "  ID   12 - RequestHTTP          A--FI--- derived from ID:11 (Request)",
             "  ID   13 - Script               A--FI-RW derived from ID:0 (Res)",
             "  ID   14 - Sound                A--FI--- derived from ID:0 (Res)",
             "  ID   15 - Textfont             A---IL-- derived from ID:0 (Res)",
             "  ID   16 - TextfontFamily       A---I--- derived from ID:0 (Res)",
             "  ID   17 - Tile                 A---IL-- derived from ID:0 (Res)",
             "  ID   18 - TileSet              A---IL-- derived from ID:0 (Res)",
             "  ID   19 - TileMap              A--FIL-- derived from ID:0 (Res)",
             "  ID   20 - Actor                A-DFI--- derived from ID:2 (AnimationPlayer)",
             "  ID   21 - GuiTileMap           A--FIL-- derived from ID:3 (Gui)",
             "  ID   22 - GuiButton            A--FIL-- derived from ID:4 (GuiAnimation)",
             "  ID   23 - GuiButtonGroup       A--FIL-- derived from ID:3 (Gui)",
             "  ID   24 - GuiButtonStyle       A---I--- derived from ID:0 (Res)",
             "  ID   25 - GuiTextinput         A--FIL-- derived from ID:4 (GuiAnimation)",
             "  ID   26 - CSV                  A--FI--- derived from ID:0 (Res)",
             "  ID   27 - StrList              A--FIL-- derived from ID:0 (Res)",
             "  ID   28 - GuiScrollBar         A--FIL-- derived from ID:4 (GuiAnimation)",
             "  ID   29 - GuiListbox           A--FIL-- derived from ID:4 (GuiAnimation)",
             "  ID   30 - GuiDirListbox        A--FIL-- derived from ID:29 (GuiListbox)",
             "  ID   31 - GuiEditorLayer       A--FIL-- derived from ID:5 (GuiLayer)",
             "",
             "Saving 'holder' as 'saved.p'",
             "Can't locate resource: nosuch",
             "Stat'ing resource:",
             "ID:6 copy (0xADDR) Type:0 - Res",
             "RESID     ID                   = ID: 6 \"copy\"",
             "RESID     ScriptID             = ID: 5 \"inner\"",
             "Resource thing does not have a property called Nope",
             "Can't locate resource: 99",
             "Stat'ing resource:",
             "ID:3 thing (0xADDR) Type:0 - Res",
             "RESID     ID                   = ID: 3 \"thing\"",
             "RESID     ScriptID             = ID: 4 \"holder\"",
             "System Stats:",
             "Resources            = 6 named, 7 id's",
             "Resource Stack Size  = 0",
             "Dropped Frames       = 0",
         })
        expected.push_back(line);
    // Only the first expected.size() lines are compared; anything the console prints after the
    // stats is ignored.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);

    // The embedded resource is written inline, with its own block indented.
    EXPECT_EQ(game.Read("saved.p"), "{\n"
                                    "  /* --- Res Props --- */\n"
                                    "  ScriptID = Res(\"inner\") {\n"
                                    "    /* --- Res Props --- */\n"
                                    "    ScriptID = \"thing\";\n"
                                    "  };\n"
                                    "}\n");
}

// With mainAlloc set to 2 the manager reserves 2M, and at shutdown its allocation peaks are logged
// and written to vorlo.ini.
TEST(ResConsole, ManagerStartsWithMainAllocAndRecordsItsPeak)
{
    EngineGame game("res_console");
    game.Write("autoexec.cfg", "set mainAlloc 2\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "1000"},
                             "resloadas Res thing thing.p\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    // at moves past each line found, so the lines must appear in this order, while other lines may
    // sit between them.
    int at = 0;
    for (const char *line : {
             "bt!: ResTypeCreate: Adding resource Res",
             "bt!: ResInit: Initializing Res Manager",
             "bt!: ResInit: Reserving 2M for resource allocation",
             "bt!: SystemInit: Vorlo startup complete",
             // The cursor's player and picture and autoexec.qz are in the pool too; the
             // picture's palette is the largest block.
             "bt!: ResUnInit: Biggest single allocation 768 Bytes",
             "bt!: ResUnInit: Biggest total allocations 1888 Bytes",
             "bt!: ResUnInit: Total number of allocations 13 ",
             "bt!: ResUnInit: largest number of allocations 13 ",
             "bt!: ResUnInit: UnInitializing Resource Manager",
             "bt!: ResTypeUnInit: UnInitializing Resource Type Manager",
             "bt!: StrTableUnInit: UnInitializing",
         }) {
        int found = FindLine(log, line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line;
        at = found + 1;
    }
    // The peak total logged at shutdown, 1888 bytes, is the value written to vorlo.ini, as its
    // only line.
    EXPECT_EQ(game.Read("vorlo.ini"), "\tresLargestTotalAllocWIN32 = 1888\n");
}

}  // namespace
