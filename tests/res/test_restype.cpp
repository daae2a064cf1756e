// Resource types: the base type, inheritance and shadowing, the property hash
// tables and their collision test, extensions, and the types the start-up
// script declares (built here the way the script functions will build them).
#include <zlib.h>

#include <set>

#include "res_fixture.h"

using namespace restest;

namespace {

// The tests expect the fatal-error exit, and only the low byte of an exit code reaches the parent
// process, so the status compared is 314 & 0xFF = 58.
const ::testing::ExitedWithCode fatal(314 & 0xFF);

// The record starts with the Res header, so a Res pointer returned by the allocator can be cast to
// Shape; a and b give the two property tables separate fields.
struct Shape {
    Res hdr;
    int a, b;
};

// Both tables name OffsetX but point at different fields and carry different defaults (3 into a, 9
// into b), so a test can tell which descriptor a lookup or a default went through; the empty entry
// ends each table.
ResPropDesc shapeProps[] = {
    {.pdName = "OffsetX", .pdOffset = offsetof(Shape, a), .pdSize = 4, .pdType = RESPROP_TYPE_INT, .pdDefault = 3},
    {},
};
ResPropDesc squareProps[] = {
    {.pdName = "OffsetX", .pdOffset = offsetof(Shape, b), .pdSize = 4, .pdType = RESPROP_TYPE_INT, .pdDefault = 9},
    {},
};

// Ignores the name, id and flags and only reserves room for the whole Shape record.
Res *ShapeAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Shape));
}

// Virtual is the default so that tests can create records from the type id alone, with no file; a
// parent of -1 makes the type derive from the base type.
int MakeType(const char *name, ResPropDesc *props, int parent, uint32_t flags = RESTYPE_VIRTUAL)
{
    return ResTypeCreate(name, flags, props, ShapeAlloc, nullptr, ResBaseInit, nullptr, nullptr, nullptr, parent);
}

// Installed as resTypeScriptNameProc so that script declaration errors are prefixed with the
// script's name.
const char *ScriptName()
{
    return "autoexec.qz";
}

TEST_F(ResTest, ParentlessTypesDeriveFromResCreatedFirst)
{
    // Rebuilding the table drops the fixture's types, so ids restart and the base type is again
    // created first, as id 0.
    ResTypeUnInit();
    ResTypeInit();
    int loose = MakeType("Loose", nullptr, -1);
    EXPECT_EQ(loose, 1);
    EXPECT_STREQ(ResTypeGet(0)->rtName, "Res");
    EXPECT_EQ(ResTypeGet(0)->rtParentID, -1);
    EXPECT_EQ(ResTypeGet(loose)->rtParentID, 0);
    EXPECT_EQ(ResBaseType(), 0);
    EXPECT_EQ(ResTypeCount(), 2);
    // Type names are looked up without regard to case, and an unknown name gives -1.
    EXPECT_EQ(ResTypeFindByName("LOOSE"), loose);
    EXPECT_EQ(ResTypeFindByName("nope"), -1);
    // The base type's properties are found through every derived type.
    EXPECT_EQ(ResPropFindInType(loose, "ScriptID"), ResPropFindInType(0, "ScriptID"));
    EXPECT_NE(LogFile("boot.log").find("bt!: ResTypeCreate: Adding resource Loose\n"), std::string::npos);
}

TEST_F(ResTest, DerivedPropertyShadowsTheAncestors)
{
    // Shape is created with parent -1, so it derives from the base type; Square takes Shape as its
    // parent.
    int shape = MakeType("Shape", shapeProps, -1);
    int square = MakeType("Square", squareProps, shape);
    EXPECT_EQ(ResPropFindInType(square, "OffsetX"), &squareProps[0]);
    EXPECT_EQ(ResPropFindInType(shape, "OffsetX"), &shapeProps[0]);
    // Property names are matched exactly, so a lowercase spelling finds neither descriptor.
    EXPECT_EQ(ResPropFindInType(square, "offsetx"), nullptr);
    // ResTypeCreate writes each descriptor's hash into the caller's table: the Adler-32 of the
    // name, seeded with 1, over its 7 bytes.
    EXPECT_EQ(squareProps[0].pdHash, (uint32_t)adler32(1, (const Bytef *)"OffsetX", 7));

    // Defaults go by name through the record's own type: the ancestor's
    // default comes last, through the shadowing descriptor.
    Shape *s = (Shape *)ResCreateWithPropFileByTypeID(square, 0, nullptr, nullptr);
    // Square's own default puts 9 into b; Shape's default 3 is then applied by the name OffsetX,
    // which in Square resolves to the shadowing descriptor, so it also lands in b, overwriting the
    // 9; a is never written and stays 0.
    EXPECT_EQ(s->a, 0);
    EXPECT_EQ(s->b, 3);
}

TEST_F(ResTest, PropertyNamesWithEqualChecksumsAreFatal)
{
    // Static because the type keeps pointers into its descriptor table and writes hashes into it,
    // so the table must outlive this call.
    static ResPropDesc clash[] = {
        {.pdName = "ace", .pdOffset = offsetof(Shape, a), .pdSize = 4, .pdType = RESPROP_TYPE_INT},
        {.pdName = "baf", .pdOffset = offsetof(Shape, b), .pdSize = 4, .pdType = RESPROP_TYPE_INT},
        {},
    };
    // The lines are matched as they appear in the log, including the heading run straight into the
    // first line of the explanation.
    const std::string message = "err: ResTypeCreate: HASH_COLLISION 0251012A 'baf' with 'ace'"
                                "This is a critical error, you must rename one of the two resources so that the\n"
                                "err: two names no longer have the same CRC32. Any change will do, no matter how minor\n"
                                "err: Note that in release mode this same error will crash the program or exhibit\n"
                                "err: utterly weird behavior (and then crash later in all likelyhood)\n";
    // Adler-32 of "ace" gives A = 1+97+99+101 = 298 = 0x12A and B = 98+197+298 = 593 = 0x251;
    // "baf" gives A = 1+98+97+102 = 298 and B = 99+196+298 = 593, so both hash to 0x0251012A.
    EXPECT_EXIT(MakeType("Clash", clash, -1), fatal, "");
    EXPECT_NE(ErrorLog().find(message), std::string::npos) << ErrorLog();

    // Declared by a script, the same names meet the same test.
    EXPECT_EXIT(
        {
            ResTypeStart("", "ScriptClash");
            ResTypeAddProp("ace", RESPROP_TYPE_INT, 0);
            ResTypeAddProp("baf", RESPROP_TYPE_INT, 0);
            ResTypeEnd();
        },
        fatal, "");
    // The script path reports the clash from FnResTypeEnd, so the collision test runs when the
    // declaration is closed, not as each property is added.
    EXPECT_NE(ErrorLog().find("err: FnResTypeEnd: HASH_COLLISION 0251012A 'baf' with 'ace'This is"),
              std::string::npos);
}

TEST_F(ResTest, ExtensionsSelectTypes)
{
    // The type that the fixture's ThingType returns already owns the TH extension, so registering
    // TH again for Shape leaves the earlier mapping in place.
    int thing = ThingType();
    int shape = MakeType("Shape", shapeProps, -1);
    ResTypeExtRegister("TH", shape);   // registered twice: the first stays
    const struct {
        const char *name;
        int type;
    } cases[] = {
        {"a.th", thing}, {"A.TH", thing}, {"dir.x/a.b.th", thing}, {"pic.th.a", thing},
        {"a.th.b", -1},  {"noext", -1},   {"trailing.", -1},
    };
    // Extensions match in either case; a name with no dot, or whose last dot ends it, gives -1.
    for (const auto &c : cases)
        EXPECT_EQ(ResTypeByFileName(c.name), c.type) << c.name;
    // ResAlloc chooses the record's type from the file name's extension.
    EXPECT_EQ(ResAlloc("UPPER.TH", 0)->rTypeID, thing);
    EXPECT_NE(LogFile("boot.log").find("bt!: ResTypeExtRegister: Registering extension TH\n"), std::string::npos);

    // ResTypeCount() is one past the last valid id, the smallest id that is out of range.
    EXPECT_EXIT(ResTypeExtRegister("x", ResTypeCount()), fatal, "");
    EXPECT_NE(ErrorLog().find("err: ResTypeExtRegister: type id out of range\n"), std::string::npos);
}

TEST_F(ResTest, IsAFollowsTheParentChain)
{
    int shape = MakeType("Shape", shapeProps, -1);
    int square = MakeType("Square", squareProps, shape);
    const struct {
        int type, base, expected;
    } cases[] = {
        {square, shape, 1}, {square, 0, 1},     {shape, square, 0},          {square, square, 1},
        {-1, 0, 0},         {square, -1, 0},    {ResTypeCount(), 0, 0},      {shape, ThingType(), 0},
    };
    // A type is-a itself and every type is-a the base type 0; a negative or out-of-range id on
    // either side, a parent tested against its child, and unrelated types all give 0.
    for (const auto &c : cases)
        EXPECT_EQ(ResTypeIsA(c.type, c.base), c.expected) << c.type << " " << c.base;
}

TEST_F(ResTest, OnlyVirtualTypesAreMadeWithoutAFile)
{
    // Flags 0 make Solid non-virtual: it can be made from a file name with a registered extension,
    // but not from its type id alone.
    int solid = MakeType("Solid", shapeProps, -1, 0);
    ResTypeExtRegister("sol", solid);
    EXPECT_NE(ResAlloc("rock.sol", 0), nullptr);
    EXPECT_EXIT(ResCreateWithPropFileByTypeID(solid, 0, nullptr, nullptr), fatal, "");
    EXPECT_NE(ErrorLog().find("err: ResTypeAllocByTypeID: Type \"Solid\" is not virtual.\n"), std::string::npos);
    // An id past the table fails earlier, with a different message that quotes the number.
    EXPECT_EXIT(ResCreateWithPropFileByTypeID(99, 0, nullptr, nullptr), fatal, "");
    EXPECT_NE(ErrorLog().find("err: ResCreateWithPropFileByTypeID: Unable to create resource type \"99\"\n"),
              std::string::npos);
}

TEST_F(ResTest, ScriptTypeKeepsItsDataInFrontOfTheBuiltinRecord)
{
    // DeclareGadget builds Gadget as the start-up script's type functions would.
    DeclareGadget();
    int gadget = ResTypeFindByName("Gadget");
    ASSERT_GE(gadget, 0);
    ResType *t = ResTypeGet(gadget);
    EXPECT_EQ(t->rtFlags, (uint32_t)(RESTYPE_VIRTUAL | RESTYPE_USER));
    EXPECT_EQ(t->rtParentID, ThingType());
    // The script's data block is a whole number of record alignments, so the built-in record
    // placed after it stays aligned.
    EXPECT_EQ(t->rtUserDataSize % RES_RECORD_ALIGN, 0);
    EXPECT_EQ(ResTypeByFileName("x.gad"), gadget);

    // Names are stored in lower case and matched exactly.
    EXPECT_EQ(ResPropFindInType(gadget, "Power"), nullptr);
    for (const char *name : {"power", "label", "caption", "target", "armed"}) {
        ResPropDesc *d = ResPropFindInType(gadget, name);
        ASSERT_NE(d, nullptr) << name;
        // Script properties sit in front of the record, at negative offsets, all within the type's
        // data block.
        EXPECT_LT(d->pdOffset, 0) << name;
        EXPECT_GE(d->pdOffset, -t->rtUserDataSize) << name;
    }
    // label is a STR property whose slot holds a string pointer, so its offset must be
    // pointer-aligned.
    EXPECT_EQ(ResPropFindInType(gadget, "label")->pdOffset % (int)sizeof(char *), 0);

    char *before = ResMemoryCurrent();
    Res *r = ResCreateWithPropFileByTypeID(gadget, 0, "g", nullptr);
    // The record starts exactly rtUserDataSize bytes past the pool's current position, so the
    // script data occupies the bytes before it.
    EXPECT_EQ((char *)r - before, t->rtUserDataSize);
    // The starting values differ from the expected ones, so each check shows that the getter
    // actually wrote its output.
    int caption = 0, target = 0, power = 5;
    char *label = nullptr;
    EXPECT_TRUE(ResPropGetStrID(r, "caption", &caption, 0) && caption == -1);
    EXPECT_TRUE(ResPropGetResID(r, "target", &target, 0) && target == -1);
    EXPECT_TRUE(ResPropGetInt(r, "power", &power, 0) && power == 0);
    EXPECT_EQ(((Thing *)r)->value, 7);   // the built-in part has its defaults
    // Load completion (run by Thing's InitProc, which found no companion
    // file) gives every STR property its buffer.
    EXPECT_TRUE(ResPropGetResStr(r, "label", &label, 0));
    EXPECT_EQ(ResStrSize(label), 4096);
    ResCallDraw(r, 0, 0, -1, -1);
    // Only the resource created after the mark is freed by the release; r stays, and the journal
    // counts below show each callback ran once.
    ResMark("m");
    ResID gone = ResCreateWithPropFileByTypeID(gadget, 0, nullptr, nullptr)->rID;
    ResRelease("m");
    EXPECT_EQ(JournalCount("init:" + std::to_string(r->rID)), 1);
    EXPECT_EQ(JournalCount("loaded:" + std::to_string(r->rID)), 1);
    EXPECT_EQ(JournalCount("draw:" + std::to_string(r->rID)), 1);
    EXPECT_EQ(JournalCount("free:" + std::to_string(gone)), 1);
}

// "@LOADED" runs before the resource counts as loaded; the completion runs
// once even when its own event reaches it again, and a handler may release
// the resource it runs for.
TEST_F(ResTest, LoadCompletionIsMarkedAfterItsEventAndRunsOnce)
{
    // Static because the handler is a captureless lambda turned into a function pointer and cannot
    // capture locals; both are reset so each run starts clean.
    static std::vector<std::string> seen;
    static bool release;
    seen.clear();
    release = false;
    // Every event is journalled through Note; for "@LOADED" the handler records whether the loaded
    // flag was already set, then calls the completion itself and may release the mark.
    resParseEventProc = [](Res *r, const char *label, uint32_t bit) {
        Note(label, r);
        if (strcmp(label, "@LOADED") != 0)
            return 0;
        seen.push_back(std::string(label) + ((r->rFlags & RES_LOADED) ? " loaded" : " loading"));
        ResCallLoaded(r, 0);
        if (release)
            ResRelease("gone");
        return 0;
    };
    Thing *t = NewThing("t"); // no companion file: loaded at once
    // "@LOADED loading" shows the event ran before the resource was flagged as loaded.
    EXPECT_EQ(seen, std::vector<std::string>{"@LOADED loading"});
    EXPECT_TRUE(t->hdr.rFlags & RES_LOADED);
    // This second completion call, like the one from inside the handler, adds nothing: the loaded
    // and @LOADED journals each stay at one.
    ResCallLoaded(&t->hdr, 0);
    EXPECT_EQ(JournalCount("loaded:"), 1);
    EXPECT_EQ(JournalCount("@LOADED:"), 1);

    ResMark("gone");
    release = true;
    // ResNextID gives the id that "u" receives, so the test can check that id after the handler
    // has released it during creation.
    ResID id = ResNextID();
    NewThing("u");
    EXPECT_EQ(ResByID(id), nullptr);
    EXPECT_EQ(JournalCount("free:" + std::to_string(id)), 1);
}

TEST_F(ResTest, ScriptTypeDerivedFromAScriptType)
{
    DeclareGadget();
    ResTypeStart("Gadget", "SuperGadget");
    ResTypeAddProp("Extra", RESPROP_TYPE_INT, RESPROP_FLAG_STREAM);
    ResTypeEnd();
    int super = ResTypeFindByName("SuperGadget");
    // Extra lies further in front than all of Gadget's data, so each derived script type adds its
    // block ahead of its parent's.
    EXPECT_LT(ResPropFindInType(super, "extra")->pdOffset, -ResTypeGet(ResTypeFindByName("Gadget"))->rtUserDataSize);

    Res *r = ResCreateWithPropFileByTypeID(super, 0, nullptr, nullptr);
    // Lowercase names are the script properties of both levels; the capitalised ones belong to the
    // built-in part, whose names keep their case.
    const char *names[] = {"extra", "power", "armed", "Value", "Small"};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(ResPropSetInt(r, names[i], 100 + i, 0), 1) << names[i];
    int target = 0;
    // Writing the other properties leaves target at its default -1.
    EXPECT_TRUE(ResPropGetResID(r, "target", &target, 0) && target == -1);
    for (int i = 0; i < 5; i++) {
        int v = 0;
        EXPECT_TRUE(ResPropGetInt(r, names[i], &v, 0) && v == 100 + i) << names[i];
    }
    // Two levels of script types still reach the built-in InitProc only once.
    EXPECT_EQ(JournalCount("init:"), 1);   // the built-in InitProc, reached once
}

TEST_F(ResTest, ScriptTypeRedefinitionIsOnlyChecked)
{
    DeclareGadget();
    int count = ResTypeCount();
    int extensions = ResTypeExtCount();
    DeclareGadget();   // names written with capitals, compared in lower case
    EXPECT_EQ(ResTypeCount(), count);
    // A repeated declaration adds no type but registers its extension once more.
    EXPECT_EQ(ResTypeExtCount(), extensions + 1);
    EXPECT_EQ(ResTypeByFileName("a.gad"), ResTypeFindByName("Gadget"));

    // The hook is set only around the failing child, so the message begins with the script's name;
    // it is cleared again before any other test.
    resTypeScriptNameProc = ScriptName;
    EXPECT_EXIT(
        {
            ResTypeStart("Thing", "Gadget");
            ResTypeAddProp("Power", RESPROP_TYPE_STR, RESPROP_FLAG_STREAM);
        },
        fatal, "");
    resTypeScriptNameProc = nullptr;
    EXPECT_NE(ErrorLog().find("err: In autoexec.qz:\nerr: FnResTypeAddProp: property name 'Power' does not match "
                              "existing definition for res type 'Gadget'.\n"),
              std::string::npos)
        << ErrorLog();
}

TEST_F(ResTest, ScriptTypePropertyLimit)
{
    // Names whose checksums all differ.
    std::vector<std::string> names;
    std::set<uLong> sums;
    // Names step by 7919 and only names with a new Adler-32 are kept, so the collision test at
    // ResTypeEnd cannot fire; the loop stops at one name past the limit.
    for (int i = 0; names.size() < RESTYPE_USER_PROP_MAX + 1; i++) {
        std::string name = "prop_" + std::to_string(i * 7919);
        if (sums.insert(adler32(1, (const Bytef *)name.data(), (uInt)name.size())).second)
            names.push_back(name);
    }
    ResTypeStart("", "Big");
    for (int i = 0; i < RESTYPE_USER_PROP_MAX; i++)
        ResTypeAddProp(names[i].c_str(), RESPROP_TYPE_INT, 0);
    ResTypeEnd();
    EXPECT_NE(ResPropFindInType(ResTypeFindByName("Big"), names[RESTYPE_USER_PROP_MAX - 1].c_str()), nullptr);

    // Adding the one name past the limit is fatal during ResTypeAddProp itself, before ResTypeEnd
    // is reached.
    EXPECT_EXIT(
        {
            ResTypeStart("", "Bigger");
            for (const std::string &name : names)
                ResTypeAddProp(name.c_str(), RESPROP_TYPE_INT, 0);
        },
        fatal, "");
    EXPECT_NE(ErrorLog().find("err: FnResTypeAddProp: maximum properties (1169) exceeded in type 'Bigger'. "
                              "_rtPropCurrentEntry = 1169.\n"),
              std::string::npos);
}

// Each declaration error, alone in a fresh child.
TEST_F(ResTest, ScriptTypeDeclarationErrors)
{
    // Each case runs in its own child, after error.log is removed, so the log holds exactly that
    // case's message.
    const struct {
        void (*run)();
        const char *message;
    } cases[] = {
        {[] { ResTypeAddProp("p", 1, 0); },
         "FnResTypeAddProp: Trying to add prop p and no resource type is open - call ResTypeStart() first\n"},
        {[] { ResTypeEnd(); }, "FnResTypeEnd: no type started!\n"},
        {[] { ResTypeStart("Nope", "X"); }, "FnResTypeStart: No parent type of name 'Nope' exists.\n"},
        {[] {
             ResTypeStart("", "X");
             ResTypeStart("", "Y");
         },
         "FnResTypeStart: previous resource type 'X' was not ended.\n"},
        {[] {
             ResTypeStart("", "X");
             // The earlier cases add properties of type 1, which is accepted; 3 is rejected.
             ResTypeAddProp("p", 3, 0);
         },
         "FnResTypeAddProp: Invalid property type '3' in type 'X'.\n"},
        {[] {
             ResTypeStart("", "X");
             // A 64-character name is over the allowed length.
             ResTypeAddProp(std::string(64, 'n').c_str(), 1, 0);
         },
         "FnResTypeAddProp: property name exceeded maximum length in type 'X'.\n"},
        {[] {
             // The change lives only in the child process, so later tests still see the original
             // boot phase.
             sysBootPhase = 0;
             ResTypeStart("", "X");
         },
         "FnResTypeStart: Type creation only allowed in autoexec.qz!\n"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove("error.log");
        EXPECT_EXIT(c.run(), fatal, "");
        EXPECT_EQ(ErrorLog(), std::string("err: ") + c.message);
    }
}

}  // namespace
