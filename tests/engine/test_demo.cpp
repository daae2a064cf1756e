// The bundled demo game, as `make run` shows it: it boots through its
// autoexec.qz and draws its title screen, a picture with text above, a
// caption below and a start button that answer the pointer and the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/engine/engine_run.h"
#include "tests/gfx/png_read.h"

// Whether any pixel of the rectangle from (x0, y0) to before (x1, y1) is not black.
static bool Inked(const PngPicture &picture, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (picture.At(x, y) != 0)
                return true;
    return false;
}

TEST(Demo, BootsAndDrawsItsTitleScreen)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");   // a run in the source tree may have left one
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "4", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "bt!: Demo: Vorlo "), 0);
    EXPECT_EQ(game.Read("error.log"), "");

    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // The picture fills its rectangle at (160, 120), 320 x 96.
    EXPECT_NE(picture.At(320, 130), 0u);
    EXPECT_NE(picture.At(320, 130), picture.At(320, 200));   // its bands differ
    EXPECT_TRUE(Inked(picture, 280, 90, 360, 115));                    // "Vorlo" above it
    EXPECT_TRUE(Inked(picture, 160, 265, 480, 290));                   // the caption below
    EXPECT_TRUE(Inked(picture, 272, 320, 368, 352));                   // the start button
    EXPECT_FALSE(Inked(picture, 0, 360, 640, 480));                    // the banner is hidden
    EXPECT_FALSE(Inked(picture, 160, 296, 480, 320));                  // and so are the sparks
}

// A replayed session on the title screen: the pointer over the caption, then
// over the start button, a click, the space key, and the tree listed through
// the console. The button lights while hovered, each start logs a line and
// shows the hidden banner and sparks.
TEST(Demo, TitleScreenAnswersPointerClicksAndKeys)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt",
               "2 move 320 280\n"
               "3 command guidir /s\n"
               "4 move 320 336\n"
               "6 press MOUSE1\n"
               "9 press SPACE\n"
               "11 command guidir title.gl\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "12", "--input", game.Path("../input.txt"),
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    int first = FindLine(log, "bt!: Demo: start pressed");
    ASSERT_GE(first, 0);
    EXPECT_GE(FindLine(log, "bt!: Demo: start pressed", first + 1), 0);   // the space key
    EXPECT_EQ(game.Read("error.log"), "");
    // Before the click the banner and the sparks are hidden; after it the
    // listing of the layer's children shows them without the mark.
    EXPECT_NE(run.out.find("Gui_Dir: .\n"
                           "   3   (   0,  0) [ 640x 476] title.gl\n"
                           "   6   ( 160,120) [ 320x  96]  +-title.gl/picture\n"
                           "   9   (   0,260) [ 640x  40]  +-title.gl/caption\n"
                           "  12   ( 272,320) [  96x  32]  +-title.gl/start\n"
                           "  18 H (   0,380) [ 640x  40]  +-title.gl/banner\n"
                           "  20   ( 176,424) [ 288x  52]  +-title.gl/scores\n"
                           "  24   ( 528, 16) [  96x  32]  +-title.gl/options\n"
                           "  27 H ( 160,296) [ 320x  24]  +-title.gl/sparks\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Gui_Dir: title.gl\n"
                           "   6   ( 160,120) [ 320x  96] title.gl/picture\n"
                           "   9   (   0,260) [ 640x  40] title.gl/caption\n"
                           "  12   ( 272,320) [  96x  32] title.gl/start\n"
                           "  18   (   0,380) [ 640x  40] title.gl/banner\n"
                           "  20   ( 176,424) [ 288x  52] title.gl/scores\n"
                           "  24   ( 528, 16) [  96x  32] title.gl/options\n"
                           "  27   ( 160,296) [ 320x  24] title.gl/sparks\n"),
              std::string::npos)
        << run.out;

    // The start opened the level over the hidden title screen: the ground
    // (grass 0,159,0 through 5-6-5) along the bottom, no title picture.
    PngPicture picture = PngRead(shot);
    ASSERT_EQ(picture.width, 640);
    EXPECT_EQ(picture.At(320, 418), 0x009E00u);
    EXPECT_FALSE(Inked(picture, 160, 120, 480, 216));
    EXPECT_GE(FindLine(log, "bt!: Demo: the level begins"), 0);
}

// A replayed run of the level behind START: the bound arrow keys run the
// player right into a blob, which it bumps (the count drawn in the corner)
// and bounces off; a jump leaves the ground and lands again.
TEST(Demo, TheLevelPlaysWithTheBoundKeys)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt", "2 press SPACE\n"
                               "6 press RIGHTARROW\n"
                               "100 press UPARROW\n"
                               "104 command resparseevent player @report\n"
                               "140 command resparseevent player @report\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--frames", "142", "--input", game.Path("../input.txt"),
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "bt!: Demo: player bumped into blob1"), 0);
    // In the air a few steps after the jump, back on the ground (its bottom on
    // the last pixel above row 13, flags 17: tile, down) later.
    std::vector<std::string> reports;
    for (const std::string &line : log)
        if (line.find("bt!: Demo: player at ") == 0)
            reports.push_back(line);
    ASSERT_EQ(reports.size(), 2u);
    int x = 0, y = 0, flags = 0;
    ASSERT_EQ(sscanf(reports[0].c_str(), "bt!: Demo: player at %d %d, flags %d", &x, &y, &flags), 3);
    EXPECT_LT(y, 392000);
    ASSERT_EQ(sscanf(reports[1].c_str(), "bt!: Demo: player at %d %d, flags %d", &x, &y, &flags), 3);
    EXPECT_EQ(y, 392000);
    EXPECT_EQ(flags & 17, 17);
    EXPECT_EQ(game.Read("error.log"), "");
    PngPicture picture = PngRead(shot);
    EXPECT_TRUE(Inked(picture, 40, 8, 120, 20));   // "Bumps: n"
    EXPECT_GE(FindLine(log, "bt!: Demo: burst at "), 0);

    // A few steps after the bump its burst of yellow sparks flies over the player.
    game.Write("../input.txt", "2 press SPACE\n6 press RIGHTARROW\n");
    run = game.Run({"--headless", "--frames", "92", "--input", game.Path("../input.txt"), "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    int at = FindLine(game.Lines("boot.log"), "bt!: Demo: burst at ");
    ASSERT_GE(at, 0);
    int bx = 0, by = 0;
    ASSERT_EQ(sscanf(game.Lines("boot.log")[at].c_str(), "bt!: Demo: burst at %d %d", &bx, &by), 2);
    picture = PngRead(shot);
    int sparks = 0;
    for (int y = by - 60; y < by + 20; y++)
        for (int x = bx - 40; x < bx + 50; x++)
            sparks += x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.At(x, y) == 0xFFFF00u;
    EXPECT_GT(sparks, 4);
}

// The player's script walks the slope tiles of the Hills (the engine gives
// their shape no meaning of its own): held to the right, the player climbs
// the first ramp onto the wall a tile up, runs along it, walks down the ramp
// behind it into the dip and up again onto the second wall, where without
// the script it would stop at the first wall's side. Its position is
// reported every four steps until it meets the blob behind the second wall.
TEST(Demo, ThePlayerWalksUpAndDownTheSlopesOfTheHills)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("autoexec.cfg", "set systemVideoClear 1\nset level \"hills\"\n");
    std::string input = "2 press SPACE\n6 press RIGHTARROW\n";
    for (int tick = 8; tick <= 240; tick += 4)
        input += std::to_string(tick) + " command resparseevent player @report\n";
    game.Write("../input.txt", input);
    EngineRun run = game.Run({"--headless", "--frames", "242", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(game.Read("error.log"), "");
    std::vector<std::pair<int, int>> at;   // x, y of the top left corner in thousandths of a pixel
    for (const std::string &line : game.Lines("boot.log")) {
        int x = 0, y = 0, flags = 0;
        if (line.find("bumped into") != std::string::npos)
            break;
        if (sscanf(line.c_str(), "bt!: Demo: player at %d %d, flags %d", &x, &y, &flags) == 3)
            at.emplace_back(x, y);
    }
    ASSERT_GT(at.size(), 40u);
    ASSERT_GT(at.back().first, 690000);   // it got over the first wall
    // The ground's top is row 416 and the walls' 384; the player is 24 high.
    const int ground = 392000, wall = 360000;
    int previous = ground + 1, climbing = 0, descending = 0, inDip = 0, onSecondWall = 0;
    for (auto [x, y] : at) {
        if (x <= 360000)
            EXPECT_EQ(y, ground) << x;                       // before the first ramp (x 384 to 415)
        if (x >= 370000 && x <= 406000) {                   // on it: rising, never back down
            EXPECT_LE(y, previous) << x;
            climbing += y > wall && y < ground;
            previous = y;
        }
        if (x >= 418000 && x <= 550000)
            EXPECT_EQ(y, wall) << x;                         // on the first wall (416 to 575)
        if (x >= 586000 && x <= 600000)
            descending += y > wall && y < ground;            // the ramp down (576 to 607)
        if (x >= 612000 && x <= 624000)
            inDip += y == ground;                            // the dip (608 to 639)
        if (x >= 682000 && x <= 800000)
            onSecondWall += y == wall;                       // the second wall (672 to 831)
    }
    EXPECT_GE(climbing, 2);
    EXPECT_EQ(previous, wall);
    EXPECT_GE(descending, 1);
    EXPECT_GE(inDip, 1);
    EXPECT_GE(onSecondWall, 5);
}

// The options screen, reached from the title's options button: the hard
// difficulty and a new name, kept in autoexec.cfg by BACK and found again
// by the next run.
TEST(Demo, OptionsScreenKeepsTheDifficultyAndTheNameAcrossARestart)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt",
               "2 move 576 32\n"
               "3 press MOUSE1\n"       // options
               "6 move 480 166\n"
               "7 press MOUSE1\n"       // hard
               "10 move 440 276\n"
               "11 press MOUSE1\n"      // the name field, the cursor at the end
               "13 press BACKSPACE\n"
               "15 press BACKSPACE\n"
               "17 press LEFTARROW\n"
               "19 press DELETE\n"
               "21 type Ann\n"          // Pla + Ann
               "28 move 320 416\n"
               "29 press MOUSE1\n");    // back
    EngineRun run = game.Run({"--headless", "--frames", "32", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    int shown = FindLine(log, "bt!: Demo: options for Player");
    int chosen = FindLine(log, "bt!: Demo: difficulty options.gl/hard");
    int back = FindLine(log, "bt!: Demo: player PlaAnn");
    EXPECT_GE(shown, 0);
    EXPECT_GT(chosen, shown);
    EXPECT_GT(back, chosen);
    EXPECT_EQ(game.Read("error.log"), "");
    std::vector<std::string> config = game.Lines("autoexec.cfg");
    EXPECT_GE(FindLine(config, "set playerName \"PlaAnn\""), 0);
    EXPECT_GE(FindLine(config, "set difficulty \"options.gl/hard\""), 0);

    // The next run shows the saved settings: the name in the field, hard chosen.
    game.Write("../input.txt", "2 move 576 32\n3 press MOUSE1\n6 move 0 479\n");
    std::string shot = game.Path("../shot.png");
    run = game.Run({"--headless", "--frames", "8", "--input", game.Path("../input.txt"), "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: Demo: options for PlaAnn"), 0);
    PngPicture picture = PngRead(shot);
    EXPECT_EQ(picture.At(440, 160), 0xCE9E00u);   // hard is lit
    EXPECT_NE(picture.At(280, 160), 0xCE9E00u);   // normal is not
    bool white = false;   // the name's ink inside the field's frame
    for (int y = 264; y < 288; y++)
        for (int x = 196; x < 444; x++)
            white = white || picture.At(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    EXPECT_FALSE(Inked(picture, 280, 88, 360, 106));   // the title's "Vorlo" is gone
}

// The list of levels on the options screen, read from world/levels.csv:
// holding the scroll bar's lower button scrolls it (the thumb moves down),
// the last entry, now in view, is chosen by a click and kept in the
// console variable "level", and START opens that level.
TEST(Demo, OptionsScreenScrollsTheLevelListAndStartsTheChosenLevel)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt",
               "2 move 576 32\n"
               "3 press MOUSE1\n"       // options
               "5 command guidir options.gl/levels/bar\n"
               "6 move 437 342\n"
               "7 down MOUSE1\n"        // the bar's lower button, held
               "12 up MOUSE1\n"
               "13 command guidir options.gl/levels/bar\n"
               "14 move 300 343\n"
               "15 press MOUSE1\n"      // the last level, scrolled into view
               "17 move 320 416\n"
               "18 press MOUSE1\n"      // back
               "20 press SPACE\n");     // start
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "24", "--input", game.Path("../input.txt"),
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    // The thumb's line (without its resource number) in the two listings.
    std::vector<std::string> thumbs;
    const std::string header = "Gui_Dir: options.gl/levels/bar\n";
    for (size_t at = run.out.find(header); at != std::string::npos; at = run.out.find(header, at + 1)) {
        size_t from = at + header.size(), end = run.out.find('\n', from);
        std::string line = run.out.substr(from, end - from);
        thumbs.push_back(line.substr(line.find('(')));
    }
    EXPECT_EQ(thumbs, (std::vector<std::string>{"(   0, 12) [  12x  12] options.gl/levels/bar/thumb",
                                                "(   0, 17) [  12x  12] options.gl/levels/bar/thumb"}));
    std::vector<std::string> log = game.Lines("boot.log");
    int chosen = FindLine(log, "bt!: Demo: level cave chosen");
    int started = FindLine(log, "bt!: Demo: level The Cave, low roof");
    EXPECT_GE(chosen, 0);
    EXPECT_GT(started, chosen);
    EXPECT_EQ(game.Read("error.log"), "");
    EXPECT_GE(FindLine(game.Lines("autoexec.cfg"), "set level \"cave\""), 0);
    // The cave's roof: a row of brick (207,48,0, as the screen shows it) across the
    // screen at row 5 (y 160 to 191).
    PngPicture picture = PngRead(shot);
    int brick = 0;
    for (int x = 40; x < 440; x++)
        brick += picture.At(x, 170) == 0xCE2C00u;
    EXPECT_GT(brick, 300);
}

// The level content ships in demo.pk3; the loose world/levels.csv and
// world/cave.tm.p beside it add a level the archive does not have: with the
// loose table the cave starts, without it the archive's own table, which
// has no cave, leaves the first level.
TEST(Demo, LevelContentComesFromTheArchiveWithLooseOverrides)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    EXPECT_FALSE(game.Exists("world/meadow.tm.p"));   // only in the archive
    EXPECT_FALSE(game.Exists("world/tiles.pcx"));
    game.Write("autoexec.cfg", "set systemVideoClear 1\nset level \"cave\"\n");
    game.Write("../input.txt", "3 press SPACE\n");
    EngineRun run = game.Run({"--headless", "--frames", "6", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> log = game.Lines("boot.log");
    EXPECT_GE(FindLine(log, "bt!: XZipAddPath: Finished loading /demo.pk3 (14 files)"), 0);
    EXPECT_GE(FindLine(log, "bt!: Demo: level The Cave, low roof"), 0);
    EXPECT_GE(FindLine(log, "bt!: Demo: the level begins"), 0);

    ASSERT_EQ(remove(game.Path("world/levels.csv").c_str()), 0);
    run = game.Run({"--headless", "--frames", "6", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: Demo: level The Meadow"), 0);
    EXPECT_EQ(game.Read("error.log"), "");
}

// ESCAPE leaves a level: everything it loaded is released and the title
// comes back; the next START loads the level chosen then, from scratch.
TEST(Demo, EscapeLeavesTheLevelAndStartOpensTheChosenOneAgain)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt", "2 press SPACE\n"
                               "4 down RIGHTARROW\n"
                               "30 up RIGHTARROW\n"
                               "32 press ESCAPE\n"
                               "35 move 576 32\n"
                               "36 press MOUSE1\n"      // options
                               "40 move 300 325\n"
                               "41 press MOUSE1\n"      // the towers
                               "44 move 320 416\n"
                               "45 press MOUSE1\n"      // back
                               "48 press SPACE\n"
                               "52 press UPARROW\n");
    std::string shot = game.Path("../shot.png");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "60", "--input", game.Path("../input.txt"),
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> events;
    for (const std::string &line : game.Lines("boot.log"))
        if (line.rfind("bt!: Demo: level The", 0) == 0 || line == "bt!: Demo: back to the title")
            events.push_back(line.substr(11));
    EXPECT_EQ(events, (std::vector<std::string>{"level The Meadow", "back to the title", "level The Towers"}));
    EXPECT_EQ(game.Read("error.log"), "");
    // The towers' first column (cells 7, rows 11 and 12) is on the screen.
    PngPicture picture = PngRead(shot);
    EXPECT_EQ(picture.At(240, 380), 0xCE2C00u);
}

// The width of the white ink (text) in a rectangle, 0 when there is none.
static int InkWidth(const PngPicture &picture, int x0, int y0, int x1, int y1)
{
    int left = x1, right = x0 - 1;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (picture.At(x, y) == 0xFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

// The language buttons of the options screen read the other string table:
// every text changes at once (BACK becomes RETOUR, wider inside the button's
// frame), and the choice is kept for the next run.
TEST(Demo, LanguageButtonsSwitchEveryTextAndTheChoiceIsKept)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    std::string shot = game.Path("../shot.png");
    game.Write("../input.txt", "2 move 576 32\n3 press MOUSE1\n6 move 0 479\n");
    EngineRun run = game.Run({"--headless", "--frames", "8", "--input", game.Path("../input.txt"), "--screenshot",
                              shot});
    ASSERT_EQ(run.status, 0) << run.err;
    int english = InkWidth(PngRead(shot), 276, 404, 364, 428);

    game.Write("../input.txt", "2 move 576 32\n3 press MOUSE1\n6 move 168 32\n7 press MOUSE1\n10 move 0 479\n");
    run = game.Run({"--headless", "--frames", "12", "--input", game.Path("../input.txt"), "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: Demo: language francais"), 0);
    EXPECT_GE(FindLine(game.Lines("autoexec.cfg"), "set LANGUAGE \"francais\""), 0);
    int french = InkWidth(PngRead(shot), 276, 404, 364, 428);
    EXPECT_GT(english, 20);
    EXPECT_GT(french, english + 10);   // RETOUR against BACK

    // The next run starts in French.
    game.Write("../input.txt", "2 move 576 32\n3 press MOUSE1\n6 move 0 479\n");
    run = game.Run({"--headless", "--frames", "8", "--input", game.Path("../input.txt"), "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: StrTableRead[language_table] lang/francais.txt Page:1 @ offset 65536"
                                               " - [65536..131071]"),
              0);
    EXPECT_EQ(InkWidth(PngRead(shot), 276, 404, 364, 428), french);
    EXPECT_EQ(game.Read("error.log"), "");
}

// Leaving a level records the run in highscores.csv: the five best, most
// bumps first, names and titles quoted as CSV fields (a comma and a double
// quote come back unharmed), and the table under the start button lists them.
TEST(Demo, LeavingALevelRecordsTheHighScores)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("highscores.csv", "Name,Level,Bumps\n"
                                 "\"Ann \"\"the\"\" Great, Jr\",The Hills,9\n"
                                 "Bob,The Steps,7\nCyd,The Meadow,5\nDee,The Towers,3\nEve,The Ledges,0\n");
    game.Write("../input.txt", "2 command stat title.gl/scores\n3 press SPACE\n4 down RIGHTARROW\n"
                               "90 up RIGHTARROW\n92 press ESCAPE\n94 command stat title.gl/scores\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "96", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: Demo: scored 1"), 0);
    EXPECT_EQ(game.Read("highscores.csv"), "Name,Level,Bumps\r\n"
                                           "\"Ann \"\"the\"\" Great, Jr\",\"The Hills\",9\r\n"
                                           "\"Bob\",\"The Steps\",7\r\n"
                                           "\"Cyd\",\"The Meadow\",5\r\n"
                                           "\"Dee\",\"The Towers\",3\r\n"
                                           "\"Player\",\"The Meadow\",1\r\n");
    EXPECT_EQ(game.Read("error.log"), "");
    // The table under the start button: five rows before and after.
    size_t first = run.out.find("INT       Count                = 5\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("INT       Count                = 5\n", first + 1), std::string::npos);
}

// The movement keys chosen on the options screen: with W A S D, D runs the
// player and S stops it, while the arrow keys do nothing; the choice and
// the line that names the keys survive a restart.
TEST(Demo, MovementKeysChosenOnTheOptionsScreen)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    game.Write("../input.txt", "2 move 576 32\n3 press MOUSE1\n"      // options
                               "6 move 580 32\n7 press MOUSE1\n"      // W A S D
                               "10 move 320 416\n11 press MOUSE1\n"   // back
                               "14 press SPACE\n"
                               "16 press D\n"
                               "40 press DOWNARROW\n"
                               "42 command resparseevent player @report\n"
                               "46 command resparseevent player @report\n"
                               "48 press S\n"
                               "50 command resparseevent player @report\n"
                               "54 command resparseevent player @report\n"
                               "56 command bindlist\n");
    EngineRun run = game.Run({"--headless", "--console", "--frames", "58", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int> xs;
    for (const std::string &line : game.Lines("boot.log")) {
        int x = 0, y = 0, flags = 0;
        if (sscanf(line.c_str(), "bt!: Demo: player at %d %d, flags %d", &x, &y, &flags) == 3)
            xs.push_back(x);
    }
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_GT(xs[0], 64000);      // D ran it
    EXPECT_GT(xs[1], xs[0]);      // the down arrow did not stop it
    EXPECT_EQ(xs[3], xs[2]);      // S did
    EXPECT_NE(run.out.find("DOWNARROW            resparseevent title.gl/start @none\n"), std::string::npos) << run.out;
    EXPECT_GE(FindLine(game.Lines("autoexec.cfg"), "set controls \"wasd\""), 0);
    EXPECT_EQ(game.Read("error.log"), "");

    // The next run binds W A S D at once and names them on the options screen.
    game.Write("../input.txt", "2 command bindlist\n3 move 576 32\n4 press MOUSE1\n"
                               "7 command stat options.gl/keys\n");
    run = game.Run({"--headless", "--console", "--frames", "9", "--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("D                    resparseevent title.gl/start @right\n"), std::string::npos);
    EXPECT_NE(run.out.find("TextID               = ID: 65558 \"D and A move, W jumps, S stops, SPACE starts, ESCAPE leaves\""),
              std::string::npos)
        << run.out;
}

// One replayed session through every screen of the demo: the title, the
// options (the hard difficulty chosen), BACK, the Meadow (a run to the right
// and a jump), ESCAPE back to the title, the editor (Control+E) and ESCAPE out
// of it. The engine writes its one screenshot at shutdown, so the same replay
// is run to the end of each screen in turn, each run from the same saved
// files; the last run, through all of them, is checked by its logs.
TEST(Demo, EveryScreenByReplay)
{
    EngineGame game("../../games/demo");
    game.Write("error.log", "");
    const std::string config = game.Read("autoexec.cfg"), scores = game.Read("highscores.csv");
    game.Write("../input.txt", "1 command log debug on\n"
                               "4 move 576 32\n5 press MOUSE1\n"        // options
                               "8 move 480 166\n9 press MOUSE1\n"       // hard
                               "11 move 0 479\n"
                               "16 move 320 416\n17 press MOUSE1\n"     // back
                               "19 move 0 479\n"
                               "24 press SPACE\n"                       // the level
                               "26 press RIGHTARROW\n"
                               "50 press UPARROW\n"                     // a jump
                               "54 command resparseevent player @report\n"
                               "58 press ESCAPE\n"                      // back to the title
                               "64 move 320 336\n65 down LEFTCONTROL\n66 press E\n68 up LEFTCONTROL\n"   // the editor
                               "72 press ESCAPE\n");
    std::string shot = game.Path("../shot.png");
    auto runTo = [&](int frames) {
        game.Write("autoexec.cfg", config);
        game.Write("highscores.csv", scores);
        EngineRun run = game.Run({"--headless", "--frames", std::to_string(frames), "--input",
                                  game.Path("../input.txt"), "--screenshot", shot});
        EXPECT_EQ(run.status, 0) << run.err;
        return PngRead(shot);
    };
    const uint32_t grass = 0x009E00u, hard = 0xCE9E00u, player = 0x005DCEu;   // as the screen shows them
    auto titleShown = [](const PngPicture &picture) {
        return picture.At(320, 130) != 0 && Inked(picture, 272, 320, 368, 352);   // the picture, START
    };
    // The editor's help line and its lock buttons along the bottom, beside
    // the title's table of scores.
    auto editorShown = [](const PngPicture &picture) {
        return Inked(picture, 4, 444, 170, 460) && Inked(picture, 540, 460, 636, 476);
    };

    PngPicture title = runTo(3);
    ASSERT_EQ(title.width, 640);
    EXPECT_TRUE(titleShown(title));
    EXPECT_FALSE(editorShown(title));

    PngPicture options = runTo(14);
    EXPECT_EQ(options.At(440, 160), hard);
    EXPECT_FALSE(Inked(options, 280, 88, 360, 106));   // the title's "Vorlo" is gone

    PngPicture back = runTo(22);
    EXPECT_TRUE(titleShown(back));
    EXPECT_NE(back.At(440, 160), hard);

    PngPicture level = runTo(56);
    EXPECT_EQ(level.At(320, 418), grass);
    EXPECT_FALSE(Inked(level, 160, 120, 480, 216));   // no title picture
    EXPECT_TRUE(Inked(level, 40, 8, 120, 20));        // "Bumps: 0"
    int top = level.height;   // the player's highest row: in the air, above its place on the ground (392)
    for (int y = 0; y < level.height; y++)
        for (int x = 0; x < level.width; x++)
            if (level.At(x, y) == player)
                top = std::min(top, y);
    EXPECT_LT(top, 392);

    PngPicture left = runTo(62);
    EXPECT_TRUE(titleShown(left));
    EXPECT_NE(left.At(320, 418), grass);

    PngPicture editor = runTo(71);
    EXPECT_TRUE(titleShown(editor));
    EXPECT_TRUE(editorShown(editor));

    PngPicture closed = runTo(75);
    EXPECT_TRUE(titleShown(closed));
    EXPECT_FALSE(editorShown(closed));

    // The last run went through every screen, each writing its line in turn.
    std::vector<std::string> log = game.Lines("boot.log");
    int at = 0;
    for (const char *line : {"bt!: Demo: options for Player", "bt!: Demo: difficulty options.gl/hard",
                             "bt!: Demo: player Player", "bt!: Demo: start pressed", "bt!: Demo: level The Meadow",
                             "bt!: Demo: the level begins", "bt!: Demo: player at ", "bt!: Demo: back to the title"}) {
        int found = FindLine(log, line, at);
        EXPECT_GE(found, at) << line;
        at = found < 0 ? at : found + 1;
    }
    int x = 0, y = 0, flags = 0;
    int report = FindLine(log, "bt!: Demo: player at ");
    ASSERT_GE(report, 0);
    ASSERT_EQ(sscanf(log[report].c_str(), "bt!: Demo: player at %d %d, flags %d", &x, &y, &flags), 3);
    EXPECT_GT(x, 64000);   // it ran
    EXPECT_LT(y, 392000);  // and jumped
    std::vector<std::string> debug = game.Lines("debug.log");
    int on = FindLine(debug, "dbg: Activating Editor.");
    EXPECT_GE(on, 0);
    EXPECT_GT(FindLine(debug, "dbg: Deactivating Editor.", on), on);
    EXPECT_GE(FindLine(game.Lines("autoexec.cfg"), "set difficulty \"options.gl/hard\""), 0);
    EXPECT_EQ(game.Read("error.log"), "");
}
