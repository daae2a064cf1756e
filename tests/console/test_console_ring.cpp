// The console line ring and console variables: the rules a listing or a
// script reading lines back relies on.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cvar.h"
#include "core/str.h"
#include "tests/core/log_fixture.h"

TEST(ConsoleRing, FullRingDropsTheOldestLine)
{
    ConsoleInit(128, 400);
    for (int i = 0; i < 400; i++)
        ConsolePrintf("line %d\n", i);
    EXPECT_EQ(ConsoleLineCount(), 399);
    EXPECT_STREQ(ConsoleGetLine(0), "line 1");
    EXPECT_STREQ(ConsoleGetLine(398), "line 399");
    EXPECT_STREQ(ConsoleGetLine(399), "");   // the current, incomplete line

    // A long text without a line break keeps its first 127 characters.
    ConsolePrintf("%s", std::string(200, 'x').c_str());
    EXPECT_EQ(std::string(ConsoleGetLine(399)), std::string(127, 'x'));
    ConsolePrintf("\n");
    EXPECT_EQ(std::string(ConsoleGetLine(398)), std::string(127, 'x'));
    ConsoleUnInit();
}

class CVarTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        Str256Init();
        CVarInit();
    }
    void TearDown() override
    {
        CVarUnInit();   // writes autoexec.cfg into the temporary directory
        Str256UnInit();
        LogDirTest::TearDown();
    }
};

TEST_F(CVarTest, TypesFromTextAndParsingByType)
{
    const struct { const char *text; int type; const char *shown; } cases[] = {
        {"30", CVAR_TYPE_INT, "30"},      {"-12", CVAR_TYPE_INT, "-12"},
        {"0.5", CVAR_TYPE_FLOAT, "0.500000"}, {"30.5", CVAR_TYPE_FLOAT, "30.500000"},
        {"abc", CVAR_TYPE_STRING, "abc"}, {"-", CVAR_TYPE_STRING, "-"},
        {"1.2.3", CVAR_TYPE_STRING, "1.2.3"},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string name = "v" + std::to_string(n++);
        CVar *cv = CVarSet(name.c_str(), c.text);
        EXPECT_EQ(cv->type, c.type) << c.text;
        EXPECT_STREQ(CVarGetText(cv), c.shown) << c.text;
    }
    CVar *i = CVarSet("count", "7");
    CVarSet("COUNT", "abc");          // names ignore case; bad text keeps the value
    EXPECT_EQ(CVarGetIntValue(i), 7);
    CVarSet("count", "30.7");         // an int reads the integer part
    EXPECT_STREQ(CVarGetText(i), "30");
}

TEST_F(CVarTest, CreationKeepsAValueOfTheSameTypeOnly)
{
    CVarSet("framerate", "30");
    EXPECT_EQ(CVarGetIntValue(CVarCreateInt("framerate", 16, CVAR_FLAG_SAVE)), 30);
    CVarSet("speed", "2.5");
    CVar *speed = CVarCreateInt("speed", 4, 0);
    EXPECT_EQ(speed->type, CVAR_TYPE_INT);
    EXPECT_EQ(CVarGetIntValue(speed), 4);
    EXPECT_EQ(CVarFind("SPEED"), speed);
}

TEST_F(CVarTest, TruncateForgetsTheLaterVariablesAndFreesTheirNames)
{
    CVarCreateInt("kept", 1, 0);
    int count = CVarCount();
    for (int i = 0; i < 3; i++)
        CVarSet(("later" + std::to_string(i)).c_str(), "x");
    CVarTruncate(count);
    EXPECT_EQ(CVarCount(), count);
    EXPECT_EQ(CVarFind("later0"), nullptr);
    EXPECT_EQ(CVarGetIntValue(CVarFind("kept")), 1);
    // The freed slots serve again, past the table's size many times over.
    for (int round = 0; round < 2 * CVAR_TABLE_SIZE; round++) {
        CVarSet("again", "2");
        CVarTruncate(count);
    }
    EXPECT_EQ(CVarFind("again"), nullptr);
}
