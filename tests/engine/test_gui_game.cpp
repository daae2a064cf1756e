// Headless games whose GUI is driven by replayed input, scripts and console
// lines: who takes a mouse click, draw order around a node's own "@LOADED",
// widgets without text in a game without the default font, layers read from
// their companion file, and tree links that would run in a circle, from
// property files, scripts and the console.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/engine_run.h"

namespace {

const int fatalStatus = 314 & 0xFF;

// A game with a start-up script and the replayed input; the run lasts frames
// ticks with the console on standard output.
EngineRun RunGame(EngineGame &game, const std::string &input, int frames)
{
    if (!game.Exists("autoexec.qz"))
        game.Write("autoexec.qz", "{\n@BOOT\n{\n}\n}\n");
    game.Write("../input.txt", input);
    return game.Run({"--headless", "--console", "--frames", std::to_string(frames), "--input",
                     game.Path("../input.txt")});
}

int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A binding on the first mouse button runs where no GUI takes the click:
// before any layer is loaded and while GUI input is switched off. A click
// the GUI routes (on a widget or not) is the GUI's alone.
TEST(GuiGame, TheGuiTakesTheMouseClicksItRoutesFromKeyBindings)
{
    EngineGame game;
    game.Write("autoexec.cfg", "bind MOUSE1 stat clicked\n");
    game.Write("screen.p", "{ ChildID = { GuiAnimation(\"w\") { X = 100; Y = 100; Width = 50; Height = 50;"
                           " ScriptID = \"w.qz\"; } }; }\n");
    game.Write("w.qz", "{\n@mousedown\n{\n    Log(LOG_BOOT, \"widget pressed\\n\");\n}\n}\n");
    EngineRun run = RunGame(game,
                            "1 move 10 10\n"
                            "2 press MOUSE1\n"
                            "4 command resloadas GuiLayer screen.gl screen.p\n"
                            "6 move 120 120\n"
                            "8 press MOUSE1\n"
                            "10 move 300 300\n"
                            "12 press MOUSE1\n"
                            "14 command set guiInputEnabled 0\n"
                            "16 press MOUSE1\n",
                            20);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "Stat'ing resource:"), 2) << run.out;
    EXPECT_EQ(LinesWith(game, "boot.log", "widget pressed").size(), 1u);
}

// Inside its own "@LOADED" a node is not loaded yet: every draw-order
// operation refuses it with a logged line and the tree stays as it was.
// Afterwards the same operations move it.
TEST(GuiGame, DrawOrderWaitsUntilAfterTheNodesOwnLoadedEvent)
{
    EngineGame game;
    game.Write("first.p", "{}\n");
    game.Write("second.gl.p", "{\n  ScriptID = \"mover.qz\";\n  ChildID = {\n"
                           "    GuiAnimation(\"a\") { Width = 10; Height = 10; },\n"
                           "    GuiAnimation(\"b\") { Width = 10; Height = 10; ScriptID = \"mover.qz\"; }\n"
                           "  };\n}\n");
    game.Write("mover.qz", "{\n@LOADED\n{\n"
                           "    GuiMoveForward(SELF);\n"
                           "    GuiMoveBackward(SELF);\n"
                           "    GuiToFront(SELF);\n"
                           "    GuiToBack(SELF);\n"
                           "    GuiMoveFrontOf(SELF, GuiPrev(SELF));\n"
                           "    GuiMoveBackOf(SELF, GuiPrev(SELF));\n"
                           "}\n@later\n{\n"
                           "    GuiToBack(SELF);\n"
                           "}\n}\n");
    EngineRun run = RunGame(game,
                            "1 command resloadas GuiLayer first.gl first.p\n"
                            "2 command resloadas GuiLayer second.gl second.gl.p\n"
                            "3 command guidir /s\n"
                            "4 command resparseevent second.gl/b @later\n"
                            "5 command resparseevent second.gl @later\n"
                            "6 command guidir /s\n",
                            8);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected;
    for (const char *node : {"second.gl/b", "second.gl"})
        for (const char *op : {"GuiMoveForward", "GuiBackward", "GuiToFront", "GuiToBack", "GuiMoveFrontOf",
                               "GuiBackFrontOf"})
            expected.push_back(std::string("err: ") + op + ": gui '" + node +
                               "' cannot be moved (in draw order) until after its @loaded event.");
    EXPECT_EQ(LinesWith(game, "error.log", "cannot be moved"), expected);
    size_t before = run.out.find("Gui_Dir: .\n");
    size_t after = run.out.find("Gui_Dir: .\n", before + 1);
    ASSERT_NE(after, std::string::npos) << run.out;
    std::string listed = run.out.substr(before, after - before), moved = run.out.substr(after);
    EXPECT_LT(listed.find("] first.gl\n"), listed.find("] second.gl\n")) << listed;
    EXPECT_LT(listed.find("+-second.gl/a\n"), listed.find("+-second.gl/b\n")) << listed;
    EXPECT_LT(moved.find("] second.gl\n"), moved.find("] first.gl\n")) << moved;
    EXPECT_LT(moved.find("+-second.gl/b\n"), moved.find("+-second.gl/a\n")) << moved;
}

// Widgets that show no text never ask for a font; one with text in a game
// without the default font still ends the program.
TEST(GuiGame, WidgetsWithoutTextNeedNoFont)
{
    for (bool text : {false, true}) {
        EngineGame game;
        game.Write("screen.p", std::string("{ ChildID = { GuiAnimation(\"w\") { Width = 20; Height = 20; ") +
                                   (text ? "TextID = \"hello\"; " : "") + "} }; }\n");
        EngineRun run = RunGame(game, "1 command resloadas GuiLayer screen.gl screen.p\n", 5);
        EXPECT_EQ(run.status, text ? fatalStatus : 0) << text << run.err;
        EXPECT_EQ(LinesWith(game, "error.log", "font/default_aliased.tf").empty(), !text) << text;
    }
}

// A layer loaded from its own companion file reads it once: its children
// are made and told "@create" once, and the layer completes once.
TEST(GuiGame, ALayerLoadedFromItsCompanionFileReadsItOnce)
{
    EngineGame game;
    game.Write("title.gl.p", "{\n  ScriptID = \"say.qz\";\n  ChildID = {\n"
                             "    GuiAnimation(\"a\") { ScriptID = \"say.qz\"; },\n"
                             "    GuiAnimation(\"b\") { ScriptID = \"say.qz\"; }\n"
                             "  };\n}\n");
    game.Write("say.qz", "{\n@create\n{\n    LogStr(LOG_BOOT, \"create %s\\n\", ResName(SELF));\n}\n"
                         "@LOADED\n{\n    LogStr(LOG_BOOT, \"loaded %s\\n\", ResName(SELF));\n}\n}\n");
    EngineRun run = RunGame(game, "1 command resloadas GuiLayer title.gl title.gl.p\n2 command guidir /s\n", 4);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    for (const char *name : {"title.gl/a", "title.gl/b", "title.gl"})
        for (const char *event : {"create ", "loaded "})
            EXPECT_EQ(std::count(log.begin(), log.end(), std::string("bt!: ") + event + name), 1) << event << name;
    EXPECT_EQ(Count(run.out, "+-title.gl/a\n"), 1) << run.out;
    EXPECT_EQ(Count(run.out, "+-title.gl/b\n"), 1) << run.out;
}

// A child list that names a node already in the tree (the node's own parent,
// or the layer itself as a second entry of its own list) ends the program
// with the reader's message, where the tree would otherwise run in a circle.
TEST(GuiGame, ChildListsThatComeBackIntoTheTreeEndTheProgram)
{
    const struct {
        const char *list, *message;
    } cases[] = {
        {"GuiAnimation(\"a\") { ChildID = { \"title.gl\"; }; }",
         "err: GuiReadChildProp: nextID invalid, gui tree is screwed up!"},
        {"GuiAnimation(\"a\") {}, \"title.gl\";",
         "err: GuiReadChildProp: nextID invalid, gui tree has lost its marbles"},
    };
    for (const auto &c : cases) {
        EngineGame game;
        game.Write("title.gl.p", std::string("{ ChildID = { ") + c.list + " }; }\n");
        EngineRun run = RunGame(game, "1 command resloadas GuiLayer title.gl title.gl.p\n", 5);
        EXPECT_EQ(run.status, fatalStatus) << c.list;
        EXPECT_EQ(LinesWith(game, "error.log", "GuiReadChildProp"), std::vector<std::string>{c.message}) << c.list;
    }
}

// Tree links set from a script and from the console into a circle are
// refused with a logged line and change nothing: the tree is listed and saved
// as it was, and the game runs on.
TEST(GuiGame, LinkSetsIntoACircleAreRefusedFromScriptsAndTheConsole)
{
    EngineGame game;
    game.Write("title.gl.p", "{\n  ChildID = {\n"
                             "    GuiAnimation(\"start\") { Width = 10; Height = 10; ScriptID = \"links.qz\"; },\n"
                             "    GuiAnimation(\"other\") { X = 10; Width = 10; Height = 10; }\n"
                             "  };\n}\n");
    game.Write("links.qz", "{\n@ring\n{\n"
                           "    resid c;\n"
                           "    c = SELF;\n"
                           "    LogStr(LOG_BOOT, \"set %d\\n\", ResPropSetResID(c, \"NextID\", c));\n"
                           "    LogStr(LOG_BOOT, \"set %d\\n\", ResPropSetResID(GuiParent(c), \"ParentID\", c));\n"
                           "    LogStr(LOG_BOOT, \"set %d\\n\",\n"
                           "           ResPropSetResID(GuiNext(c), \"ChildID\", GuiParent(c)));\n"
                           "}\n}\n");
    EngineRun run = RunGame(game,
                            "1 command resloadas GuiLayer title.gl title.gl.p\n"
                            "2 command resparseevent title.gl/start @ring\n"
                            "3 command respropset title.gl/start NextID title.gl/start\n"
                            "3 command respropset title.gl/other NextID title.gl/start\n"
                            "3 command respropset title.gl/other ChildID title.gl\n"
                            "5 command guidir /s\n"
                            "5 command ressaveas title.gl saved.p\n",
                            8);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesWith(game, "boot.log", "bt!: set "), std::vector<std::string>(3, "bt!: set 0"));
    std::vector<std::string> refused = {
        "err: GuiLinkSet: NextID of 'title.gl/start' cannot be 'title.gl/start': the gui tree would run in a circle",
        "err: GuiLinkSet: ParentID of 'title.gl' cannot be 'title.gl/start': the gui tree would run in a circle",
        "err: GuiLinkSet: ChildID of 'title.gl/other' cannot be 'title.gl': the gui tree would run in a circle",
        "err: GuiLinkSet: NextID of 'title.gl/start' cannot be 'title.gl/start': the gui tree would run in a circle",
        "err: GuiLinkSet: NextID of 'title.gl/other' cannot be 'title.gl/start': the gui tree would run in a circle",
        "err: GuiLinkSet: ChildID of 'title.gl/other' cannot be 'title.gl': the gui tree would run in a circle",
    };
    EXPECT_EQ(LinesWith(game, "error.log", "GuiLinkSet"), refused);
    // Each node listed once, as the tree stood.
    size_t from = run.out.find("Gui_Dir: .\n"), to = run.out.find("Saving 'title.gl' as 'saved.p'\n");
    ASSERT_LT(from, to) << run.out;
    std::vector<std::string> listed = SplitLines(run.out.substr(from, to - from));
    ASSERT_EQ(listed.size(), 4u) << run.out;
    EXPECT_NE(listed[1].find("(   0,  0) [  20x  10] title.gl"), std::string::npos) << listed[1];
    EXPECT_NE(listed[2].find("(   0,  0) [  10x  10]  +-title.gl/start"), std::string::npos) << listed[2];
    EXPECT_NE(listed[3].find("(  10,  0) [  10x  10]  +-title.gl/other"), std::string::npos) << listed[3];
    std::string saved = game.Read("saved.p");
    EXPECT_EQ(Count(saved, "GuiAnimation(\"start\")"), 1) << saved;
    EXPECT_EQ(Count(saved, "GuiAnimation(\"other\")"), 1) << saved;
    EXPECT_EQ(Count(saved, "ChildID = {}"), 2) << saved;
}

}  // namespace
