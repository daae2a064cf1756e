// The in-game editor in whole headless runs of the editor fixture, driven by
// replayed keys and clicks: Control+E and ESCAPE, picking the nodes under a
// click in turn, the property list built beside the game screen, moving the
// selection with the arrows while the lock is on, and the game's widgets
// getting no click while the editor holds the screen; then the demo's
// editor on its title and options screens.
//
// The fixture's screen has a button at (5, 100), 60 x 30, with a text field
// at (5, 5) inside it, 40 x 20: the point (12, 110) lies on the layer, the
// button and the field; (60, 110) on the layer and the button only. Its
// "@dump" event logs every child of the editor layer as
// "row NAME X Y WIDTH = TEXT", a reference field's text followed by what its
// expand widget holds: "[res_id hidden]".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

namespace {

struct Row {
    std::string name;
    int x = 0, y = 0, width = 0;
    std::string text;
};

// One dump of the editor's children; rows by their short name
// ("property_label00003").
struct Dump {
    std::vector<Row> rows;
    const Row *Find(const std::string &name) const
    {
        for (const Row &row : rows)
            if (row.name == "editor.gel/" + name)
                return &row;
        return nullptr;
    }
    // The value text of the property's row ("" when it has none).
    std::string Value(const std::string &property) const
    {
        for (const Row &row : rows) {
            if (row.name.rfind("editor.gel/property_label", 0) != 0 || row.text != property)
                continue;
            const Row *edit = Find("property_edit" + row.name.substr(row.name.size() - 5));
            return edit ? edit->text : "";
        }
        return "";
    }
    std::vector<const Row *> Labels() const
    {
        std::vector<const Row *> labels;
        for (const Row &row : rows)
            if (row.name.rfind("editor.gel/property_label", 0) == 0)
                labels.push_back(&row);
        return labels;
    }
};

// The dumps in boot.log; each starts with the display name's row.
std::vector<Dump> Dumps(const EngineGame &game)
{
    std::vector<Dump> dumps;
    for (const std::string &line : game.Lines("boot.log")) {
        if (line.rfind("bt!: row ", 0) != 0)
            continue;
        Row row;
        char name[256];
        int used = 0;
        if (sscanf(line.c_str(), "bt!: row %255s %d %d %d = %n", name, &row.x, &row.y, &row.width, &used) != 4)
            continue;
        row.name = name;
        row.text = line.substr((size_t)used);
        if (row.name == "editor.gel/selected_display_name")
            dumps.emplace_back();
        if (!dumps.empty())
            dumps.back().rows.push_back(row);
    }
    return dumps;
}

// The values of one property in every "stat" of the resource in the run's
// console output, in order ("BOOL      Hidden               = 1" gives "1").
std::vector<std::string> StatValues(const std::string &out, const std::string &resource, const std::string &kind,
                                    const std::string &property)
{
    char head[128];
    snprintf(head, sizeof(head), "%-9s %-20s = ", kind.c_str(), property.c_str());
    std::vector<std::string> values;
    bool inside = false;
    for (const std::string &line : SplitLines(out)) {
        if (line.rfind("ID:", 0) == 0)
            inside = line.find(" " + resource + " (") != std::string::npos;
        else if (inside && line.rfind(head, 0) == 0)
            values.push_back(line.substr(strlen(head)));
    }
    return values;
}

// The resource name a display text "name(id)" shows.
std::string Shown(const std::string &statText)
{
    size_t quote = statText.find('"'), paren = statText.rfind('(');
    return quote == std::string::npos || paren == std::string::npos ? statText
                                                                     : statText.substr(quote + 1, paren - quote - 1);
}

// Control+E, then two clicks on the field: the button is selected.
const char pickButton[] = "1 move 12 110\n"
                          "2 down LEFTCONTROL\n"
                          "3 press E\n"
                          "5 up LEFTCONTROL\n"
                          "6 press MOUSE1\n"
                          "8 press MOUSE1\n";

EngineRun RunEditor(EngineGame &game, const std::string &input, int frames)
{
    game.Write("autoexec.cfg", "set systemVideoClear 1\nlog debug on\nlog warning on\n");
    game.Write("../input.txt", input);
    return game.Run({"--headless", "--console", "--frames", std::to_string(frames), "--input",
                     game.Path("../input.txt")});
}

// Control+E twice activates once; clicks on one point select the layer, the
// button, the field and the layer again; a click there while the editor is
// active is no click for the button. ESCAPE hides the editor with its list
// and selection, and the game has its clicks back.
TEST(Editor, KeysPickingAndTheClaimOnTheScreen)
{
    EngineGame game("editor");
    EngineRun run = RunEditor(game,
                              "1 move 12 110\n"
                              "2 down LEFTCONTROL\n"
                              "3 press E\n"
                              "5 press E\n"
                              "7 up LEFTCONTROL\n"
                              "9 press MOUSE1\n"
                              "11 command stat editor.gel/selected_display_name\n"
                              "12 press MOUSE1\n"
                              "14 command stat editor.gel/selected_display_name\n"
                              "15 press MOUSE1\n"
                              "17 command stat editor.gel/selected_display_name\n"
                              "18 press MOUSE1\n"
                              "20 command stat editor.gel/selected_display_name\n"
                              "21 move 60 110\n"
                              "23 press MOUSE1\n"
                              "25 command stat editor.gel/selected_display_name\n"
                              "26 press ESCAPE\n"
                              "28 command stat editor.gel/selected_display_name\n"
                              "29 command guidir editor.gel\n"
                              "30 press MOUSE1\n",
                              34);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> debug = game.Lines("debug.log");
    EXPECT_EQ(LinesWith(game, "debug.log", "Activating Editor.").size(), 1u);
    int on = FindLine(debug, "dbg: Activating Editor."), off = FindLine(debug, "dbg: Deactivating Editor.");
    ASSERT_GE(on, 0);
    EXPECT_GT(off, on);

    std::vector<std::string> shown;
    for (const std::string &text : StatValues(run.out, "editor.gel/selected_display_name", "STR", "InputText"))
        shown.push_back(Shown(text));
    EXPECT_EQ(shown, (std::vector<std::string>{"screen.gl", "screen.gl/ok", "screen.gl/ok/text", "screen.gl",
                                                "screen.gl/ok", "screen.gl/ok"}));
    EXPECT_EQ(StatValues(run.out, "editor.gel/selected_display_name", "BOOL", "Hidden"), (std::vector<std::string>{"0", "0", "0", "0", "0", "1"}));
    // Only the panel's own children are left.
    std::vector<std::string> out = SplitLines(run.out);
    int dir = FindLine(out, "Gui_Dir: editor.gel");
    ASSERT_GE(dir, 0);
    EXPECT_NE(out[dir + 1].find("editor.gel/selected_display_name"), std::string::npos);
    EXPECT_NE(out[dir + 2].find("editor.gel/SelectionLock"), std::string::npos);
    EXPECT_EQ(FindLine(out, "property_", dir), -1);
    // The only click the button had came after ESCAPE.
    EXPECT_EQ(LinesWith(game, "boot.log", "ok activate").size(), 1u);
}

// The list of the button: one label per property of its type and its
// ancestors, sorted by name, in a column 14 pixels right of the game screen
// with the values 102 pixels further; numbers as numbers, references as
// "name(id)", "(-1)" or "<RELEASED>(id)" for the font released at start-up.
// A string shows its buffer's size, in a field as wide as the panel allows,
// and never narrower than 100 pixels; one too long for the field is cut. The game's mark set before the editor
// was loaded is still there.
TEST(Editor, PropertyListOfTheSelection)
{
    EngineGame game("editor");
    EngineRun run = RunEditor(game, std::string(pickButton) +
                              "10 command resparseevent screen.gl @dump\n"
                              "11 command respropset screen.gl/ok/text InputText hello\n"
                              "12 press MOUSE1\n"
                              "14 command resparseevent screen.gl @dump\n"
                              "15 command set EDITOR_MAX_X 1000\n"
                              "15 command respropset screen.gl/ok/text InputText " + std::string(200, 'x') + "\n"
                              "16 press MOUSE1\n"
                              "18 press MOUSE1\n"
                              "20 press MOUSE1\n"
                              "22 command resparseevent screen.gl @dump\n"
                              "23 command reslist\n",
                              26);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Dump> dumps = Dumps(game);
    ASSERT_EQ(dumps.size(), 3u);

    const Dump &button = dumps[0];
    ASSERT_TRUE(button.Find("selected_display_name"));
    EXPECT_EQ(button.Find("selected_display_name")->text.rfind("screen.gl/ok(", 0), 0u);
    std::vector<const Row *> labels = button.Labels();
    ASSERT_GT(labels.size(), 40u);
    std::vector<std::string> names;
    for (const Row *label : labels)
        names.push_back(label->text);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names.front();
    for (const char *property : {"ID", "ScriptID", "X", "ChildID", "TextID", "UpID", "TextDownOffsetX"})
        EXPECT_NE(std::find(names.begin(), names.end(), property), names.end()) << property;
    int spacing = labels[1]->y - labels[0]->y;
    EXPECT_GT(spacing, 0);
    for (size_t i = 0; i < labels.size(); i++) {
        EXPECT_EQ(labels[i]->x, 654);
        EXPECT_EQ(labels[i]->y, (int)i * spacing);
    }
    const Row *edit = button.Find("property_edit00000");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->x, 756);

    EXPECT_EQ(button.Value("X"), "5");
    EXPECT_EQ(button.Value("Height"), "30");
    EXPECT_EQ(button.Value("Disabled"), "0");
    EXPECT_EQ(button.Value("StyleID"), "(-1) [-1 1]");
    std::string parent = button.Value("ParentID");
    EXPECT_EQ(parent.rfind("screen.gl(", 0), 0u) << parent;
    int released = -1, held = -2, hidden = -1;
    std::string font = button.Value("FontID");
    ASSERT_EQ(sscanf(font.c_str(), "<RELEASED>(%d) [%d %d]", &released, &held, &hidden), 3) << font;
    EXPECT_GT(released, 0);
    EXPECT_EQ(held, released);
    EXPECT_EQ(hidden, 0);

    const Dump &field = dumps[1];
    EXPECT_EQ(field.Find("selected_display_name")->text.rfind("screen.gl/ok/text(", 0), 0u);
    EXPECT_EQ(field.Value("InputText"), "hello [4096 bytes]");
    for (const Dump *dump : {&dumps[1], &dumps[2]}) {
        for (const Row *label : dump->Labels()) {
            if (label->text != "InputText")
                continue;
            const Row *value = dump->Find("property_edit" + label->name.substr(label->name.size() - 5));
            ASSERT_TRUE(value);
            // 640 wide on both sides: no room, the floor; then 1000 - 640 - 116.
            EXPECT_EQ(value->width, dump == &dumps[1] ? 100 : 244);
        }
    }
    // A text longer than the field's buffer (128 bytes) is cut to fit it.
    EXPECT_EQ(dumps[2].Value("InputText"), std::string(127, 'x'));
    EXPECT_GE(FindLine(SplitLines(run.out), "<+---- MARK: game ----+>"), 0);
}

// With the lock off the arrows move nothing; SPACE turns it on, Shift+Right
// then takes x = 5 to 8 (6, snapped to 4, one grid step on) and
// Control+Alt+Down moves 50 pixels down, the list following; SPACE turns it
// off again.
TEST(Editor, ArrowsMoveTheSelectionWhileLocked)
{
    EngineGame game("editor");
    EngineRun run = RunEditor(game, std::string(pickButton) +
                              "10 press RIGHTARROW\n"
                              "12 press DOWNARROW\n"
                              "14 command stat screen.gl/ok\n"
                              "15 press SPACE\n"
                              "17 command stat editor.gel/SelectionLock\n"
                              "18 down LEFTSHIFT\n"
                              "19 press RIGHTARROW\n"
                              "21 up LEFTSHIFT\n"
                              "22 down LEFTCONTROL\n"
                              "23 down LEFTALT\n"
                              "24 press DOWNARROW\n"
                              "26 up LEFTALT\n"
                              "27 up LEFTCONTROL\n"
                              "28 command stat screen.gl/ok\n"
                              "29 command resparseevent screen.gl @dump\n"
                              "30 press SPACE\n"
                              "32 command stat editor.gel/SelectionLock\n"
                              "33 press LEFTARROW\n"
                              "35 command stat screen.gl/ok\n",
                              38);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StatValues(run.out, "screen.gl/ok", "INT", "X"), (std::vector<std::string>{"5", "8", "8"}));
    EXPECT_EQ(StatValues(run.out, "screen.gl/ok", "INT", "Y"), (std::vector<std::string>{"100", "150", "150"}));
    std::vector<std::string> lock = StatValues(run.out, "editor.gel/SelectionLock", "RESID", "ActiveButtonID");
    ASSERT_EQ(lock.size(), 2u);
    EXPECT_NE(lock[0].find("\"editor.gel/SelectionLock/Locked\""), std::string::npos) << lock[0];
    EXPECT_NE(lock[1].find("\"editor.gel/SelectionLock/UnLocked\""), std::string::npos) << lock[1];
    std::vector<Dump> dumps = Dumps(game);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].Value("X"), "8");
    EXPECT_EQ(dumps[0].Value("Y"), "150");
}

// The game releases the editor while it shows a list: the list was made in
// the editor's pool, which the release of the game's pool cannot release, so
// the pool stays with it and the list's records stay whole (listed after).
// The game has its clicks back.
TEST(Editor, ReleasedWhileShowingAList)
{
    EngineGame game("editor");
    EngineRun run = RunEditor(game, std::string(pickButton) +
                              "10 command resparseevent screen.gl @release\n"
                              "11 command reslist\n"
                              "11 move 60 110\n"
                              "12 press MOUSE1\n",
                              16);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("warning.log"), "wrn: GuiEditorFreeProc: the editor's pool keeps its"), 0);
    std::vector<std::string> out = SplitLines(run.out);
    EXPECT_GE(FindLine(out, "editor.gel/property_label00000"), 0);
    EXPECT_EQ(FindLine(out, "editor.gel/selected_display_name"), -1);
    EXPECT_EQ(LinesWith(game, "boot.log", "ok activate").size(), 1u);
}

// The demo's editor on its two screens: Control+E on the title screen, two
// clicks on START pick the screen and the button, SPACE works the lock
// (neither starts the game), ESCAPE; then the options screen, opened by a
// click, and the same there on the name field.
TEST(Editor, DemoScreens)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt", "2 move 320 336\n"
                               "3 down LEFTCONTROL\n"
                               "4 press E\n"
                               "6 up LEFTCONTROL\n"
                               "8 press MOUSE1\n"
                               "10 command stat editor.gel/selected_display_name\n"
                               "11 press MOUSE1\n"
                               "13 command stat editor.gel/selected_display_name\n"
                               "14 press SPACE\n"      // the lock, not the start
                               "16 press ESCAPE\n"
                               "16 move 560 30\n"
                               "18 press MOUSE1\n"
                               "21 down LEFTCONTROL\n"
                               "22 press E\n"
                               "24 up LEFTCONTROL\n"
                               "25 move 320 275\n"
                               "27 press MOUSE1\n"
                               "29 command stat editor.gel/selected_display_name\n"
                               "30 press MOUSE1\n"
                               "32 command stat editor.gel/selected_display_name\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "34", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> shown;
    for (const std::string &text : StatValues(run.out, "editor.gel/selected_display_name", "STR", "InputText"))
        shown.push_back(Shown(text));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "title.gl");
    EXPECT_EQ(shown[1], "title.gl/start");
    EXPECT_EQ(shown[2], "options.gl");
    EXPECT_EQ(shown[3].rfind("options.gl/", 0), 0u) << shown[3];
    EXPECT_EQ(FindLine(game.Lines("boot.log"), "Demo: start pressed"), -1);
    EXPECT_EQ(game.Read("error.log"), "");
}

// A surface widened in autoexec.cfg keeps its size, so the property list of
// the selection shows beside the 640 x 480 game screen.
TEST(Editor, ThePanelShowsBesideAWiderSurface)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("autoexec.cfg", "set systemVideoClear 1\nset EDITOR_MAX_X 900\nset EDITOR_MAX_Y 520\n");
    game.Write("../input.txt", "2 move 320 336\n3 down LEFTCONTROL\n4 press E\n6 up LEFTCONTROL\n"
                               "8 press MOUSE1\n10 press MOUSE1\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "12", "--input", game.Path("../input.txt"), "--screenshot",
                              shot});
    ASSERT_EQ(run.status, 0) << run.err;
    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 900);
    ASSERT_EQ(picture.height, 520);
    int ink = 0;
    for (int y = 0; y < 520; y++)
        for (int x = 654; x < 900; x++)
            ink += picture.At(x, y) != 0;
    EXPECT_GT(ink, 100);
    EXPECT_GE(FindLine(game.Lines("autoexec.cfg"), "set EDITOR_MAX_X 900"), 0);
    EXPECT_EQ(game.Read("error.log"), "");
}

}  // namespace
