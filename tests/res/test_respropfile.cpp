// Property files: every value form the reader takes, its errors with file and
// line, inline declarations, the writer's exact form, and round trips that
// read back what was written unchanged (also for a script-declared type).
#include "res_fixture.h"

using namespace restest;

namespace {

// Exit status that every fatal error in these cases ends with. An exit status keeps only its low
// eight bits, so 314 & 0xFF is what the child process is seen to return.
const ::testing::ExitedWithCode fatal(314 & 0xFF);

// Reads an integer property and counts a failed read as a failure. v starts at 12345, so a read
// that reports success without storing anything shows up as a wrong value instead of a plausible
// zero.
int IntOf(Res *r, const char *name)
{
    int v = 12345;
    EXPECT_EQ(ResPropGetInt(r, name, &v, 0), 1) << name;
    return v;
}

// Each block is loaded on its own and one property read back. Worked forms: "+3|4,8" joins with
// both '|' and ',' to give 3|4|8 = 15. "$1F" and "#1f" are both hex 31. "$FFFFFFFF" lands in an
// int as -1. "width,none" gives 1, so constant names match whatever their case. For Flag, "yes
// please" gives 1 and "x" gives 0, and an empty "Flag = ;" still lets the next property be read.
TEST_F(ResTest, ReaderIntegerBoolAndReferenceForms)
{
    const struct {
        const char *block;
        const char *prop;
        int value;
    } cases[] = {
        {"{ Value = 42; }", "Value", 42},
        {"{ Value = -12 ; }", "Value", -12},
        {"{ Value = +3|4,8; }", "Value", 15},
        {"{ Value = $1F; }", "Value", 31},
        {"{ Value = #1f; }", "Value", 31},
        {"{ Value = $FFFFFFFF; }", "Value", -1},
        {"{ Mode = WIDTH|HEIGHT; }", "Mode", 3},
        {"{ Mode = width,none; }", "Mode", 1},
        {"{ Mode = 2; }", "Mode", 2},
        {"{ Color = GREEN|BLUE; }", "Color", 6},
        {"{ Flag = true; }", "Flag", 1},
        {"{ Flag = yes please; }", "Flag", 1},
        {"{ Flag = 1; }", "Flag", 1},
        {"{ Flag = T; }", "Flag", 1},
        {"{ Flag = false; }", "Flag", 0},
        {"{ Flag = no; }", "Flag", 0},
        {"{ Flag = x; }", "Flag", 0},
        {"{ Flag = ; Value = 3; }", "Value", 3},
        {"{ Link = -1; }", "Link", -1},
        {"{ Link = - whatever; }", "Link", -1},
        {"{ Link = 17; }", "Link", 17},
        {"{ /* a /* nested */ comment */ Value // to the end\n = 4 /**/ ; }", "Value", 4},
        {"{\r\n  Value\r\n  =\r\n  5;\r\n}", "Value", 5},
        {"{\n\r  Value = 5;\n\r}", "Value", 5},
        {"{ Value = 6; } anything after the block", "Value", 6},
    };
    for (const auto &c : cases) {
        Thing *t = ThingFrom(c.block);
        EXPECT_EQ(IntOf(&t->hdr, c.prop), c.value) << c.block;
        // Reading a block completes the load, so RES_LOADED is set in every case.
        EXPECT_TRUE(t->hdr.rFlags & RES_LOADED) << c.block;
    }
    // The stray "x" before ';' neither spoils Special nor stops Value from being read after it.
    Thing *t = ThingFrom("{ Special = 12 x; Value = 2; }");
    EXPECT_EQ(t->special, 12);
    EXPECT_EQ(t->value, 2);
}

// Capacity rules: a plain quoted text gets 4096, "16:" gives exactly 16 (15 characters plus the
// terminator), and "0:" falls back to 4096. Inside quotes "" stands for one quote, comment markers
// are kept as text, and CR LF becomes a single '\n'.
TEST_F(ResTest, ReaderTextForms)
{
    // Two entries go in first so that Mangle(1) below resolves to the one added second, "from
    // table".
    StrTableAdd("zero");
    StrTableAdd("from table");
    const struct {
        const char *block;
        const char *text;
        int capacity;
    } cases[] = {
        {"{ Text = \"a//b /* c */\"; }", "a//b /* c */", 4096},
        {"{ Text = 16:\"fifteen chars..\"; }", "fifteen chars..", 16},
        {"{ Text = 20 : \"say \"\"hi\"\"\" ; }", "say \"hi\"", 20},
        {"{ Text = 0:\"zero size\"; }", "zero size", 4096},
        {"{ Text = Mangle(\"quoted\"); }", "quoted", 4096},
        {"{ Text = Mangle ( \"q\" ) ; }", "q", 4096},
        {"{ Text = Mangle(1); }", "from table", 4096},
        {"{ Text = \"two\nlines\"; }", "two\nlines", 4096},
        {"{ Text = \"cr\r\nlf\"; }", "cr\nlf", 4096},
    };
    for (const auto &c : cases) {
        Thing *t = ThingFrom(c.block);
        ASSERT_NE(t->text, nullptr) << c.block;
        EXPECT_STREQ(t->text, c.text) << c.block;
        EXPECT_EQ(ResStrSize(t->text), c.capacity) << c.block;
    }

    // A property that has its buffer keeps it: the size is ignored, the text cut.
    Put("block.p", "{ Text = 99:\"longer than ten\"; }");
    // The 10-byte buffer is attached before reading, so the "99:" size is ignored. The
    // 15-character text is cut to 9 characters plus the terminator.
    Thing *t = NewThing();
    ResPropSetResStr(&t->hdr, "Text", ResStrAlloc(10), 0);
    char *buffer = t->text;
    ReadInto(&t->hdr, "block.p");
    EXPECT_EQ(t->text, buffer);
    EXPECT_STREQ(t->text, "longer th");
}

TEST_F(ResTest, ReaderStringIdentifierForms)
{
    const struct {
        const char *block;
        const char *text;   // null: the value is the number below
        int id;
    } cases[] = {
        {"{ TextID = Mangle(\"hello\"); }", "hello", 0},
        {"{ TextID = \"plain\"; }", "plain", 0},
        {"{ TextID = \"a/* c */b\"; }", "ab", 0},
        {"{ TextID = \"q\"\"q\"; }", "q\"q", 0},
        {"{ TextID = 5; }", nullptr, 5},
        {"{ TextID = Mangle( 7 ) ; }", nullptr, 7},
        {"{ TextID = +3; }", nullptr, 3},
        {"{ TextID = -1; }", nullptr, -1},
    };
    for (const auto &c : cases) {
        // Counting the entries first shows that each quoted value adds exactly one table entry,
        // not one per read.
        int before = StrTableEntryCount();
        Thing *t = ThingFrom(c.block);
        if (c.text) {
            EXPECT_STREQ(StrTableGet(t->textID), c.text) << c.block;
            EXPECT_EQ(StrTableEntryCount(), before + 1) << c.block;   // every quoted value adds a text
        } else {
            EXPECT_EQ(t->textID, c.id) << c.block;
        }
    }
}

// ReadProc for the "Reader" type declared below. It skips every character up to the first '}', so
// an unknown word like "Nonsense" causes no error, then completes the load. The journal entry lets
// the caller count how many times it ran.
int ReaderTypeRead(Res *r, Res *owner, XFile *file)
{
    journal.push_back("reader-read");
    while (ResPropReadChar(file) != '}') {
    }
    ResCallLoaded(r, 0);
    return 1;
}

TEST_F(ResTest, ReaderReferencesAndInlineDeclarations)
{
    // A quoted name makes Link refer to that resource. The lookup afterwards finds it, and Link
    // holds its rID.
    Thing *t = ThingFrom("{ Link = \"other.th\"; }");
    Res *other = ResAlloc("other.th", RES_LOAD_FIND_ONLY);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(t->link, other->rID);

    // An inline declaration creates and reads "child" in place. Its flags must be exactly created,
    // props read, embedded and loaded; the outer Value is still read after the inner block.
    t = ThingFrom("{ Link = Thing(\"child\") { Value = 9; }; Value = 1; }");
    Thing *child = (Thing *)ResAlloc("child", RES_LOAD_FIND_ONLY);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(t->link, child->hdr.rID);
    EXPECT_EQ(child->value, 9);
    EXPECT_EQ(t->value, 1);
    EXPECT_EQ(child->hdr.rFlags, (uint32_t)(RES_CREATED | RES_PROPS_READ | RES_EMBEDDED | RES_LOADED));

    // A type name in lower case with no parentheses declares an unnamed resource, reachable only
    // through the stored ID. The ';' after its block may be left out.
    t = ThingFrom("{ Link = thing { Value = 8; } Value = 2; }");   // no ';' after the block
    Thing *anon = (Thing *)ResByID(t->link);
    ASSERT_NE(anon, nullptr);
    EXPECT_EQ(anon->hdr.rName, nullptr);
    EXPECT_EQ(anon->value, 8);
    EXPECT_EQ(t->value, 2);

    // The name in parentheses may also be given without quotes.
    t = ThingFrom("{ Link = Thing(bare){ } ; }");
    EXPECT_NE(ResAlloc("bare", RES_LOAD_FIND_ONLY), nullptr);

    // An existing resource is reused as it is...
    Thing *shared = NewThing("shared");
    // Counting named resources shows that reuse adds none. The inline Value = 4 is applied to the
    // resource that already exists.
    int count = ResNamedCount();
    t = ThingFrom("{ Link = Thing(\"shared\") { Value = 4; }; }");
    EXPECT_EQ(t->link, shared->hdr.rID);
    EXPECT_EQ(shared->value, 4);
    EXPECT_EQ(ResNamedCount(), count);

    // ... and read as what it is, whatever type the declaration names.
    int reader = ResTypeCreate("Reader", RESTYPE_VIRTUAL, nullptr, ResBaseAlloc, nullptr, ResBaseInit, nullptr,
                               nullptr, nullptr, -1);
    ResTypeSetReadProc(reader, ReaderTypeRead);
    Res *gizmo = ResCreateWithPropFileByTypeID(reader, 0, "gizmo", nullptr);
    t = ThingFrom("{ Link = Thing(\"gizmo\") { Value = 99; Nonsense; }; Value = 3; }");
    EXPECT_EQ(t->link, gizmo->rID);
    EXPECT_EQ(JournalCount("reader-read"), 1);
    EXPECT_EQ(t->value, 3);

    // Children of a list are named after their parent.
    Put("kid.p", " Thing(\"kid\") { Value = 1; };");
    // Called directly with a parent name, the reader registers the child as "menu/kid" rather than
    // "kid".
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "kid.p", XFILE_FLAG_READ), XFILE_STATUS_OK);
    ResPropReadResID(&t->hdr, "Link", file, 0, "menu");
    XFileClose(&file);
    EXPECT_NE(ResAlloc("menu/kid", RES_LOAD_FIND_ONLY), nullptr);
}

// Every syntax error is fatal, with one line naming the reader, file and line.
TEST_F(ResTest, ReaderErrors)
{
    // Oversized inputs for the length checks. The 200-character type name appears in the message
    // cut to 127 characters followed by "...".
    const std::string ident64(64, 'N'), digits64(64, '1'), text1023(1023, 'a'), type200(200, 'T');
    const struct {
        std::string block;
        std::string message;
    } cases[] = {
        {"Value = 1;", "ResPropRead: block.p:1 - Propertes must begin with a '{'"},
        {"{ Value = 1;", "ResPropReadChar: block.p - Unexpected end of file"},
        {"{ Value = 1; /* never closed }", "ResPropReadChar: block.p - Unexpected end of file"},
        {"{\n Value = 1;\n Nope = 2;\n}", "ResPropRead: block.p:3 - Property 'Nope' doesn't exist"},
        {"{ Count = 1; }", "ResPropRead: block.p:1 - Property 'Count' isn't streamable"},
        {"{ Value 1; }", "ResPropRead: block.p:1 - Property 'Value' not followed by an '='"},
        {"{ " + ident64 + " = 1; }", "ResPropRead: block.p:1 - Property name to large"},
        {"{ Value = 1 }", "ResPropReadIntWithConsts: block.p:1 - property 'Value' must end in ';'"},
        {"{ Mode = WIDTH ; }", "ResPropReadIntWithConsts: block.p:1 - property 'Mode' must end in ';'"},
        {"{ Mode = WIDE; }", "ResPropReadIntWithConsts - block.p:1 unknown constant 'WIDE'"},
        {"{ Color = 2; }", "ResPropReadInt: block.p:1 - direct integer input not allowed for property Color"},
        {"{ Value = RED; }", "ResPropReadIntWithConst: block.p:1 - Integer conversion error"},
        {"{ Value = -; }", "ResPropReadIntWithConst: block.p:1 - Integer conversion error"},
        {"{ Value = " + digits64 + "; }", "ResPropReadIntWithConst: block.p:1 - Integer to big"},
        {"{ Text = 16:\"sixteen chars!!!\"; }", "ResPropReadStr: block.p:1 = property Text string too large (size 16)"},
        {"{ Text = 4 \"x\"; }",
         "ResPropReadStr: block.p:1 = property Text string size must be followed by ':' ie <SIZE> : \"text\""},
        {"{ Text = x; }", "ResPropReadStr: block.p:1 = property Text string must be enclosed in \"'s"},
        {"{ Text = Mangle(0); }", "ResPropReadStr: block.p:1 = property Text string must be enclosed in \"'s"},
        {"{ Text = Mingle(\"x\"); }", "ResPropReadStr: block.p:1 error reading Mangle for property Text."},
        {"{ Text = \"x\" }", "ResPropReadStr: block.p:1 = property Text missing ;"},
        {"{ TextID = Mangel(\"x\"); }", "ResPropReadStrID: block.p:1 - Mangle misspelled?"},
        {"{ TextID = Mangle \"x\"; }", "ResPropReadStrID: block.p:1 - Missing '(' after Mangle."},
        {"{ TextID = Mangle(\"x\"; }", "ResPropReadStrID: block.p:1 - forgot ')' after Mangle call?"},
        {"{ TextID = \"x\" }", "ResPropReadStrID: block.p:1 - forgot ';'?"},
        {"{ TextID = x; }", "ResPropReadStrID: block.p:1 - Invalid Integer"},
        {"{ TextID = \"" + text1023 + "\"; }", "ResPropReadStrID: block.p:1 - string to big"},
        {"{ TextID = " + digits64 + "; }", "ResPropReadStrID: block.p:1 - Integer to big"},
        {"{ Link = \"other.th\" }",
         "ResPropRead: block.p:1 - property declaration for 'owner.Link' = 'other.th' not terminated by a ';'"},
        {"{ Link = T{ }; }", "ResPropRead: block.p:1 - For 'owner.Link', No ResType Name T"},
        {"{ Link = Nope{ }; }", "ResPropRead: block.p:1 - For 'owner.Link', No ResType by the name of 'Nope'"},
        {"{ Link = Thing x; }",
         "ResPropRead: block.p:1 - For 'owner.Link', 'ResType Thing', ResName '', ResTypeName not followed by '(' or "
         "'{'"},
        {"{ Link = " + type200 + "{ }; }",
         "ResPropRead: block.p:1 - For 'owner.Link', ResType name '" + std::string(127, 'T') + "...' too long"},
    };
    // Removing error.log before each case leaves only that case's output. The death test runs
    // ThingFrom in a child process, and the log it writes stays on disk for the parent to compare.
    // The exact match shows each error is a single "err: " line naming the reader, the file and,
    // mostly, the line.
    for (const auto &c : cases) {
        std::filesystem::remove("error.log");
        EXPECT_EXIT(ThingFrom(c.block, "owner"), fatal, "") << c.block;
        EXPECT_EQ(ErrorLog(), "err: " + c.message + "\n") << c.block;
    }
}

// The writer emits Thing's properties, then the Res ones, each group under its own header. Text
// carries its capacity prefix 256, with quotes doubled and the newline written raw. TextID is
// written as Mangle("caption") and Link by name. Flag comes out as true, Mode 3 as the single
// constant BOTH, and Color 4 as BLUE.
TEST_F(ResTest, WriterFormatAndRoundTrip)
{
    Thing *t = NewThing("w");
    t->value = 5;
    t->small = -2;
    t->tiny = 3;
    ResPropCopyStr(&t->hdr, "Text", "say \"hi\"\nnext line", 0);
    t->textID = StrTableAdd("caption");
    t->link = ResAlloc("other.th", 0)->rID;
    t->flag = 1;
    t->mode = 3;
    t->color = 4;
    t->special = 12;
    const std::string expected = "{\n"
                                 "  /* --- Thing Props --- */\n"
                                 "  Value = 5;\n"
                                 "  Small = -2;\n"
                                 "  Tiny = 3;\n"
                                 "  Text = 256:\"say \"\"hi\"\"\nnext line\";\n"
                                 "  TextID = Mangle(\"caption\");\n"
                                 "  Link = \"other.th\";\n"
                                 "  Flag = true;\n"
                                 "  Mode = BOTH;\n"
                                 "  Color = BLUE;\n"
                                 "  Special = 12;\n"
                                 "  /* --- Res Props --- */\n"
                                 "  ScriptID = -1;\n"
                                 "}\n";
    std::string text = Saved(&t->hdr);
    EXPECT_EQ(text, expected);

    // Reading the written text restores every value, including the 256 capacity given by the
    // prefix.
    Thing *back = ThingFrom(text);
    EXPECT_EQ(back->value, 5);
    EXPECT_EQ(back->small, -2);
    EXPECT_EQ(back->tiny, 3);
    EXPECT_STREQ(back->text, "say \"hi\"\nnext line");
    EXPECT_EQ(ResStrSize(back->text), 256);
    EXPECT_STREQ(StrTableGet(back->textID), "caption");
    EXPECT_EQ(back->link, t->link);
    EXPECT_EQ(back->flag, 1);
    EXPECT_EQ(back->mode, 3);
    EXPECT_EQ(back->color, 4);
    EXPECT_EQ(back->special, 12);
    // Saved again, nothing changes (texts do not gather indentation).
    EXPECT_EQ(Saved(&back->hdr, "again.p"), expected);
}

// Text has no buffer, so it is left out entirely and reads back as null. The caption holds "//",
// and TextID is written as its plain number instead of quoted, which reads back to the same index.
TEST_F(ResTest, WriterWritesOnlyWhatReadsBack)
{
    Thing *t = NewThing("m");   // Text without a buffer
    t->textID = StrTableAdd("see http://example.org");
    // Unnamed and not embedded, so it can only be written inline as "Thing { ... }". Reading that
    // back makes a new embedded copy, not the original.
    Thing *anon = NewThing();   // unnamed and not embedded
    anon->value = 11;
    t->link = anon->hdr.rID;
    std::string text = Saved(&t->hdr);
    EXPECT_EQ(text.find("Text ="), std::string::npos);
    EXPECT_NE(text.find("  TextID = " + std::to_string(t->textID) + ";\n"), std::string::npos);
    EXPECT_NE(text.find("  Link = Thing {\n    /* --- Thing Props --- */\n    Value = 11;\n"), std::string::npos);

    Thing *back = ThingFrom(text);
    EXPECT_EQ(back->text, nullptr);
    EXPECT_EQ(back->textID, t->textID);
    Thing *copy = (Thing *)ResByID(back->link);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, anon);
    EXPECT_EQ(copy->value, 11);
    EXPECT_TRUE(copy->hdr.rFlags & RES_EMBEDDED);
}

// a is named and b is unnamed, both embedded and linked to each other. Writing a inlines b, and
// b's link back is written by a's name, so the cycle stops after one level.
TEST_F(ResTest, WriterGuardsEmbeddingCycles)
{
    Thing *a = NewThing("a");
    Thing *b = NewThing();
    a->hdr.rFlags |= RES_EMBEDDED;
    b->hdr.rFlags |= RES_EMBEDDED;
    a->link = b->hdr.rID;
    b->link = a->hdr.rID;
    std::string text = Saved(&a->hdr);
    EXPECT_NE(text.find("  Link = Thing {\n"), std::string::npos);
    EXPECT_NE(text.find("    Link = \"a\";\n"), std::string::npos);
    // Loading the written file as "copy" builds a new inline b whose link resolves by name to the
    // original a.
    ASSERT_EQ(ResPropLoadFile("Thing", "copy", "saved.p"), 1);
    Thing *copy = (Thing *)ResAlloc("copy", RES_LOAD_FIND_ONLY);
    EXPECT_EQ(((Thing *)ResByID(copy->link))->link, a->hdr.rID);

    // Unnamed all round: the way back cannot be written.
    Thing *c = NewThing();
    Thing *d = NewThing();
    c->link = d->hdr.rID;
    d->link = c->hdr.rID;
    text = Saved(&c->hdr);
    EXPECT_NE(text.find("    Link = -1;\n"), std::string::npos);
    EXPECT_NE(LogFile("warning.log").find("refers back to an unnamed resource being written; written as -1\n"),
              std::string::npos);
}

// Special's WriteProc is made to fail. Nothing of that property may remain in the output, not even
// its name or any '#'. The following properties and the closing brace are still written, so the
// file reads back.
TEST_F(ResTest, FailedWriteProcLeavesNoPartialAssignment)
{
    Thing *t = NewThing("w");
    t->special = 12;
    specialWriteFails = 1;
    std::string text = Saved(&t->hdr);
    EXPECT_EQ(text.find("Special"), std::string::npos);
    EXPECT_EQ(text.find("#"), std::string::npos);
    EXPECT_NE(text.find("  Color = RED;\n  /* --- Res Props --- */\n  ScriptID = -1;\n}\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), "-1;\n}\n");
    EXPECT_NE(LogFile("warning.log").find(
                  "wrn: ResPropWriteProperty: resource w, property Special, failed to write to property file.\n"),
              std::string::npos);
    ThingFrom(text);   // reads back
}

// An explicit constant table lets a plain integer property take "BOTH", which reads as 3.
TEST_F(ResTest, IntegersWithExplicitConstants)
{
    Put("block.p", " BOTH;");
    Thing *t = NewThing("c");
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "block.p", XFILE_FLAG_READ), XFILE_STATUS_OK);
    ResPropReadIntWithConsts(&t->hdr, "Value", file, thingModes, 0);
    XFileClose(&file);
    EXPECT_EQ(t->value, 3);

    // 9 matches no constant in the table. The writer logs an error and falls back to the plain
    // number.
    t->value = 9;
    ASSERT_EQ(XFileOpen(&file, "out.p", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    ResPropWriteIntWithConsts(&t->hdr, "Value", file, thingModes, 0);
    XFileClose(&file);
    EXPECT_EQ(LogFile("out.p"), "9");
    EXPECT_NE(ErrorLog().find("ResPropWriteIntWithConsts: value doesn't match a constant. Resource c, property "
                              "Value\n"),
              std::string::npos);

    // A property that takes constants only cannot be written with another value.
    t->color = 3;
    EXPECT_EXIT(Saved(&t->hdr), fatal, "");
    EXPECT_NE(ErrorLog().find("ResPropWriteIntWithConsts: value dosn't match a constanst. Resource c, property "
                              "Color\n"),
              std::string::npos);
}

// The script-declared Gadget has lower-case properties of each value kind, plus the built-in Thing
// ones.
TEST_F(ResTest, ScriptDeclaredTypeRoundTripsEveryValueType)
{
    DeclareGadget();
    Put("gadget.p", "{\n"
                    "  power = 12;\n"
                    "  label = 40:\"a \"\"label\"\"\";\n"
                    "  caption = Mangle(\"Hello\");\n"
                    "  target = \"other.th\";\n"
                    "  armed = yes;\n"
                    "  Value = 3;\n"
                    "  Text = \"built-in part\";\n"
                    "}\n");
    ASSERT_EQ(ResPropLoadFile("Gadget", "g1", "gadget.p"), 1);
    Res *g1 = ResAlloc("g1", RES_LOAD_FIND_ONLY);
    ASSERT_NE(g1, nullptr);
    // Shared by the loaded resource and its round-tripped copy, so both are held to the same
    // values.
    auto check = [](Res *g) {
        int caption = -1;
        ResID target = -1;
        char *label = nullptr;
        EXPECT_EQ(IntOf(g, "power"), 12);
        EXPECT_EQ(IntOf(g, "armed"), 1);
        EXPECT_EQ(IntOf(g, "Value"), 3);
        EXPECT_TRUE(ResPropGetResStr(g, "label", &label, 0) && label && std::string(label) == "a \"label\"");
        // The built-in InitProc completed the load before the block was read:
        // the STR property had its buffer already, and the size is ignored.
        EXPECT_EQ(ResStrSize(label), 4096);
        EXPECT_TRUE(ResPropGetStrID(g, "caption", &caption, 0));
        EXPECT_STREQ(StrTableGet(caption), "Hello");
        EXPECT_TRUE(ResPropGetResID(g, "target", &target, 0));
        EXPECT_EQ(target, ResAlloc("other.th", RES_LOAD_FIND_ONLY)->rID);
        EXPECT_STREQ(((Thing *)g)->text, "built-in part");
    };
    check(g1);

    // The written file starts with Gadget's own group, then Thing's. Loading it as g2 and saving
    // again must give identical text.
    std::string first = Saved(g1, "g1.p");
    EXPECT_EQ(first.find("{\n  /* --- Gadget Props --- */\n  power = 12;\n"), 0u) << first;
    EXPECT_NE(first.find("  /* --- Thing Props --- */\n  Value = 3;\n"), std::string::npos);
    ASSERT_EQ(ResPropLoadFile("Gadget", "g2", "g1.p"), 1);
    Res *g2 = ResAlloc("g2", RES_LOAD_FIND_ONLY);
    ASSERT_NE(g2, nullptr);
    EXPECT_NE(g2, g1);
    check(g2);
    EXPECT_EQ(Saved(g2, "g2.p"), first);
}

TEST_F(ResTest, CreatingLoadingAndSavingWholeFiles)
{
    // The block is read from made.p itself; made.p.p is there to show no second file is consulted.
    Put("made.p", "{ Value = 8; }");
    Put("made.p.p", "{ Value = 1; }");   // never read: the block follows
    journal.clear();
    Thing *t = (Thing *)ResCreateWithPropFileByTypeID(ThingType(), 0, "made", "made.p");
    EXPECT_EQ(t->value, 8);
    EXPECT_EQ(t->hdr.rFlags, (uint32_t)(RES_CREATED | RES_PROPS_READ | RES_LOADED));
    EXPECT_EQ(t->hdr.rCreateTime, 0);
    // The order is init, then loaded, then the "@LOADED" entry, each recorded once.
    EXPECT_EQ(journal, (std::vector<std::string>{"init:0", "loaded:0", "@LOADED:0"}));
    // A property file that can't be opened is fatal, with the name in the message.
    EXPECT_EXIT(ResCreateWithPropFileByTypeID(ThingType(), 0, "x", "nope.p"), fatal, "");
    EXPECT_NE(ErrorLog().find("err: FnResCreateWithPropFile: Could not open propFile nope.p\n"), std::string::npos);

    // Loading a file into an existing resource keeps its other values and
    // does not complete its load again.
    Put("v.p", "{ Value = 2; }");
    t->small = 5;
    journal.clear();
    EXPECT_EQ(ResPropLoadFile("Thing", "made", "v.p"), 1);
    EXPECT_EQ(t->value, 2);
    EXPECT_EQ(t->small, 5);
    EXPECT_TRUE(journal.empty());
    // A missing file or an unknown type returns 0 and leaves no resource named "x".
    EXPECT_EQ(ResPropLoadFile("Thing", "x", "missing.p"), 0);
    EXPECT_EQ(ResPropLoadFile("NoType", "x", "v.p"), 0);
    EXPECT_EQ(ResAlloc("x", RES_LOAD_FIND_ONLY), nullptr);

    // A directory with the file's name can't be opened for writing, so the save returns 0.
    std::filesystem::create_directory("dir.p");
    EXPECT_EQ(ResPropSaveFile(&t->hdr, "dir.p", 0), 0);
}

}  // namespace
