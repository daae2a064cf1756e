// Fatal content errors name their file: where a reader's fatal message does
// not say which file it comes from, the error log gets a line before it that
// does, with the line number where the reader has one; messages that name
// their file already get no such line.
#include <gtest/gtest.h>

#include "tests/audio/wav_make.h"
#include "tests/engine/engine_run.h"
#include "tests/gfx/picture_files.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct Case {
    const char *what;
    Files files;          // files of the game
    const char *boot;     // the start-up script's body
    const char *before;   // the line expected before the message ("" for none)
    const char *message;  // the fatal message's start
};

// A 4x4 8-bit picture of one white colour.
std::string WhitePcx()
{
    Bytes white(4, 1);
    return AsString(PcxFile(8, 1, 4, 4, 4, {white, white, white, white}, {0, 0, 0, 255, 255, 255}));
}

TEST(ContentErrors, FatalMessagesAreTiedToTheirFile)
{
    const std::string pcx = WhitePcx();
    const Case cases[] = {
        // The map's loaded step finds no size: the property file it was read
        // from, at its last line.
        {"map without a size", {{"world/bad.tm.p", "{\n  TileHeight = 32;\n}\n"}},
         "    ResByName(\"world/bad.tm\");\n", "err: world/bad.tm.p:3: the error below comes from this file",
         "err: TileMapTileArrayAlloc"},
        // Loaded under another name from a file that is not its companion.
        {"map loaded as", {{"maps/one.p", "{\n  TileHeight = 32;\n}\n"}},
         "    ResLoadAs(\"TileMap\", \"level.tm\", \"maps/one.p\");\n",
         "err: maps/one.p: the error below comes from this file", "err: TileMapTileArrayAlloc"},
        // The reader's own message names file and line already.
        {"unknown property", {{"ui.gl.p", "{\n  NoSuchThing = 1;\n}\n"}}, "    ResByName(\"ui.gl\");\n", "",
         "err: ResPropRead: ui.gl.p:2 - Property 'NoSuchThing' doesn't exist"},
        // A picture cut short inside its header: the message names it, and
        // the script that asked for it is not named in its place.
        {"truncated picture", {{"pics/cut.pcx", pcx.substr(0, 100)}}, "    ResByName(\"pics/cut.pcx\");\n",
         "",
         "err: ImageRead: pics/cut.pcx - unsupported image format"},
        // Settings of a picture that fail only when it is drawn.
        {"nine-cell picture without cells",
         {{"pics/box.pcx", pcx}, {"pics/box.pcx.p", "{ Type = TILE9; }\n"}},
         "    ResDraw(ResByName(\"pics/box.pcx\"), 0, 0);\n",
         "err: pics/box.pcx: the error below comes from this file",
         "err: ImageDrawTile9: Invalid control points!"},
        // A wave file with a block the reader does not know.
        {"bad wave", {{"sfx/bad.wav", WavFile({.before = WavChunk("junk", "1234")}, WavS16({0, 0}))}},
         "    ResByName(\"sfx/bad.wav\");\n", "", "err: SoundWavQuery: Wave file "},
        // A table row with more cells than the first.
        {"bad table row", {{"data/t.csv", "a,b\n1,2,3\n"}}, "    ResByName(\"data/t.csv\");\n", "",
         "err: CSVRead: Mismatched # of columns"},
        // A font picture without glyph markers: the message names the
        // picture, not the font resource it was read for.
        {"bad font", {{"fonts/f.pcx", pcx}}, "    ResByName(\"fonts/f.tf\");\n", "",
         "err: TextfontParse: Unexpected # of glyphs"},
        // A script asking for a type there is none of.
        {"script", {}, "    ResCreate(\"NoSuchType\", \"x\");\n",
         "err: autoexec.qz: the error below comes from this file", "err: FnResCreate: no type 'NoSuchType'."},
    };
    for (const Case &c : cases) {
        EngineGame game;
        for (const auto &[name, content] : c.files)
            game.Write(name, content);
        game.Write("autoexec.qz", std::string("{\n@BOOT\n{\n") + c.boot + "}\n}\n");
        EngineRun run = game.Run({"--headless", "--frames", "2"});
        EXPECT_EQ(run.status, 58) << c.what << "\n" << run.err;
        std::vector<std::string> log = game.Lines("error.log");
        int at = -1;
        for (int i = 0; i < (int)log.size() && at < 0; i++)
            if (log[i].rfind(c.message, 0) == 0)
                at = i;
        ASSERT_GE(at, 0) << c.what << "\n" << game.Read("error.log");
        if (c.before[0]) {
            ASSERT_GE(at, 1) << c.what;
            EXPECT_EQ(log[at - 1], c.before) << c.what;
        } else {
            EXPECT_TRUE(at == 0 || log[at - 1].find("the error below comes from") == std::string::npos)
                << c.what << "\n" << game.Read("error.log");
        }
    }
}

}  // namespace
