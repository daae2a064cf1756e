// A list box in a whole headless run, driven by replayed input: a press
// selects the entry under the pointer, holding the button below the box
// scrolls it once per input poll while the selection follows the pointer,
// and the release activates with the entry chosen. The selected entry's bar
// reaches the screenshot.
#include <gtest/gtest.h>

#include <cstdio>

#include "../gfx/png_read.h"
#include "tests/engine/engine_run.h"

namespace {

TEST(GuiListboxReplay, DragSelectsScrollsAndActivates)
{
    EngineGame game("gui_layer");
    game.Write("autoexec.cfg", "set systemVideoClear 1\n");
    game.Write("list.p", "{\n  FontID = \"font/default_aliased.tf\";\n  ChildID = {\n"
                         "    GuiListbox(\"lb\") { X = 100; Y = 100; Width = 100; Height = 60;"
                         " ListHilightedColor = 16711680; ScriptID = \"lb.qz\"; }\n  };\n}\n");
    game.Write("lb.qz", "{\n@mousedown\n{\n    Log(LOG_BOOT, \"down\\n\");\n}\n"
                        "@mouseup\n{\n    Log(LOG_BOOT, \"up\\n\");\n}\n"
                        "@activate\n{\n    LogStr(LOG_BOOT, \"activate %d %d\\n\", GuiListboxGetSelectedIndex(SELF),"
                        " ResPropGetInt(SELF, \"ScrollY\"));\n}\n}\n");
    game.Write("autoexec.qz", "{\n@BOOT\n{\n    resid lb;\n    int i;\n"
                              "    ResLoadAs(\"GuiLayer\", \"list.gl\", \"list.p\");\n"
                              "    lb = GuiChildByName(ResByName(\"list.gl\"), \"lb\");\n"
                              "    i = 0;\n    while (i < 30) {\n        GuiListboxAppend(lb, \"VO\");\n        i++;\n    }\n"
                              "    LogStr(LOG_BOOT, \"line %d\\n\", TextfontGetHeight(ResByName(\"font/default_aliased.tf\"), \"V\"));\n"
                              "}\n}\n");
    game.Write("../input.txt", "1 move 150 110\n"
                               "2 down MOUSE1\n"
                               "4 move 150 125\n"
                               "6 move 150 200\n"
                               "9 up MOUSE1\n"
                               "10 move 150 300\n");
    std::string shot = game.Dir() + "/../shot.png";
    EngineRun run = game.Run(
        {"--headless", "--frames", "12", "--input", game.Dir() + "/../input.txt", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> boot;
    int line = 0;
    for (const std::string &text : game.Lines("boot.log")) {
        if (sscanf(text.c_str(), "bt!: line %d", &line) == 1)
            continue;
        for (const char *what : {"down", "up", "activate"})
            if (text.rfind(std::string("bt!: ") + what, 0) == 0)
                boot.push_back(text.substr(5));
    }
    ASSERT_GT(line, 0);
    // The press activates with no selection yet. Four polls find the
    // pointer below the box (ticks 6 to 9: the release's poll reports the
    // pointer's position first), each scrolling 10 pixels; the pointer is
    // clamped to the box's bottom edge, 60 pixels down, 30 of them scrolled
    // at the last.
    int row = (160 + 30 - 100) / line;
    EXPECT_EQ(boot, (std::vector<std::string>{"down", "activate -1 0", "up",
                                              "activate " + std::to_string(row) + " -40"}));
    // The bar behind the selected entry, cut by the list area's bottom edge
    // (the box's less 4 pixels: y 156).
    PngPicture picture = PngRead(shot);
    ASSERT_FALSE(picture.rgb.empty());
    int top = 104 + row * line - 40;
    ASSERT_LT(top, 156);
    EXPECT_EQ(picture.At(150, top), 0xFF0000u);
    EXPECT_EQ(picture.At(150, 156), 0xFF0000u);
    EXPECT_NE(picture.At(150, top - 1), 0xFF0000u);
    EXPECT_NE(picture.At(150, 157), 0xFF0000u);
}

}  // namespace
