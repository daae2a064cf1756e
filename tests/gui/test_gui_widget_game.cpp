// Buttons, a radio group and a text field in a running headless game, driven
// by replayed input: the event order of a click and of a drag off the button,
// a radio choice, and typing with the arrows, BACKSPACE, INSERT and DELETE,
// checked in the log and in the last frame.
#include <gtest/gtest.h>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

namespace {

// The lines the fixture's scripts logged, without the channel prefix.
std::vector<std::string> ScriptLines(const EngineGame &game)
{
    std::vector<std::string> found;
    for (const std::string &line : game.Lines("boot.log")) {
        const std::string prefix = "bt!: ";
        if (line.rfind(prefix + "ok ", 0) == 0 || line.rfind(prefix + "group ", 0) == 0)
            found.push_back(line.substr(prefix.size()));
    }
    return found;
}

bool Has(const PngPicture &picture, uint32_t color, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (picture.At(x, y) == color)
                return true;
    return false;
}

TEST(GuiWidgetGame, ReplayedClicksDragsAndTypingReachButtonsGroupsAndFields)
{
    EngineGame game("buttons");
    game.Write("../input.txt",
               "# a click on the button\n"
               "1 move 110 110\n"
               "2 press MOUSE1\n"
               "# pressed, dragged off, back, off again and released: no click\n"
               "5 down MOUSE1\n"
               "6 move 300 150\n"
               "7 move 110 110\n"
               "8 move 300 150\n"
               "9 up MOUSE1\n"
               "# the second group of the radio group\n"
               "11 move 170 210\n"
               "12 press MOUSE1\n"
               "# the field: abc, LEFT, BACKSPACE (ac), INSERT, x over c, DELETE at the end\n"
               "15 move 110 310\n"
               "16 press MOUSE1\n"
               "18 type abc\n"
               "24 press LEFTARROW\n"
               "26 press BACKSPACE\n"
               "28 press INSERT\n"
               "30 type x\n"
               "32 press DELETE\n"
               "34 move 110 110\n"
               "35 press MOUSE1\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "40", "--input", game.Path("../input.txt"), "--screenshot",
                              shot});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ScriptLines(game), (std::vector<std::string>{
                                     "ok mousedown", "ok mousedown", "ok mouseup", "ok activate []", "ok mouseup",
                                     "ok mousedown", "ok mousedown", "ok mouseup", "ok mouseup",
                                     "group screen.gl/hard",
                                     "ok mousedown", "ok mousedown", "ok mouseup", "ok activate [ax]", "ok mouseup"}));

    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    EXPECT_EQ(picture.At(130, 112), 0x009E00u);   // the button lit under the pointer
    EXPECT_EQ(picture.At(170, 210), 0xFFFF00u);   // the chosen group shows "on"
    EXPECT_NE(picture.At(110, 210), 0xFFFF00u);   // the other "off"
    EXPECT_TRUE(Has(picture, 0xFFFFFFu, 104, 304, 296, 326));   // the text
    EXPECT_TRUE(Has(picture, 0xFF7D00u, 104, 300, 296, 326));    // the overwrite-mode cursor
    EXPECT_FALSE(Has(picture, 0x00FFFFu, 104, 300, 296, 326));   // not the insert-mode one
}

}  // namespace
