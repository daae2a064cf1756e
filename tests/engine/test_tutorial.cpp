// The author's guide's tutorial (docs/tutorial): each step's files, laid out
// as the guide tells a new author to, run as written: the start-up script
// logs its greeting, the arrow keys move the paddle, and the finished game
// drops the star, catches it, counts the score and plays the sound, with
// nothing on the error log.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

namespace {

namespace fs = std::filesystem;

const std::string tutorial = std::string(VORLO_SOURCE_DIR) + "/docs/tutorial/";

// The game directory of a step: the finished game's pictures, sound, font and
// settings, without the scripts and layout the step has not written yet, and
// the step's own files on top.
void LayOutStep(const EngineGame &game, const char *step)
{
    for (const char *later : {"autoexec.qz", "play.p", "paddle.qz", "star.qz"})
        fs::remove(game.Path(later));
    for (const auto &entry : fs::directory_iterator(tutorial + step))
        fs::copy(entry.path(), game.Path(entry.path().filename().string()),
                 fs::copy_options::overwrite_existing);
}

const uint32_t paddleWhite = 0xFFFFFF, starYellow = 0xFFCF00;

}  // namespace

TEST(Tutorial, StepOneGreetsFromTheStartUpScript)
{
    EngineGame game("../../docs/tutorial/game");
    LayOutStep(game, "step1");
    EngineRun run = game.Run({"--headless", "--frames", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesWith(game, "boot.log", "Catch: hello from autoexec.qz").size(), 1u);
    EXPECT_FALSE(game.Exists("error.log")) << game.Read("error.log");
}

// Step 3: the layer shows the ground and the paddle; two presses of the right
// arrow and one of the left move the paddle 24 pixels to the right.
TEST(Tutorial, StepThreeShowsTheFieldAndTheKeysMoveThePaddle)
{
    EngineGame game("../../docs/tutorial/game");
    LayOutStep(game, "step3");
    fs::copy(tutorial + "game/paddle.qz", game.Path("paddle.qz"));
    game.Write("../input.txt", "2 press rightarrow\n4 press rightarrow\n6 press leftarrow\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "10", "--input", game.Path("../input.txt"),
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(game.Exists("error.log")) << game.Read("error.log");
    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    // The paddle's rounded ends leave its first and last column see-through.
    EXPECT_EQ(picture.Box(paddleWhite, 400), (std::vector<int>{297, 432, 94, 16}));
    EXPECT_NE(picture.At(10, 470), 0u);   // the ground
    EXPECT_EQ(picture.At(10, 470), picture.At(630, 470));
    EXPECT_EQ(picture.Box(starYellow)[0], -1);   // no star yet
}

// The finished game: the star falls 8 pixels a frame from (308, 40) onto the
// paddle at 272, is caught once, and starts again from the top.
TEST(Tutorial, TheFinishedGameCatchesTheStar)
{
    EngineGame game("../../docs/tutorial/game");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "60", "--seed", "1", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(game.Exists("error.log")) << game.Read("error.log");
    EXPECT_EQ(LinesWith(game, "boot.log", "Catch: caught, score").size(), 1u);
    EXPECT_EQ(LinesWith(game, "boot.log", "Catch: caught, score 1").size(), 1u);
    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    std::vector<int> star = picture.Box(starYellow);
    ASSERT_NE(star[0], -1);
    EXPECT_LT(star[1], 400);   // back up, falling again
    EXPECT_EQ(picture.Box(paddleWhite, 400), (std::vector<int>{273, 432, 94, 16}));
    EXPECT_NE(picture.Box(paddleWhite)[1], -1);   // "Score: 1" in white at the top
    EXPECT_LT(picture.Box(paddleWhite)[1], 30);
}
