// The demo's sounds: a click on the START button is heard, a bump in the level
// thumps, and a replayed run captures the same bytes every time.
#include <gtest/gtest.h>

#include "tests/engine/engine_run.h"

TEST(DemoSound, StartClicksAndTheCaptureRepeatsExactly)
{
    std::string captures[2];
    for (std::string &capture : captures) {
        EngineGame game("../../games/demo");
        game.Write("error.log", "");
        game.Write("../input.txt", "4 move 320 336\n6 press MOUSE1\n");
        EngineRun run = game.Run({"--headless", "--frames", "14", "--input", game.Path("../input.txt"),
                                  "--audio-out", game.Path("../out.wav")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(game.Read("error.log"), "");
        capture = game.Read("../out.wav");
        // The click plays as it was made: 22050 Hz, 16-bit, as the output.
        std::string click = game.Read("sound/click.wav").substr(44);
        ASSERT_GT(click.size(), 1000u);
        EXPECT_NE(capture.find(click), std::string::npos);
        EXPECT_EQ(capture.find(click), capture.rfind(click));   // once
    }
    EXPECT_EQ(captures[0], captures[1]);
}

// In the level a bump thumps: the collision sound is in the capture, whole.
TEST(DemoSound, ABumpInTheLevelThumps)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt", "2 press SPACE\n6 press RIGHTARROW\n");
    EngineRun run = game.Run({"--headless", "--frames", "110", "--input", game.Path("../input.txt"),
                              "--audio-out", game.Path("../out.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(game.Read("error.log"), "");
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: Demo: player bumped into blob1"), 0);
    std::string thump = game.Read("sound/collision.wav").substr(44);
    ASSERT_GT(thump.size(), 3000u);
    EXPECT_NE(game.Read("../out.wav").find(thump), std::string::npos);
}
