/*
 * Runs a 40-frame headless game with one hero under gravity above a row of '0' cells, expects a
 * clean exit and prints each error.log line.
 */
#include <gtest/gtest.h>
#include "tests/world/world_game.h"
TEST(WorldSmoke, Runs)
{
    EngineGame game;
    WorldLevel level;
    level.rows = {"........", "........", "........", "........", "........", "00000000"};
    level.mapProps = "GravityMY = 200;";
    level.actors = {"Actor(\"hero\") { AnimationID = \"hero.bmp\"; MX = 16000; MY = 16000; CollisionTile = 1; UseGravity = 1; ScriptID = \"log.qz\"; }"};
    WorldWriteLevel(game, level);
    EngineRun run = game.Run({"--headless", "--frames", "40"});
    // Only the last 3000 characters of stderr are shown.
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    if (0) for (auto &l : game.Lines("boot.log")) printf("%s\n", l.c_str());
    for (auto &l : game.Lines("error.log")) printf("E %s\n", l.c_str());
}
