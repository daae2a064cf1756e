// The resource commands run in-process on the test type, whose properties
// cover every kind `stat` shows and `respropset` sets.
#include <algorithm>
#include <cstdio>
#include <regex>

#include "../res/res_fixture.h"
#include "console/command.h"
#include "console/console.h"
#include "console/cvar.h"
#include "gui/gui.h"

using namespace restest;

namespace {

class ResCommandTest : public ResTest {
protected:
    // ResTest::SetUp runs first so the resource system exists before the console and command
    // layers start on top of it. TearDown undoes them in the reverse order.
    void SetUp() override
    {
        ResTest::SetUp();
        ConsoleInit(128, 400);
        CommandInit();
    }

    void TearDown() override
    {
        CommandUnInit();
        ResTest::TearDown();
    }

    // The console lines a command printed (after a marker line, as the ring
    // may be full), addresses masked.
    static std::vector<std::string> Run(const std::string &line)
    {
        // The search walks back from the newest line, so it stops at the latest copy of this
        // marker. Output from an earlier run of the same command is therefore never picked up. If
        // the marker has left the ring, at ends at -1 and every line held is returned.
        ConsolePrintf("<<< %s\n", line.c_str());
        CommandExecute(line.c_str());
        int at = ConsoleLineCount() - 1;
        while (at >= 0 && ConsoleGetLine(at) != "<<< " + line)
            at--;
        std::vector<std::string> lines;
        for (int i = at + 1; i < ConsoleLineCount(); i++)
            lines.push_back(std::regex_replace(ConsoleGetLine(i), std::regex("0x[0-9A-F]{8}"), "0xADDR"));
        return lines;
    }
};

TEST_F(ResCommandTest, StatShowsEveryKindOfProperty)
{
    Thing *t = NewThing("t");
    t->value = 5;
    t->small = -2;
    t->flag = 1;
    ResPropCopyStr(&t->hdr, "Text", "hello", 0);
    t->textID = StrTableAdd("caption");
    // No resource has ID 99 here: the fixture creates none beyond those made with NewThing. So the
    // RESID line below shows "<RELEASED>" for it.
    t->link = 99;
    const std::vector<std::string> expected = {
        "Stat'ing resource:",
        "ID:0 t (0xADDR) Type:1 - Thing",
        "INT       Value                = 5",
        "INT       Small                = -2",
        "INT       Tiny                 = 0",
        "STR       Text                 = 0xADDR: \"hello\" 5 bytes",
        "STRID     TextID               = ID: " + std::to_string(t->textID) + " \"caption\"",
        "RESID     Link                 = ID: 99 \"<RELEASED>\"",
        "BOOL      Flag                 = 1",
        "INT       Mode                 = 0",
        "INT       Color                = 1",
        "INT       Count                = 0",
        "INT       Guarded              = 0",
        "UNDEFINED Special              = (not displayable)",
        "RESID     ID                   = ID: 0 \"t\"",
        "RESID     ScriptID             = ID: -1 \"<RELEASED>\"",
    };
    EXPECT_EQ(Run("stat t"), expected);
    // stat finds the resource by name or by numeric ID; both print the same block.
    EXPECT_EQ(Run("stat 0"), expected);
    for (const char *missing : {"stat nosuch", "stat -1", "stat 00", "stat 7"}) {
        EXPECT_EQ(Run(missing), std::vector<std::string>{"Stat'ing resource:"}) << missing;
    }
    EXPECT_NE(LogFile("debug.log").find("dbg: Unable to locate 00 - resource not found\n"), std::string::npos);
}

TEST_F(ResCommandTest, ResPropSetByKind)
{
    Thing *t = NewThing("t");
    Thing *other = NewThing("other");
    // Each successful set prints nothing. The quotes keep "two words" as one value.
    EXPECT_TRUE(Run("respropset t Value 42").empty());
    EXPECT_TRUE(Run("respropset 0 Flag 1").empty());
    EXPECT_TRUE(Run("respropset t Text \"two words\"").empty());
    EXPECT_TRUE(Run("respropset t Link other").empty());
    EXPECT_EQ(t->value, 42);
    EXPECT_EQ(t->flag, 1);
    EXPECT_STREQ(t->text, "two words");
    EXPECT_EQ(t->link, other->hdr.rID);
    // A numeric RESID value is taken as an ID: 0 is t's own ID, so t now links to itself.
    EXPECT_TRUE(Run("respropset t Link 0").empty());
    EXPECT_EQ(t->link, t->hdr.rID);

    EXPECT_EQ(Run("respropset t Link nosuch"), std::vector<std::string>{"Can't locate resource: nosuch"});
    EXPECT_EQ(Run("respropset nosuch Value 1"), std::vector<std::string>{"Can't locate resource: nosuch"});
    // Property names are matched case-sensitively, so "value" misses "Value".
    EXPECT_EQ(Run("respropset t value 1"),
              std::vector<std::string>{"Resource t does not have a property called value"});
    // Setting a STRID property is refused with this message, while INT, BOOL, STR and RESID
    // properties can be set.
    EXPECT_EQ(Run("respropset t TextID 1"), std::vector<std::string>{"Sorry, I have no idea how to manipulate t.TextID"});
}

TEST_F(ResCommandTest, ListsOfResourcesMarksAndTypes)
{
    NewThing("a");
    ResMark("level");
    NewThing();
    NewThing("c");
    std::vector<std::string> lines = Run("reslist");
    // The 10 lines are: the name header, 2 named resources, a blank line, the ID header, 3
    // resources, the mark and a blank line. The unnamed resource is absent from the name list.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Resources by Name:");
    // The two named lines come in no fixed order, so they are sorted before comparing.
    std::vector<std::string> named(lines.begin() + 1, lines.begin() + 3);
    std::sort(named.begin(), named.end());
    char hashA[16], hashC[16];
    // The hash is read back through a find-only lookup. It is printed as eight lowercase digits to
    // match the listing.
    snprintf(hashA, sizeof(hashA), "%08x", ResAlloc("a", RES_LOAD_FIND_ONLY)->rNameHash);
    snprintf(hashC, sizeof(hashC), "%08x", ResAlloc("c", RES_LOAD_FIND_ONLY)->rNameHash);
    EXPECT_EQ(named, (std::vector<std::string>{std::string("    0 0xADDR [") + hashA + "]a (Type:1)",
                                               std::string("    2 0xADDR [") + hashC + "]c (Type:1)"}));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"", "Resources by ID:", "    0 0xADDR a (Type:1)",
                                        "<+---- MARK: level ----+>", "    1 0xADDR (null) (Type:1)",
                                        "    2 0xADDR c (Type:1)", ""}));

    EXPECT_EQ(Run("restypelist"), (std::vector<std::string>{
                                      "Resource Types by ID:",
                                      "  ID    0 - Res                  A---I--- derived from ID:-1 ()",
                                      "  ID    1 - Thing                A-DFIL-- derived from ID:0 (Res)",
                                      "",
                                  }));
}

TEST_F(ResCommandTest, SaveAndLoadAs)
{
    Thing *t = NewThing("t");
    t->value = 3;
    EXPECT_EQ(Run("ressaveas t t.p"), std::vector<std::string>{"Saving 't' as 't.p'"});
    // The saved file is read back with the log helper to check that the property was written as
    // text.
    EXPECT_NE(LogFile("t.p").find("  Value = 3;\n"), std::string::npos);
    EXPECT_EQ(Run("ressaveas nosuch x.p"), std::vector<std::string>{"Can't locate resource: nosuch"});
    // resloadas prints nothing on success. It creates a resource named "copy" from the file, which
    // the find-only lookup below then locates.
    EXPECT_TRUE(Run("resloadas thing copy t.p").empty());
    Thing *copy = (Thing *)ResAlloc("copy", RES_LOAD_FIND_ONLY);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->value, 3);
}

// Links put in a circle by hand (no set can make one): the listing shows
// each node once and ends where the links come back.
TEST_F(ResCommandTest, GuidirListsEachNodeOnceWhereLinksRunInACircle)
{
    CVarInit();
    // Each node is created from its type ID with no prop file.
    auto node = [](const char *name) { return (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, name, nullptr); };
    Gui *top = node("top"), *a = node("a"), *b = node("b");
    // guidir with no path starts from guiRootID.
    guiRootID = top->gRes.rID;
    top->gChildID = a->gRes.rID;
    a->gParentID = b->gParentID = top->gRes.rID;
    a->gNextID = b->gRes.rID;
    b->gPrevID = a->gRes.rID;
    b->gNextID = a->gRes.rID;    // a ring of siblings
    b->gChildID = top->gRes.rID; // the top below one of its children
    top->gNextID = top->gRes.rID; // the top-level list in a ring
    // "/s" walks down every level, marking children with "+-". Plain guidir lists only the top
    // level, which is just top because top's next link returns to itself. "guidir top" lists top's
    // children without the prefix and stops at b, whose next link returns to a.
    const std::vector<std::string> all = {"Gui_Dir: .", "   0   (   0,  0) [   0x   0] top",
                                          "   1   (   0,  0) [   0x   0]  +-a", "   2   (   0,  0) [   0x   0]  +-b"};
    EXPECT_EQ(Run("guidir /s"), all);
    EXPECT_EQ(Run("guidir"), std::vector<std::string>(all.begin(), all.begin() + 2));
    EXPECT_EQ(Run("guidir top"), (std::vector<std::string>{"Gui_Dir: top", "   1   (   0,  0) [   0x   0] a",
                                                            "   2   (   0,  0) [   0x   0] b"}));
    CVarUnInit();
}

}  // namespace
