// A headless game around one tile map: a strip of three 16 x 16 cells
// (red, green, blue) read as a tile set whose tiles carry the given edge
// bits, a map of those tiles, actors made of a 8 x 8 white picture, and a
// layer with a GuiTileMap showing the map. Actors log their position and
// flags at each "@ANIMATE", that is before each step.
#pragma once
#include <string>
#include <vector>

#include "tests/engine/engine_run.h"
#include "tests/gfx/picture_files.h"

struct WorldLevel {
    std::string tileEdges[3] = {"UP_ENTERING|DOWN_ENTERING|LEFT_ENTERING|RIGHT_ENTERING", "UP_ENTERING", "0"};
    int countX = 8, countY = 6;
    std::vector<std::string> rows;  // countY rows of countX characters: '.' empty, '0'..'2' tile number
    std::string mapProps;           // more map properties (GravityMY = 200;)
    std::vector<std::string> actors; // inline blocks: Actor("name") { ... }
    std::string view = "X = 0; Y = 0; Width = 128; Height = 96;";
};

inline std::vector<uint32_t> WorldRow(int width, uint32_t color)
{
    return std::vector<uint32_t>((size_t)width, color);
}

inline void WorldWriteLevel(EngineGame &game, const WorldLevel &level, const std::string &bootExtra = "")
{
    std::vector<std::vector<uint32_t>> strip;
    for (uint32_t color : {0xFF0000u, 0x00FF00u, 0x0000FFu})
        for (int y = 0; y < 16; y++)
            strip.push_back(WorldRow(16, color));
    game.Write("strip.bmp", AsString(Bmp24(strip)));
    std::vector<std::vector<uint32_t>> hero(8, WorldRow(8, 0xFFFFFF));
    game.Write("hero.bmp", AsString(Bmp24(hero)));
    std::vector<std::vector<uint32_t>> blob(8, WorldRow(8, 0xFFFF00));
    game.Write("blob.bmp", AsString(Bmp24(blob)));
    std::string set = "{\n  TileHeight = 16;\n  ImageID = \"strip.bmp\";\n  TileArray = {\n";
    for (int i = 0; i < 3; i++)
        set += std::string(i ? ",\n" : "") + "    Tile(\"tile" + std::to_string(i) + "\") { BackgroundID = " +
               std::to_string(i) + "; CollisionEdgeFlag = " + level.tileEdges[i] + "; }";
    set += "\n  };\n}\n";
    game.Write("tiles.ts.p", set);
    std::string map = "{\n  TileCountX = " + std::to_string(level.countX) +
                      ";\n  TileCountY = " + std::to_string(level.countY) + ";\n  " + level.mapProps +
                      "\n  TileSet = { \"tiles.ts\" };\n  TileArray = {";
    bool first = true;
    for (const std::string &row : level.rows)
        for (char c : row) {
            map += std::string(first ? "" : ",") + (c == '.' ? "-1" : std::string(1, c));
            first = false;
        }
    map += "};\n  ActorList = {";
    for (size_t i = 0; i < level.actors.size(); i++)
        map += std::string(i ? ",\n" : "\n") + level.actors[i];
    map += "};\n}\n";
    game.Write("level.tm.p", map);
    game.Write("view.p", "{ ChildID = { GuiTileMap(\"map\") { " + level.view +
                             " TileMapID = \"level.tm\"; ScriptID = \"view.qz\"; } }; }\n");
    if (!game.Exists("view.qz"))
        game.Write("view.qz", "{\n}\n");
    game.Write("log.qz", "{\n@ANIMATE\n{\n    LogStr(LOG_BOOT, \"%s %d %d %d %d %d\\n\", ResName(SELF), "
                         "ResPropGetInt(SELF, \"MX\"), ResPropGetInt(SELF, \"MY\"), ResPropGetInt(SELF, \"Flag\") & 63, "
                         "ResPropGetInt(SELF, \"VelMX\"), ResPropGetInt(SELF, \"VelMY\"));\n}\n}\n");
    game.Write("autoexec.qz", "{\n@BOOT\n{\n    ResLoadAs(\"TileSet\", \"tiles.ts\", \"tiles.ts.p\");\n"
                              "    ResLoadAs(\"TileMap\", \"level.tm\", \"level.tm.p\");\n"
                              "    ResLoadAs(\"GuiLayer\", \"view.gl\", \"view.p\");\n" +
                                  bootExtra + "}\n}\n");
}

// The boot-log lines that begin with the prefix.
inline std::vector<std::string> WorldLines(const EngineGame &game, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const std::string &line : game.Lines("boot.log"))
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}
