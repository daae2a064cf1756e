// Typed property access by name: integers by field size, exact names,
// procedures and their kinds, resource strings and their capacities,
// defaults, and named constants.
#include <zlib.h>

#include "res_fixture.h"

using namespace restest;

namespace {

TEST_F(ResTest, IntegersByFieldSize)
{
    Thing *t = NewThing("t");
    Res *r = &t->hdr;
    const struct {
        const char *name;
        int set, get;
    } cases[] = {
        {"Value", 0x12345, 0x12345}, {"Value", -7, -7},   {"Small", 0x12345, 0x2345}, {"Small", 0xFFFF, -1},
        {"Tiny", 0x1FF, -1},         {"Tiny", 0x80, -128}, {"Flag", 1, 1},            {"Mode", 3, 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ResPropSetInt(r, c.name, c.set, 0), 1) << c.name;
        int v = 0;
        EXPECT_EQ(ResPropGetInt(r, c.name, &v, 0), 1) << c.name;
        EXPECT_EQ(v, c.get) << c.name << " " << c.set;
    }
    EXPECT_EQ(t->small, -1);
    EXPECT_EQ(t->value, -7);

    EXPECT_EQ(ResPropSetStrID(r, "TextID", 12, 0), 1);
    EXPECT_EQ(ResPropSetResID(r, "Link", 34, 0), 1);
    int id = 0;
    ResID link = 0;
    EXPECT_TRUE(ResPropGetStrID(r, "TextID", &id, 0) && id == 12);
    EXPECT_TRUE(ResPropGetResID(r, "Link", &link, 0) && link == 34);
    EXPECT_TRUE(ResPropGetResID(r, "ID", &link, 0) && link == r->rID);
    // A pointer-sized field is never copied into an int.
    EXPECT_EQ(ResPropGetStrID(r, "Text", &id, 0), 0);
}

TEST_F(ResTest, NamesMatchExactlyAndProceduresDecide)
{
    Thing *t = NewThing("t");
    Res *r = &t->hdr;
    int v = 99;
    EXPECT_EQ(ResPropGetInt(r, "value", &v, 0), 0);
    EXPECT_NE(LogFile("debug.log").find("dbg: ResPropGetInt: t value no such property\n"), std::string::npos);
    EXPECT_EQ(ResPropSetInt(r, "value", 1, 0), 0);
    EXPECT_EQ(ResPropGetInt(nullptr, "Value", &v, 0), 0);
    EXPECT_EQ(ResPropSetInt(nullptr, "Value", 1, 0), 0);

    // Only a GetProc: read-only.
    t->count = 5;
    EXPECT_EQ(ResPropSetInt(r, "Count", 9, 0), 0);
    EXPECT_TRUE(ResPropGetInt(r, "Count", &v, 0) && v == 5);

    // A SetProc gets every set with its kind and may refuse scripts.
    journal.clear();
    EXPECT_EQ(ResPropSetInt(r, "Guarded", 1, 0), 1);
    EXPECT_EQ(ResPropCopyStr(r, "Guarded", "x", 0), 1);
    EXPECT_EQ(ResPropSetResStr(r, "Guarded", nullptr, 0), 1);
    EXPECT_EQ(ResPropSetStrID(r, "Guarded", 4, 0), 1);
    EXPECT_EQ(ResPropSetResID(r, "Guarded", 5, 0), 1);
    EXPECT_EQ(ResPropSetInt(r, "Guarded", 6, 1), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"set-kind-1", "set-kind-2", "set-kind-3", "set-kind-4",
                                                 "set-kind-5", "set-kind-1"}));
    EXPECT_EQ(t->guarded, 5);
}

TEST_F(ResTest, PropertyNameChecksumIsAdler32)
{
    // Short names, bytes with the high bit set, and names long enough for
    // the sums to be reduced on the way.
    std::vector<std::string> names = {"", "a", "Width", "\xff\xfe\x80", std::string(5552, '\xff'),
                                      std::string(12000, 'z') + "tail"};
    for (const std::string &name : names)
        EXPECT_EQ(ResPropHash(name.c_str()),
                  (uint32_t)adler32(adler32(0L, Z_NULL, 0), (const Bytef *)name.data(), (uInt)name.size()))
            << name.size();
}

TEST_F(ResTest, OneNameBufferNamingPropertiesInTurn)
{
    // Descriptors found before are remembered by the address of the name:
    // the text at that address decides all the same.
    Thing *t = NewThing("t");
    t->value = 1;
    t->count = 2;
    char name[16];
    const struct {
        const char *text;
        int found, value;
    } cases[] = {{"Value", 1, 1}, {"Count", 1, 2}, {"count", 0, 0}, {"Value", 1, 1}, {"Valu", 0, 0}, {"Count", 1, 2}};
    for (const auto &c : cases) {
        strcpy(name, c.text);
        int v = 0;
        EXPECT_EQ(ResPropGetInt(&t->hdr, name, &v, 0), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(ResPropFind(&t->hdr, name) != nullptr, c.found == 1) << c.text;
    }
}

TEST_F(ResTest, CopyStrAttachesOnceAndNeverGrows)
{
    Thing *a = NewThing();
    EXPECT_EQ(ResPropCopyStr(&a->hdr, "Text", "ten chars!", 0), 1);
    EXPECT_EQ(ResStrSize(a->text), 256);
    EXPECT_STREQ(a->text, "ten chars!");
    char *buffer = a->text;
    std::string long300(300, 'x');
    EXPECT_EQ(ResPropCopyStr(&a->hdr, "Text", long300.c_str(), 0), 1);
    EXPECT_EQ(a->text, buffer);
    EXPECT_EQ(std::string(a->text), std::string(255, 'x'));

    Thing *b = NewThing();
    ResPropCopyStr(&b->hdr, "Text", long300.c_str(), 0);
    EXPECT_EQ(ResStrSize(b->text), 301);
    EXPECT_EQ(std::string(b->text), long300);

    // The buffer asked for never passes the largest ResStr.
    Thing *c = NewThing();
    std::string huge(70000, 'y');
    EXPECT_EQ(ResPropCopyStr(&c->hdr, "Text", huge.c_str(), 0), 1);
    EXPECT_EQ(ResStrSize(c->text), 65535);
    EXPECT_EQ(strlen(c->text), 65534u);

    EXPECT_EXIT(ResPropSetResStr(&a->hdr, "Text", ResStrAlloc(8), 0), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("(resstr pointer is already set to "), std::string::npos);
}

TEST_F(ResTest, DefaultsAtInitialisation)
{
    Thing *t = NewThing("t");
    EXPECT_EQ(t->value, 7);
    EXPECT_EQ(t->color, 1);
    EXPECT_EQ(t->textID, -1);
    EXPECT_EQ(t->link, -1);
    EXPECT_EQ(t->text, nullptr);
    EXPECT_EQ(t->hdr.rScriptID, -1);
    EXPECT_EQ(t->hdr.rID, 0);   // "ID" takes no default
    // Its InitProc found no companion file and completed the load.
    EXPECT_EQ(t->hdr.rFlags, (uint32_t)(RES_CREATED | RES_LOADED));
}

TEST_F(ResTest, ConstantsByNameAndValue)
{
    EXPECT_EQ(ResPropFindConstByName(thingModes, "height"), 3);
    EXPECT_EQ(ResPropFindConstByName(thingModes, "!WIDTH"), -1);
    EXPECT_EQ(ResPropFindConstByName(thingModes, "WIDE"), -1);
    EXPECT_EQ(ResPropFindConstByName(nullptr, "WIDTH"), -1);
    EXPECT_EQ(ResPropFindConstByValue(thingModes, 0), 0);   // NONE before NO
    EXPECT_EQ(ResPropFindConstByValue(thingModes, 3), 4);
    EXPECT_EQ(ResPropFindConstByValue(thingModes, 9), -1);
}

}  // namespace
