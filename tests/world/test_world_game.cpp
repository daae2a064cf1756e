// Headless games on one tile map: collision events between actors (counts,
// arguments, never twice per pair), solid actors pushed apart, the map's
// text forms written and read back byte-identical, the view's pixels, and
// the world script functions with their messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gfx/png_read.h"
#include "tests/world/world_game.h"

namespace {

const char *const emptyRows[] = {"........", "........", "........", "........", "........", "........"};

WorldLevel EmptyLevel()
{
    WorldLevel level;
    level.rows.assign(std::begin(emptyRows), std::end(emptyRows));
    return level;
}

std::string ActorAt(const char *name, int mx, int my, const std::string &more)
{
    return std::string("Actor(\"") + name + "\") { AnimationID = \"hero.bmp\"; MX = " + std::to_string(mx) +
           "; MY = " + std::to_string(my) + "; " + more + " }";
}

int CountOf(const std::vector<std::string> &lines, const std::string &line)
{
    return (int)std::count(lines.begin(), lines.end(), line);
}

// Overlapping actors hear of it once per step each, the one processed first
// with 0 and the other with 1; an actor alone hears "@NOCOLLISION".
TEST(WorldGame, OverlappingActorsGetOneCollisionEventEachPerStep)
{
    EngineGame game;
    WorldLevel level = EmptyLevel();
    const std::string events = "CollisionActor = 1; ScriptID = \"events.qz\";";
    level.actors = {ActorAt("a", 16000, 16000, events), ActorAt("b", 20000, 16000, events),
                    ActorAt("c", 80000, 64000, events)};
    game.Write("events.qz", "{\n@COLLISION\n{\n    LogStr(LOG_BOOT, \"coll %s %s %d\\n\", ResName(SELF), "
                            "ResName(ParamResID(0)), ParamInt(1));\n}\n@NOCOLLISION\n{\n"
                            "    LogStr(LOG_BOOT, \"nocoll %s\\n\", ResName(SELF));\n}\n}\n");
    WorldWriteLevel(game, level);
    EngineRun run = game.Run({"--headless", "--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = WorldLines(game, "bt!: ");
    EXPECT_EQ(CountOf(lines, "bt!: coll b a 0"), 3);
    EXPECT_EQ(CountOf(lines, "bt!: coll a b 1"), 3);
    EXPECT_EQ(CountOf(lines, "bt!: nocoll c"), 3);
    EXPECT_EQ(CountOf(lines, "bt!: coll a b 0") + CountOf(lines, "bt!: coll b a 1") +
                  CountOf(lines, "bt!: nocoll a") + CountOf(lines, "bt!: nocoll b"),
              0);
}

// Two solid actors running into each other end up side by side, never
// inside each other, and keep their vertical positions.
TEST(WorldGame, SolidActorsArePushedApart)
{
    EngineGame game;
    WorldLevel level = EmptyLevel();
    level.actors = {ActorAt("a", 0, 16000, "CollisionActor = 1; Solid = 1; VelMX = 3000; ScriptID = \"log.qz\";"),
                    ActorAt("b", 40000, 16000, "CollisionActor = 1; Solid = 1; VelMX = -3000; ScriptID = \"log.qz\";")};
    WorldWriteLevel(game, level);
    EngineRun run = game.Run({"--headless", "--frames", "20"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> a = WorldLines(game, "bt!: a "), b = WorldLines(game, "bt!: b ");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 15u);
    for (size_t i = 0; i < a.size(); i++) {
        int ax = 0, ay = 0, bx = 0, by = 0;
        ASSERT_EQ(sscanf(a[i].c_str(), "bt!: a %d %d", &ax, &ay), 2);
        ASSERT_EQ(sscanf(b[i].c_str(), "bt!: b %d %d", &bx, &by), 2);
        EXPECT_GE(bx / 1000 - ax / 1000, 8) << i;
        EXPECT_EQ(ay, 16000);
        EXPECT_EQ(by, 16000);
    }
}

// A map saved, read back into a second map and saved again gives the same
// bytes: the tile list by set name, the cells in rows of "%4d,", the actors
// inline, and the origin that places map cell (0, 0).
TEST(WorldGame, TextFormsReadBackByteIdentical)
{
    EngineGame game;
    WorldLevel level;
    level.countX = 4;
    level.countY = 3;
    level.rows = {"01..", "..2.", "2221"};
    level.mapProps = "GravityMY = 150; TileOriginX = 1;";
    level.actors = {"Actor { AnimationID = \"hero.bmp\"; MX = 5000; MY = 7000; CollisionTile = 1; }"};
    WorldWriteLevel(game, level,
                    "    ResSaveAs(ResByName(\"level.tm\"), \"copy.tm.p\");\n"
                    "    ResLoadAs(\"TileMap\", \"copy.tm\", \"copy.tm.p\");\n"
                    "    ResSaveAs(ResByName(\"copy.tm\"), \"saved2.p\");\n"
                    "    LogStr(LOG_BOOT, \"copy %d %d %d\\n\", TileMapGetTileNumberByRowCol(ResByName(\"copy.tm\"), 0, -1), "
                    "TileMapGetTileNumberByRowCol(ResByName(\"copy.tm\"), 2, 2), ResPropGetInt(ResByName(\"copy.tm\"), "
                    "\"ActorCount\"));\n");
    EngineRun run = game.Run({"--headless", "--frames", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string saved1 = game.Read("copy.tm.p"), saved2 = game.Read("saved2.p");
    ASSERT_FALSE(saved1.empty());
    EXPECT_EQ(saved1, saved2);
    EXPECT_NE(saved1.find("TileSet = {\n    \"tiles.ts\"\n  };"), std::string::npos) << saved1;
    EXPECT_NE(saved1.find("       0,   1,  -1,  -1,\n"), std::string::npos) << saved1;
    EXPECT_NE(saved1.find("       2,   2,   2,   1\n  };"), std::string::npos) << saved1;
    EXPECT_NE(saved1.find("TileOriginX = 1;"), std::string::npos) << saved1;
    EXPECT_EQ(WorldLines(game, "bt!: copy "), std::vector<std::string>{"bt!: copy 0 1 1"});
}

// The view draws the map's cells from its scroll offset, black where the map
// does not reach, and the actors on top.
TEST(WorldGame, TheViewShowsCellsActorsAndBlackOutsideTheMap)
{
    EngineGame game;
    WorldLevel level;
    level.countX = 4;
    level.countY = 2;
    level.rows = {"012.", "2101"};
    level.actors = {ActorAt("hero", 36000, 20000, "")};
    level.view = "X = 100; Y = 50; Width = 128; Height = 96; ScrollX = -16;";
    game.Write("autoexec.cfg", "set systemVideoClear 1\n");
    WorldWriteLevel(game, level);
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run({"--headless", "--frames", "2", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    ASSERT_FALSE(picture.rgb.empty());
    // Column 1 (green, blue below... ) is the first one shown.
    EXPECT_EQ(picture.At(104, 54), 0x00FF00u);
    EXPECT_EQ(picture.At(120, 54), 0x0000FFu);
    EXPECT_EQ(picture.At(104, 70), 0x00FF00u);
    EXPECT_EQ(picture.At(136, 54), 0u);  // the empty cell
    // Past the map's right and bottom edges, inside the view: black.
    EXPECT_EQ(picture.At(160, 60), 0u);
    EXPECT_EQ(picture.At(110, 100), 0u);
    // The actor, 8 x 8 white at map (36, 20): screen (100 - 16 + 36, 50 + 20).
    EXPECT_EQ(picture.At(120, 70), 0xFFFFFFu);
    EXPECT_EQ(picture.At(127, 77), 0xFFFFFFu);
    EXPECT_NE(picture.At(128, 78), 0xFFFFFFu);
}

// The world functions: cells under screen points by floor division, tiles
// under milli positions, a view given where a map is asked for, and the
// messages of wrong arguments.
TEST(WorldGame, ScriptFunctionsAnswerAndComplain)
{
    EngineGame game;
    WorldLevel level;
    level.rows = {"01234567", "........", "........", "........", "........", "........"};
    level.rows[0] = "0120....";
    level.view = "X = 0; Y = 0; Width = 128; Height = 96; ScrollX = 0;";
    const std::string view = "GuiChildByName(ResByName(\"view.gl\"), \"map\")", map = "ResByName(\"level.tm\")";
    WorldWriteLevel(game, level,
                    "    LogStr(LOG_BOOT, \"cols %d %d %d %d\\n\", GuiTileMapGetCol(" + view + ", 0, 0), GuiTileMapGetCol(" +
                        view + ", -1, 0), GuiTileMapGetCol(" + view + ", 16, 0), GuiTileMapGetRow(" + view +
                        ", 0, 17));\n"
                        "    LogStr(LOG_BOOT, \"mxmy %s %s\\n\", ResName(TileMapGetTileIDByMXMY(" + map +
                        ", 32000, 0)), ResName(TileMapGetTileIDByMXMY(" + map + ", 15999, 15999)));\n"
                        "    TileMapSetTile(" + view + ", 1, 1, 2);\n"
                        "    LogStr(LOG_BOOT, \"set %d %d\\n\", TileMapGetTileNumberByRowCol(" + map +
                        ", 1, 1), TileMapGetTileNumberByName(" + map + ", \"tile1\"));\n"
                        "    TileMapSetTile(SELF, 1, 1, 2);\n"
                        "    ActorAddToTileMap(SELF, " + map + ");\n"
                        "    ActorBroadcastEvent(" + view + ", \"@hello\");\n"
                        "    TileMapCopy(" + map + ", SELF);\n");
    EngineRun run = game.Run({"--headless", "--frames", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WorldLines(game, "bt!: cols "), std::vector<std::string>{"bt!: cols 0 -1 1 1"});
    EXPECT_EQ(WorldLines(game, "bt!: mxmy "), std::vector<std::string>{"bt!: mxmy tile2 tile0"});
    EXPECT_EQ(WorldLines(game, "bt!: set "), std::vector<std::string>{"bt!: set 2 1"});
    std::vector<std::string> errors = game.Lines("error.log");
    for (const char *message : {"err: FnTileMapSetTile: tileMap argument is not a tileMap",
                                "err: FnActorAddToTileMap: actor argument is not an actor",
                                "err: FnTileMapCopy: src argument is not a tileMap"})
        EXPECT_NE(FindLine(errors, message), -1) << message;
}

}  // namespace

namespace {

// Handlers that take actors off the map or change their pictures in the
// middle of a step, a map copied onto itself, a set saved with a picture
// that is not one of its cells, and a view whose map a script gave a cell
// width of 0: the run goes on and ends normally.
TEST(WorldGame, HandlersAndScriptsThatPullTheRugAway)
{
    EngineGame game;
    WorldLevel level = EmptyLevel();
    level.rows[5] = "11111111";
    const std::string rough = "CollisionActor = 1; CollisionTile = 1; UseGravity = 1; ScriptID = \"rough.qz\";";
    level.mapProps = "GravityMY = 300;";
    level.actors = {ActorAt("a", 16000, 16000, rough), ActorAt("b", 18000, 16000, rough),
                    ActorAt("c", 20000, 16000, rough), ActorAt("d", 22000, 17000, rough)};
    game.Write("rough.qz",
               "{\n@COLLISION\n{\n"
               "    ActorRemoveFromTileMap(ParamResID(0), ResByName(\"level.tm\"));\n"
               "    ResPropSetResID(SELF, \"AnimationID\", ResByName(\"blob.bmp\"));\n"
               "    LogStr(LOG_BOOT, \"rough %s %s\\n\", ResName(SELF), ResName(ParamResID(0)));\n"
               "}\n@ANIMATE\n{\n"
               "    ActorAddToTileMap(ResByName(\"a\"), ResByName(\"level.tm\"));\n"
               "}\n}\n");
    WorldWriteLevel(game, level,
                    "    TileMapCopy(ResByName(\"level.tm\"), ResByName(\"level.tm\"));\n"
                    "    ResPropSetResID(ResByName(\"tile1\"), \"BackgroundID\", ResByName(\"hero.bmp\"));\n"
                    "    ResSaveAs(ResByName(\"tiles.ts\"), \"saved.ts.p\");\n"
                    "    LogStr(LOG_BOOT, \"count %d\\n\", ResPropGetInt(ResByName(\"level.tm\"), \"ActorCount\"));\n");
    game.Write("../input.txt", "6 command respropset level.tm TileWidth 0\n");
    EngineRun run = game.Run({"--headless", "--frames", "10", "--input", game.Dir() + "/../input.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WorldLines(game, "bt!: count "), std::vector<std::string>{"bt!: count 4"});
    EXPECT_FALSE(WorldLines(game, "bt!: rough ").empty());
    std::string saved = game.Read("saved.ts.p");
    EXPECT_NE(saved.find("Tile(\"tile1\") {"), std::string::npos) << saved;
    EXPECT_NE(saved.find("BackgroundID = -1;"), std::string::npos) << saved;
    EXPECT_NE(FindLine(game.Lines("error.log"), "not a cell of the set"), -1);
}

}  // namespace
