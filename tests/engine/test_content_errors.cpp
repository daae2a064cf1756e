// Fatal content errors name their file: where a reader's fatal message does
// not say which file it comes from, the error log gets a line before it that
// does, with the line number where the reader has one; messages that name
// their file already get no such line.
#include <gtest/gtest.h>

#include "tests/engine/engine_run.h"

namespace {

struct Case {
    const char *what;
    const char *file, *content;   // a file of the game
    const char *boot;             // the start-up script's body
    const char *before;           // the line expected before the message ("" for none)
    const char *message;          // the fatal message's start
};

TEST(ContentErrors, FatalMessagesAreTiedToTheirFile)
{
    const Case cases[] = {
        // The map's loaded step finds no size: the property file it was read
        // from, at its last line.
        {"map without a size", "world/bad.tm.p", "{\n  TileHeight = 32;\n}\n",
         "    ResByName(\"world/bad.tm\");\n", "err: world/bad.tm.p:3: the error below comes from this file",
         "err: TileMapTileArrayAlloc"},
        // Loaded under another name from a file that is not its companion.
        {"map loaded as", "maps/one.p", "{\n  TileHeight = 32;\n}\n",
         "    ResLoadAs(\"TileMap\", \"level.tm\", \"maps/one.p\");\n",
         "err: maps/one.p: the error below comes from this file", "err: TileMapTileArrayAlloc"},
        // The reader's own message names file and line already.
        {"unknown property", "ui.gl.p", "{\n  NoSuchThing = 1;\n}\n", "    ResByName(\"ui.gl\");\n", "",
         "err: ResPropRead: ui.gl.p:2 - Property 'NoSuchThing' doesn't exist"},
    };
    for (const Case &c : cases) {
        EngineGame game;
        game.Write(c.file, c.content);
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
