// The "ChildID" list of property files: children declared inline, their
// names, their events, writing them back and reading the result again, and
// the fatal errors of the list syntax.
#include <gtest/gtest.h>

#include "gui_fixture.h"

using Events = std::vector<std::string>;
static const ::testing::ExitedWithCode fatal(314 & 0xFF);

static Gui *LoadGui(const char *name, const char *fileName)
{
    return (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, name, fileName);
}

// Names and values of the tree read from layer.p, as one text.
static std::string Describe(Gui *node)
{
    std::string text = std::string(ResNameOf(&node->gRes)) + "(" + std::to_string(node->gX) + "," +
                       std::to_string(node->gY) + (node->gHidden ? ",hidden" : "") + ")";
    Gui *child = GuiByID(node->gChildID);
    if (!child)
        return text;
    text += "{";
    for (; child; child = GuiByID(child->gNextID)) {
        EXPECT_EQ(child->gParentID, node->gRes.rID) << ResNameOf(&child->gRes);
        text += Describe(child) + (child->gNextID >= 0 ? " " : "");
    }
    return text + "}";
}

TEST_F(GuiTest, InlineChildrenAreNamedAfterTheirParentAndWrittenBackShort)
{
    Put("layer.p", "{\n"
                   "  X = 3;\n"
                   "  ChildID = {\n"
                   "    Gui(\"ok\") { X = 5; ChildID = { Gui(\"inner\") { Y = 2; }; }; },\n"
                   "    /* unnamed */ Gui { Y = 7; Hidden = true; },\n"
                   "    Gui(second) {}\n"
                   "  };\n"
                   "}\n");
    ResMark("all");
    Gui *layer = LoadGui("layer", "layer.p");
    const std::string tree = "layer(3,0){layer/ok(5,0){layer/ok/inner(0,2)} (null)(0,7,hidden) layer/second(0,0)}";
    EXPECT_EQ(Describe(layer), tree);
    EXPECT_EQ(Take(), (Events{"layer/ok/inner @create", "layer/ok @create", "(null) @hide", "(null) @create",
                              "layer/second @create"}));

    std::string saved = Saved(&layer->gRes, "saved.p");
    for (const char *part : {"  ChildID = {\n    Gui(\"ok\") {\n", "      ChildID = {\n        Gui(\"inner\") {\n",
                             "    },\n    Gui {\n", "      Hidden = true;\n", "    },\n    Gui(\"second\") {\n",
                             "      ChildID = {};\n", "    }\n  };\n"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\nin:\n" << saved;
    EXPECT_EQ(saved.find("layer/"), std::string::npos) << saved;

    // Read back, the same tree; written again, the same text.
    ResRelease("all");
    ASSERT_EQ(Named("layer/ok"), nullptr);
    Take();
    layer = LoadGui("layer", "saved.p");
    EXPECT_EQ(Describe(layer), tree);
    EXPECT_EQ(Saved(&layer->gRes, "again.p"), saved);
}

TEST_F(GuiTest, TheParentsNameIsLeftOutOnlyBeforeASlash)
{
    Gui *menu = Node("menu");
    for (const char *name : {"menubar", "MENU/ok", "other/x", "menu/sub/deep"})
        Node(name, menu);
    GuiAppendChild(menu, Make(nullptr));

    std::string saved = Saved(&menu->gRes);
    for (const char *part : {"Gui(\"menubar\") {", "Gui(\"ok\") {", "Gui(\"other/x\") {", "Gui(\"sub/deep\") {",
                             ",\n    Gui {\n"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\nin:\n" << saved;
}

TEST_F(GuiTest, EmptyChildListsStayEmpty)
{
    Put("empty.p", "{ ChildID = {}; }");
    EXPECT_EQ(LoadGui("e1", "empty.p")->gChildID, -1);
    Put("spaced.p", "{ ChildID = { /* none */ } ; X = 4; }");
    Gui *spaced = LoadGui("e2", "spaced.p");
    EXPECT_EQ(spaced->gChildID, -1);
    EXPECT_EQ(spaced->gX, 4);
    EXPECT_EQ(Take(), Events{});
}

// Blocks read into a new node "owner", each of which ends the program with
// its message.
struct FatalBlock {
    const char *block;
    const char *message;
};

class GuiChildListTest : public GuiTest {
protected:
    static void ExpectFatal(const std::vector<FatalBlock> &cases)
    {
        for (const FatalBlock &c : cases) {
            std::filesystem::remove("error.log");
            Put("block.p", c.block);
            EXPECT_EXIT(LoadGui("owner", "block.p"), fatal, "") << c.block;
            // The message, after a line naming the file where it does not.
            std::string expected = std::string("err: ") + c.message + "\n";
            if (expected.find("block.p") == std::string::npos)
                expected = "err: block.p:1: the error below comes from this file\n" + expected;
            EXPECT_EQ(ErrorLog(), expected) << c.block;
        }
    }
};

TEST_F(GuiChildListTest, ChildListSyntaxErrorsAreFatal)
{
    ExpectFatal({
        {"{ ChildID = Gui {}; }", "GuiLoadChildProp: block.p:1 - ChildID property must start with a '{'"},
        {"{ ChildID = { Gui {} Gui {} }; }", "GuiLoadChildProp: block.p:1 - ChildID property must end with a '}'"},
        {"{ ChildID = { Gui {}, Gui {} } }", "GuiLoadChildProp: block.p:1 - property must end with a ';'"},
        {"{ ChildID = { -1; }; }", "GuiReadChildProp: childID failed to load, should never happen!"},
        {"{ ChildID = { Gui {}, -1; }; }", "GuiReadChildProp: nextID failed to load, should never happen!"},
    });
}

// A list that names a node already in the tree (the node itself, one of its
// ancestors, a sibling read before, a top-level node, another parent's child)
// would make the tree run in a circle: the reader stops the program instead.
TEST_F(GuiChildListTest, ChildListsNamingANodeAlreadyInTheTreeAreFatal)
{
    const char *first = "GuiReadChildProp: nextID invalid, gui tree is screwed up!";
    const char *later = "GuiReadChildProp: nextID invalid, gui tree has lost its marbles";
    Node("top");
    Node("other/x", Node("other"));
    ExpectFatal({
        {"{ ChildID = { \"owner\"; }; }", first},
        {"{ ChildID = { Gui(\"a\") { ChildID = { \"owner\"; }; }; }; }", first},
        {"{ ChildID = { Gui(\"a\") { ChildID = { Gui(\"b\") { ChildID = { \"owner\"; }; }; }; }; }; }", first},
        {"{ ChildID = { \"top\"; }; }", first},
        {"{ ChildID = { Gui(\"a\") {}, \"owner\"; }; }", later},
        {"{ ChildID = { Gui(\"a\") {}, \"owner/a\"; }; }", later},
        {"{ ChildID = { Gui(\"a\") {}, Gui(\"b\") {}, \"owner/a\"; }; }", later},
        {"{ ChildID = { Gui {}, \"other/x\"; }; }", later},
        {"{ ChildID = { Gui(\"a\") { ChildID = { Gui {}, \"owner\"; }; }; }; }", later},
    });
}

// Links set in a circle by hand (as nothing in the engine sets them): the
// writer writes each node once, ends the list where it comes back, and the
// file reads back as a tree.
TEST_F(GuiTest, TheWriterEndsAListThatComesBackToANodeWritten)
{
    Gui *p = Node("p");
    Gui *a = Node("p/a", p), *b = Node("p/b", p);
    Gui *c = Node("p/b/c", b);
    b->gNextID = a->gRes.rID;   // a, b, a, b, ...
    c->gChildID = p->gRes.rID;  // p below its own grandchild
    std::string saved = Saved(&p->gRes);
    for (const char *part : {"Gui(\"a\")", "Gui(\"b\")", "Gui(\"c\")", "Gui(\"p\")"}) {
        size_t at = saved.find(part);
        EXPECT_EQ(saved.find(part, at == std::string::npos ? 0 : at + 1), std::string::npos) << part << "\n" << saved;
    }
    EXPECT_EQ(saved.find("Gui(\"p\")"), std::string::npos) << saved;
    EXPECT_EQ(LogFile("warning.log"),
              "wrn: GuiWriteChildProp: the child list of 'p/b/c' comes back to 'p'; written up to there\n"
              "wrn: GuiWriteChildProp: the child list of 'p' comes back to 'p/a'; written up to there\n");

    Gui *back = LoadGui("q", "saved.p");
    EXPECT_EQ(Describe(back), "q(0,0){q/a(0,0) q/b(0,0){q/b/c(0,0)}}");
}
