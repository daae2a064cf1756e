// A whole headless run whose screen is a GUI layer loaded from a property
// file through the console: its animated picture and its text reach the
// screenshot.
#include <gtest/gtest.h>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

TEST(GuiScreen, ALayerFromAPropertyFileShowsItsAnimationAndText)
{
    EngineGame game("gui_layer");
    game.Write("autoexec.cfg", "set systemVideoClear 1\n");
    game.Write("../input.txt", "1 command resloadas GuiLayer title.gl title.p\n");
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run(
        {"--headless", "--frames", "6", "--input", game.Dir() + "/../input.txt", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    ASSERT_FALSE(picture.rgb.empty());
    // Boxes from row 20 on leave out the cursor's rows.
    // The run of two frames that does not loop has stopped on the red one:
    // 24 x 16 at (100, 60), the corners transparent.
    EXPECT_EQ(picture.Box(0xFF0000, 20), (std::vector<int>{100, 60, 24, 16}));
    EXPECT_EQ(picture.At(100, 60), 0u);
    EXPECT_EQ(picture.At(123, 75), 0u);
    EXPECT_EQ(picture.Box(0x00FF00, 0), (std::vector<int>{-1, -1, -1, -1}));
    // "VORLO" in the layer's font, centred below the picture 2 pixels off:
    // five glyphs 6 wide from x = 100 + (24 - 30) / 2, ink in rows 0 .. 6.
    EXPECT_EQ(picture.Box(0xFFFFFF, 20), (std::vector<int>{97, 78, 29, 7}));
    // Nothing went wrong beyond the first run's missing vorlo.ini.
    for (const std::string &line : game.Lines("error.log"))
        EXPECT_NE(line.find("vorlo.ini"), std::string::npos) << line;
}

}  // namespace

namespace {

// Text drawn by a script while its layer draws, and the font's measures: the
// format is the script's own, the text it is given is not a format again;
// without a font or a format nothing is drawn.
TEST(GuiScreen, ScriptsDrawTextAndMeasureIt)
{
    EngineGame game("gui_layer");
    game.Write("autoexec.cfg", "set systemVideoClear 1\nlog debug on\n");
    game.Write("screen.p", "{\n  ScriptID = \"screen.qz\";\n}\n");
    game.Write("screen.qz",
               "{\n@draw\n{\n"
               "    resid font;\n"
               "    font = ResByName(\"font/default_aliased.tf\");\n"
               "    DrawTextStr(font, 10, 20, \"%s%d\", \"V%d\", 7);\n"
               "    DrawTextRectStr(font, 10, 100, 13, 40, \"VO VO\", 0);\n"
               "    DrawTextStr(RES_INVALID, 10, 200, \"V\", 0);\n"
               "    DrawTextRectStr(RES_INVALID, 10, 200, 40, 40, \"V\", 0);\n"
               "}\n}\n");
    game.Write("autoexec.qz",
               "{\n@BOOT\n{\n"
               "    resid font;\n"
               "    font = ResByName(\"font/default_aliased.tf\");\n"
               "    LogStr(LOG_BOOT, \"measure %d %d %d %d %d %d\\n\", TextfontGetWidth(font, \"VORLO\"),"
               " TextfontGetHeight(font, \"V\"), TextfontGetHeight(font, \"V\\nV\"), TextfontGetWidth(font, \"\"),"
               " TextfontGetWidth(RES_INVALID, \"V\"), TextfontGetHeight(font, \"\"));\n"
               "    ResLoadAs(\"GuiLayer\", \"screen.gl\", \"screen.p\");\n"
               "}\n}\n");
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run({"--headless", "--frames", "3", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    // Glyphs 6 wide with a blank column, lines 9 high; no text measures 0.
    EXPECT_GE(FindLine(log, "bt!: measure 30 9 18 0 0 0"), 0);
    EXPECT_GE(FindLine(game.Lines("debug.log"), "dbg: FnDrawTextStr: textfont invalid"), 0);
    PngPicture picture = PngRead(shot);
    ASSERT_FALSE(picture.rgb.empty());
    // "V%d7" (four glyphs) at (10, 20) down to the rectangle's two lines "VO"
    // at (10, 100); nothing from the calls without a font.
    EXPECT_EQ(picture.Box(0xFFFFFF, 20), (std::vector<int>{10, 20, 23, 96}));
    EXPECT_EQ(picture.Box(0xFFFFFF, 90), (std::vector<int>{10, 100, 11, 16}));
}

}  // namespace
