// Golden per-step logs of actors walking along tile edges: falling under
// gravity and landing, stopping at a wall on the last milli-pixel before it
// while still moving vertically, velocities that cross several cells in one
// step (checked at every boundary on the way, in both directions), a ceiling,
// and a staircase climbed by falling onto each step. Each line is the
// actor's MX MY Flag VelMX VelMY before a step.
#include <gtest/gtest.h>

#include "tests/world/world_game.h"

namespace {

struct WalkCase {
    const char *name;
    std::vector<std::string> rows;  // 8 x 6 cells: '.' empty, '0' closed on all sides, '1' a floor
    const char *mapProps;
    const char *actorProps;
    int frames;
    std::vector<std::string> expected;
};

std::vector<std::string> Rows(std::initializer_list<std::string> rows)
{
    return rows;
}

const WalkCase walkCases[] = {
    {"fall_and_land",
     Rows({"........", "........", "........", "........", "........", "11111111"}),
     "GravityMY = 200;",
     "MX = 16000; MY = 60000; UseGravity = 1;",
     16,
     {"hero 16000 60000 0 0 0", "hero 16000 60000 0 0 200", "hero 16000 60200 0 0 400",
      "hero 16000 60600 0 0 600", "hero 16000 61200 0 0 800", "hero 16000 62000 0 0 1000",
      "hero 16000 63000 0 0 1200", "hero 16000 64200 0 0 1400", "hero 16000 65600 0 0 1600",
      "hero 16000 67200 0 0 1800", "hero 16000 69000 0 0 2000", "hero 16000 71000 0 0 2200",
      "hero 16000 72000 17 0 200", "hero 16000 72000 17 0 200"}},
    {"wall_right_at_700",
     Rows({"........", "........", "........", "........", "....0...", "........"}),
     "",
     "MX = 52000; MY = 64000; VelMX = 700; VelMY = 100;",
     10,
     {"hero 52000 64000 0 700 100", "hero 52700 64100 0 700 100", "hero 53400 64200 0 700 100",
      "hero 54100 64300 0 700 100", "hero 54800 64400 0 700 100", "hero 55500 64500 0 700 100",
      "hero 56000 64600 5 700 100", "hero 56000 64700 5 700 100"}},
    {"fast_right_stops_at_first_wall",
     Rows({"........", "........", "........", "...0....", "........", "........"}),
     "",
     "MX = 0; MY = 48000; VelMX = 40000;",
     5,
     {"hero 0 48000 0 40000 0", "hero 40000 48000 0 40000 0", "hero 40000 48000 5 40000 0"}},
    {"fast_left_two_cells",
     Rows({"........", "........", "0.......", "........", "........", "........"}),
     "",
     "MX = 40000; MY = 32000; VelMX = -30000;",
     4,
     {"hero 40000 32000 0 -30000 0", "hero 16000 32000 3 -30000 0"}},
    {"ceiling",
     Rows({"........", ".0......", "........", "........", "........", "........"}),
     "",
     "MX = 16000; MY = 48000; VelMY = -10000;",
     4,
     {"hero 16000 48000 0 0 -10000", "hero 16000 38000 0 0 -10000", "hero 16000 32000 9 0 -10000"}},
    {"staircase",
     Rows({"........", "........", "........", "......11", "....1111", "11111111"}),
     "GravityMY = 400;",
     "MX = 24000; MY = 0; VelMX = 3000; UseGravity = 1;",
     21,
     {"hero 24000 0 0 3000 0", "hero 27000 0 0 3000 400", "hero 30000 400 0 3000 800",
      "hero 33000 1200 0 3000 1200", "hero 36000 2400 0 3000 1600", "hero 39000 4000 0 3000 2000",
      "hero 42000 6000 0 3000 2400", "hero 45000 8400 0 3000 2800", "hero 48000 11200 0 3000 3200",
      "hero 51000 14400 0 3000 3600", "hero 54000 18000 0 3000 4000", "hero 57000 22000 0 3000 4400",
      "hero 60000 26400 0 3000 4800", "hero 63000 31200 0 3000 5200", "hero 66000 36400 0 3000 5600",
      "hero 69000 42000 0 3000 6000", "hero 72000 48000 0 3000 6400", "hero 75000 54400 0 3000 6800",
      // Lands diagonally on the step of row 4 and walks on.
      "hero 78000 56000 17 3000 400", "hero 81000 56000 17 3000 400", "hero 84000 56000 17 3000 400"}},
};

class WorldWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(WorldWalk, MatchesTheGoldenLog)
{
    const WalkCase &c = GetParam();
    EngineGame game;
    WorldLevel level;
    level.rows = c.rows;
    level.mapProps = c.mapProps;
    level.actors = {std::string("Actor(\"hero\") { AnimationID = \"hero.bmp\"; CollisionTile = 1; ScriptID = "
                                "\"log.qz\"; ") +
                    c.actorProps + " }"};
    WorldWriteLevel(game, level);
    EngineRun run = game.Run({"--headless", "--frames", std::to_string(c.frames)});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = WorldLines(game, "bt!: hero ");
    for (std::string &line : lines)
        line = line.substr(5);
    // Leading part of the log only where the table lists fewer lines.
    if (c.expected.size() < lines.size() && !c.expected.empty())
        lines.resize(c.expected.size());
    if (getenv("WORLD_WALK_PRINT"))
        for (const std::string &line : lines)
            printf("\"%s\",\n", line.c_str());
    EXPECT_EQ(lines, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldWalk, testing::ValuesIn(walkCases),
                         [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

}  // namespace
