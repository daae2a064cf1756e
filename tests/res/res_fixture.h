// Fixture for the resource modules: the file system fixture's fresh game
// directory with the type table, string tables and a small resource pool
// started in start-up order, and the test type "Thing" whose properties cover
// every value form (with a companion-file loader for names ending in ".th").
// Event deliveries and free calls are recorded in order.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../fs/fs_fixture.h"
#include "core/log.h"
#include "data/strtable.h"
#include "res/res.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "res_modules.h"

namespace restest {

struct Thing {
    Res hdr;
    int value;
    int16_t small;
    int8_t tiny;
    char *text;
    int textID;
    ResID link;
    int flag;
    int mode;
    int color;
    int count;
    int special;
    int guarded;
    int magic;      // set at allocation; a free of an overwritten record sees it changed
};

enum { THING_MAGIC = 0x7E57AB1E };

// What happened, in order: "free:<id>", "<label>:<id>", "special-read", ...
inline std::vector<std::string> journal;
inline int specialWriteFails;   // the "Special" WriteProc writes a partial value and fails

inline void Note(const std::string &what, const Res *r)
{
    journal.push_back(what + ":" + std::to_string(r->rID));
}

inline int JournalCount(const std::string &prefix)
{
    int n = 0;
    for (const std::string &line : journal)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

inline const ResPropConst thingModes[] = {
    {"NONE", 0}, {"NO", 0}, {"WIDTH", 1}, {"HEIGHT", 2}, {"BOTH", 3}, {nullptr, 0}};
inline const ResPropConst thingColors[] = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {nullptr, 0}};

inline int ThingReadSpecial(Res *r, const char *name, XFile *file, int flags)
{
    // "<n> n" : a count and a letter, up to ';'.
    char text[64];
    int n = 0;
    for (int c = ResPropReadChar(file); c != ';'; c = ResPropReadChar(file))
        if (n < 63)
            text[n++] = (char)c;
    text[n] = 0;
    ((Thing *)r)->special = atoi(text);
    journal.push_back("special-read");
    return 1;
}

inline int ThingWriteSpecial(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    XFilePrintf(file, "%d", ((Thing *)r)->special);
    if (specialWriteFails) {
        // More than the rest of the block: nothing of it may stay in the file.
        XFilePrintf(file, " and then\nsomething broke %s", std::string(300, '#').c_str());
        return 0;
    }
    return 1;
}

// Records every set with its kind; refuses changes made by scripts.
inline int ThingSetGuarded(Res *r, const char *name, void *value, int kind, int fromScript)
{
    journal.push_back("set-kind-" + std::to_string(kind));
    if (fromScript)
        return 0;
    if (kind == RESPROP_SET_INT || kind == RESPROP_SET_STRID || kind == RESPROP_SET_RESID)
        ((Thing *)r)->guarded = *(int *)value;
    return 1;
}

inline int ThingGetCount(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = ((Thing *)r)->count;
    return 1;
}

inline ResPropDesc thingProps[] = {
    {.pdName = "Value", .pdOffset = offsetof(Thing, value), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdDefault = 7, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Small", .pdOffset = offsetof(Thing, small), .pdSize = 2, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Tiny", .pdOffset = offsetof(Thing, tiny), .pdSize = 1, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Text", .pdOffset = offsetof(Thing, text), .pdSize = sizeof(char *), .pdType = RESPROP_TYPE_STR,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "TextID", .pdOffset = offsetof(Thing, textID), .pdSize = 4, .pdType = RESPROP_TYPE_STRID,
     .pdDefault = -1, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Link", .pdOffset = offsetof(Thing, link), .pdSize = 4, .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1, .pdFlags = RESPROP_FLAG_STREAM | RESPROP_FLAG_ALLOW_EMBED},
    {.pdName = "Flag", .pdOffset = offsetof(Thing, flag), .pdSize = 4, .pdType = RESPROP_TYPE_BOOL,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Mode", .pdOffset = offsetof(Thing, mode), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdConsts = thingModes, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Color", .pdOffset = offsetof(Thing, color), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdConsts = thingColors, .pdDefault = 1, .pdFlags = RESPROP_FLAG_STREAM | RESPROP_FLAG_CONSTANTS_ONLY},
    {.pdName = "Count", .pdGetProc = ThingGetCount, .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_DERIVED},
    {.pdName = "Guarded", .pdOffset = offsetof(Thing, guarded), .pdSize = 4, .pdSetProc = ThingSetGuarded,
     .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_NO_DEFAULT},
    {.pdName = "Special", .pdReadProc = ThingReadSpecial, .pdWriteProc = ThingWriteSpecial,
     .pdType = RESPROP_TYPE_SPECIAL, .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

inline Res *ThingAlloc(const char *name, ResID id, int flags)
{
    Thing *t = (Thing *)ResRecordAlloc((int)sizeof(Thing));
    t->magic = THING_MAGIC;
    return &t->hdr;
}

inline void ThingInit(Res *r, int flags)
{
    ResBaseInit(r, flags);
    Note("init", r);
    if (!(flags & RES_LOAD_PROPS_FOLLOW))
        ResPropLoadCompanion(r, flags);
}

inline void ThingLoaded(Res *r, int flags)
{
    Note("loaded", r);
}

inline void ThingFree(Res *r)
{
    Note(((Thing *)r)->magic == THING_MAGIC ? "free" : "free-overwritten", r);
}

inline void ThingDraw(Res *r, int x, int y, int width, int height)
{
    Note("draw", r);
}

inline int ThingType()
{
    int type = ResTypeFindByName("Thing");
    if (type < 0) {
        type = ResTypeCreate("Thing", RESTYPE_VIRTUAL, thingProps, ThingAlloc, ThingFree, ThingInit, ThingLoaded,
                             ThingDraw, nullptr, -1);
        ResTypeExtRegister("th", type);
    }
    return type;
}

// What the start-up script of a game might declare: a type with properties
// of every value type, derived from a built-in type.
inline void DeclareGadget()
{
    ResTypeStart("Thing", "Gadget");
    ResTypeAddProp("Power", RESPROP_TYPE_INT, RESPROP_FLAG_STREAM);
    ResTypeAddProp("Label", RESPROP_TYPE_STR, RESPROP_FLAG_STREAM);
    ResTypeAddProp("Caption", RESPROP_TYPE_STRID, RESPROP_FLAG_STREAM);
    ResTypeAddProp("Target", RESPROP_TYPE_RESID, RESPROP_FLAG_STREAM);
    ResTypeAddProp("Armed", RESPROP_TYPE_BOOL, RESPROP_FLAG_STREAM);
    ResTypeAddExt("gad");
    ResTypeEnd();
}

inline int RecordEvent(Res *r, const char *label, uint32_t bit)
{
    Note(label, r);
    return 0;
}

// A resource of type Thing made without a file.
inline Thing *NewThing(const char *name = nullptr)
{
    return (Thing *)ResCreateWithPropFileByTypeID(ThingType(), 0, name, nullptr);
}

}  // namespace restest

class ResTest : public FsTest {
protected:
    void SetUp() override
    {
        FsTest::SetUp();
        for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++)
            channels_[i] = LogChannelEnabled(i);
        for (const char *channel : {"debug", "warning", "res_load"})
            LogChannelSwitch(channel, 1);
        ResModulesStart(1);
        restest::journal.clear();
        restest::specialWriteFails = 0;
        resParseEventProc = restest::RecordEvent;
        restest::ThingType();
    }

    void TearDown() override
    {
        resParseEventProc = nullptr;
        ResModulesStop();
        for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++)
            LogChannelSwitch(LogChannelName(i), channels_[i]);
        FsTest::TearDown();
    }

    // Reads one property block from a file into a resource.
    static void ReadInto(Res *r, const std::string &fileName)
    {
        XFile *file = nullptr;
        ASSERT_EQ(XFileOpen(&file, fileName.c_str(), XFILE_FLAG_READ), XFILE_STATUS_OK) << fileName;
        ResPropRead(r, file, 0);
        XFileClose(&file);
    }

    // A Thing read from the given block text.
    static restest::Thing *ThingFrom(const std::string &block, const char *name = nullptr)
    {
        Put("block.p", block);
        restest::Thing *t = restest::NewThing(name);
        ReadInto(&t->hdr, "block.p");
        return t;
    }

    static std::string Saved(Res *r, const char *fileName = "saved.p")
    {
        EXPECT_EQ(ResPropSaveFile(r, fileName, 0), 1);
        return LogFile(fileName);
    }

private:
    int channels_[LOG_CHANNEL_TABLE_SIZE] = {};
};
