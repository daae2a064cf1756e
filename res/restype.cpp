// The resource type table: types with inheritance, extensions, per-type
// property hash tables, the manager's calls of the type procedures, and the
// types the start-up script declares.
#include "res/restype.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <vector>

#include "console/cvar.h"
#include "core/darray.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/scratch.h"
#include "core/str.h"
#include "res/resprop.h"
#include "res/respropfile.h"

const char *(*resTypeScriptNameProc)();

static DArray resTypeDArray;    // "resType.rtDArray"
static DArray resTypeExtDArray; // "resTypeExt.rtDArray"
static bool resTypeReady;
static int resTypeBase = -1;   // "Res"
static int resTypeScript = -1; // "Script", once it exists

static ResPropDesc resBaseProps[] = {
    {.pdName = "ID",
     .pdOffset = offsetof(Res, rID),
     .pdSize = sizeof(ResID),
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT},
    {.pdName = "ScriptID",
     .pdOffset = offsetof(Res, rScriptID),
     .pdSize = sizeof(ResID),
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

// ---- the tables ----

void ResTypeInit()
{
    // ResTypeCreate calls this every time, so the arrays are set up once, by whichever comes
    // first; a second call does nothing.
    if (resTypeReady)
        return;
    DArrayInit(&resTypeDArray, (int)sizeof(ResType), "resType.rtDArray");
    DArrayInit(&resTypeExtDArray, (int)sizeof(ResTypeExt), "resTypeExt.rtDArray");
    resTypeReady = true;
}

static void ResTypeDefReset();

void ResTypeUnInit()
{
    // Drops a script type definition left open, so its scratch buffer is returned before the
    // tables go.
    ResTypeDefReset();
    for (int i = 0; i < ResTypeCount(); i++) {
        ResType *t = ResTypeGet(i);
        // Only lists built by ResTypeEnd record their byte count. Lists handed in by built-in
        // types stay with their owners.
        if (t->rtPropListBytes)
            MemFree(t->rtPropList, t->rtPropListBytes);
        if (t->rtUnInitProc)
            t->rtUnInitProc();
        HashTableFree(&t->rtPropHash);
    }
    DArrayFree(&resTypeDArray);
    DArrayFree(&resTypeExtDArray);
    // Done here as in ResTypeHashAdd: every descriptor it could still point to is going away.
    ResPropForgetFound();
    resTypeReady = false;
    // Cleared so that after a later ResTypeInit, ResBaseType creates "Res" again and "Script" is
    // searched for again.
    resTypeBase = -1;
    resTypeScript = -1;
    LogPrintf(LOG_BOOT, "ResTypeUnInit: UnInitializing Resource Type Manager\n");
}

int ResTypeCount()
{
    // Reports 0 before ResTypeInit, so ResTypeGet and every loop over the types stay off the
    // uninitialised array.
    return resTypeReady ? resTypeDArray.count : 0;
}

ResType *ResTypeGet(int type)
{
    // Gives null for -1 and any index past the end; the parent walks stop on the -1 of "Res".
    return type >= 0 && type < ResTypeCount() ? (ResType *)DArrayGet(&resTypeDArray, type) : nullptr;
}

int ResTypeExtCount()
{
    return resTypeReady ? resTypeExtDArray.count : 0;
}

ResTypeExt *ResTypeExtGet(int i)
{
    return i >= 0 && i < ResTypeExtCount() ? (ResTypeExt *)DArrayGet(&resTypeExtDArray, i) : nullptr;
}

// ---- property hash tables ----

// Enters a descriptor in the type's table. A property of the same name
// ignoring case is already there: the derived type's own one shadows it (own
// set: this descriptor replaces it), otherwise the present one stays. Another
// name with the same checksum is fatal.
static void ResTypeHashAdd(ResType *t, ResPropDesc *desc, bool own, const char *caller)
{
    // Any lookup remembered before the table changes could now be stale.
    ResPropForgetFound();
    HashTableEntry *entry;
    // The entry is kept so that a shadowing descriptor can replace the value in place.
    ResPropDesc *present = (ResPropDesc *)HashTableFind(&t->rtPropHash, desc->pdHash, &entry);
    if (!present) {
        HashTableAdd(&t->rtPropHash, desc->pdHash, (intptr_t)desc);
        return;
    }
    // Same name: ResTypeCreate enters the type's own list first with own false, so its entry stays
    // and the ancestors' are ignored. ResTypeEnd enters with own true, because the ancestors are
    // already in by then.
    if (StrICmp(present->pdName, desc->pdName) == 0) {
        if (own)
            entry->value = (intptr_t)desc;
        return;
    }
    // Two names with the same checksum cannot share the table, so the error is fatal.
    LogPrintf(LOG_ERROR, "%s: HASH_COLLISION %08X '%s' with '%s'", caller, desc->pdHash, desc->pdName,
              present->pdName);
    LogPrintf(LOG_ERROR, "This is a critical error, you must rename one of the two resources so that the\n");
    LogPrintf(LOG_ERROR,
              "two names no longer have the same CRC32. Any change will do, no matter how minor\n");
    LogPrintf(LOG_ERROR, "Note that in release mode this same error will crash the program or exhibit\n");
    ResFatal("utterly weird behavior (and then crash later in all likelyhood)\n");
}

static void ResTypeHashList(ResType *t, ResPropDesc *list, bool own, const char *caller)
{
    // Stops at type code 0 and accepts a null list. Entries with an empty name are never entered.
    for (ResPropDesc *d = list; d && d->pdType; d++)
        if (d->pdName[0])
            ResTypeHashAdd(t, d, own, caller);
}

static void ResTypeHashNames(ResPropDesc *list)
{
    // Every entry up to the terminator is hashed, named or not, before any hash table sees it.
    for (ResPropDesc *d = list; d && d->pdType; d++)
        d->pdHash = ResPropHash(d->pdName);
}

// ---- creation ----

int ResTypeCreate(const char *name, uint32_t flags, ResPropDesc *props, ResAllocProc allocProc,
                  ResFreeProc freeProc, ResInitProc initProc, ResLoadedProc loadedProc, ResDrawProc drawProc,
                  ResCopyProc copyProc, int parent)
{
    if (!name)
        name = "";
    // Every type but "Res" itself gets a parent. Calling ResBaseType here creates "Res" first if
    // needed, so it takes index 0.
    if (parent < 0 && StrICmp(name, "Res") != 0)
        parent = ResBaseType();
    ResTypeInit();
    int index = DArrayAdd(&resTypeDArray);
    ResType *t = ResTypeGet(index);
    // Zeroing leaves every unset procedure null, rtUserDataSize 0 and rtPropListBytes 0, so the
    // list is not freed as owned.
    memset(t, 0, sizeof(*t));
    StrPrintf(t->rtName, sizeof(t->rtName), "%s", name);
    t->rtFlags = flags;
    t->rtPropList = props;
    t->rtAllocProc = allocProc;
    t->rtFreeProc = freeProc;
    t->rtInitProc = initProc;
    t->rtLoadedProc = loadedProc;
    t->rtDrawProc = drawProc;
    t->rtCopyProc = copyProc;
    t->rtParentID = parent < 0 ? -1 : parent;
    char hashName[RESTYPE_NAME_SIZE + 16];
    StrPrintf(hashName, sizeof(hashName), "%s.propHash", t->rtName);
    // A type "Sprite" gets the table name "Sprite.propHash".
    HashTableCreate(&t->rtPropHash, RESTYPE_HASH_SIZE, hashName);

    ResTypeHashNames(props);
    // Walks from the new type up through its parents. For a child of "Res", the child's own names
    // go in first, then ID and ScriptID. A script type has no list yet, so only its ancestors'
    // names are entered here.
    for (int a = index; a >= 0; a = ResTypeGet(a)->rtParentID)
        ResTypeHashList(t, ResTypeGet(a)->rtPropList, false, "ResTypeCreate");
    LogPrintf(LOG_BOOT, "ResTypeCreate: Adding resource %s\n", t->rtName);
    return index;
}

void ResTypeSetReadProc(int type, ResReadProc proc)
{
    if (ResType *t = ResTypeGet(type))
        t->rtReadProc = proc;
}

void ResTypeSetWriteProc(int type, ResWriteProc proc)
{
    if (ResType *t = ResTypeGet(type))
        t->rtWriteProc = proc;
}

void ResTypeSetUnInitProc(int type, ResUnInitProc proc)
{
    if (ResType *t = ResTypeGet(type))
        t->rtUnInitProc = proc;
}

// Extensions can only name a type that exists, so they must be registered after ResTypeCreate.
int ResTypeExtRegister(const char *ext, int type)
{
    if (type < 0 || type >= ResTypeCount()) {
        ResFatal("ResTypeExtRegister: type id out of range\n");
    }
    int i = DArrayAdd(&resTypeExtDArray);
    ResTypeExt *e = ResTypeExtGet(i);
    memset(e, 0, sizeof(*e));
    StrPrintf(e->rteExt, sizeof(e->rteExt), "%s", ext ? ext : "");
    e->rteTypeID = type;
    LogPrintf(LOG_BOOT, "ResTypeExtRegister: Registering extension %s\n", e->rteExt);
    // Any failure was fatal above, so the result is always 1.
    return 1;
}

int ResTypeFindOrCreate(const char *name, uint32_t flags, ResPropDesc *props, ResAllocProc allocProc,
                        ResFreeProc freeProc, ResInitProc initProc, ResLoadedProc loadedProc, ResDrawProc drawProc,
                        int parent, const char *const *exts)
{
    // An existing type is returned as it is. The other arguments are ignored and the extensions
    // are not registered a second time.
    int type = ResTypeFindByName(name);
    if (type >= 0)
        return type;
    type = ResTypeCreate(name, flags, props, allocProc, freeProc, initProc, loadedProc, drawProc, nullptr, parent);
    for (; exts && *exts; exts++)
        ResTypeExtRegister(*exts, type);
    return type;
}

// ---- lookups ----

// The type registered for the text after the last '.' of the name, or -1.
static int ResTypeByExt(const char *name)
{
    // "a.tar.gz" looks up "gz". A name with no dot, or ending in a dot, gives -1.
    const char *dot = name ? strrchr(name, '.') : nullptr;
    if (!dot || !dot[1])
        return -1;
    // Compared ignoring case. The first registration of an extension wins over later duplicates.
    for (int i = 0; i < ResTypeExtCount(); i++)
        if (StrICmp(ResTypeExtGet(i)->rteExt, dot + 1) == 0)
            return ResTypeExtGet(i)->rteTypeID;
    return -1;
}

int ResTypeFindByName(const char *name)
{
    // Linear search ignoring case; a null name gives -1.
    for (int i = 0; name && i < ResTypeCount(); i++)
        if (StrICmp(ResTypeGet(i)->rtName, name) == 0)
            return i;
    return -1;
}

int ResTypeByFileName(const char *fileName)
{
    char copy[512];
    StrPrintf(copy, sizeof(copy), "%s", fileName ? fileName : "");
    // A trailing ".a" is removed first, so "foo.png.a" is looked up as "png".
    if (StrEndsWithI(copy, ".a"))
        copy[strlen(copy) - 2] = 0;
    return ResTypeByExt(copy);
}

Res *ResOfType(Res *r, int type)
{
    return r && type >= 0 && ResTypeIsA(r->rTypeID, type) ? r : nullptr;
}

int ResTypeIsA(int type, int base)
{
    int count = ResTypeCount();
    // An unknown type or base is never related to anything.
    if (type < 0 || type >= count || base < 0 || base >= count)
        return 0;
    // A type counts as itself. With type 3 whose parent is 0, IsA(3, 0) visits 3, then 0, and
    // returns 1.
    for (int t = type; t >= 0; t = ResTypeGet(t)->rtParentID)
        if (t == base)
            return 1;
    return 0;
}

// ---- allocation ----

static Res *ResTypeAllocWith(int type, const char *name, ResID id, int flags)
{
    ResType *t = ResTypeGet(type);
    // Script types never use their own allocation procedure, which is fatal. Their records are
    // built by ResTypeUserDefinedCreate instead.
    if (t->rtFlags & RESTYPE_USER)
        return ResTypeUserDefinedCreate(type, name, id, flags);
    return t->rtAllocProc ? t->rtAllocProc(name, id, flags) : nullptr;
}

Res *ResTypeAllocByExt(const char *name, ResID id, int *outType, int flags)
{
    int type = ResTypeByExt(name);
    // Receives -1 too when no extension matches, so callers can tell that from a failed
    // allocation.
    if (outType)
        *outType = type;
    return type < 0 ? nullptr : ResTypeAllocWith(type, name, id, flags);
}

Res *ResTypeAllocByTypeID(int type, ResID id, int flags)
{
    ResType *t = ResTypeGet(type);
    if (!t) {
        LogPrintf(LOG_ERROR, "ResTypeAllocByTypeID: type id %d out of range\n", type);
        return nullptr;
    }
    // Only types flagged RESTYPE_VIRTUAL may be created without a file. For any other type this is
    // fatal; there is no error return.
    if (!(t->rtFlags & RESTYPE_VIRTUAL)) {
        ResFatal("ResTypeAllocByTypeID: Type \"%s\" is not virtual.\n", t->rtName);
    }
    return ResTypeAllocWith(type, nullptr, id, flags);
}

// ---- the base type ----

Res *ResBaseAlloc(const char *name, ResID id, int flags)
{
    // Only the header is allocated; the name, id and flags are not used here.
    return ResRecordAlloc((int)sizeof(Res));
}

void ResBaseInit(Res *r, int flags)
{
    r->rScriptID = -1;
}

void ResCommonInit(Res *r, int flags)
{
    ResBaseInit(r, flags);
    // When a property block follows inline, the companion file is skipped, so the properties are
    // not read twice.
    if (!(flags & RES_LOAD_PROPS_FOLLOW))
        ResPropLoadCompanion(r, flags);
}

int ResBaseType()
{
    // Created lazily, with parent -1. This is the only type without a parent.
    if (resTypeBase < 0)
        resTypeBase = ResTypeCreate("Res", RESTYPE_VIRTUAL, resBaseProps, ResBaseAlloc, nullptr, ResBaseInit,
                                    nullptr, nullptr, nullptr, -1);
    return resTypeBase;
}

// ---- the manager's calls ----

void ResCallInit(Res *r, int flags)
{
    // Defaults go in before the type's own initialisation, which may override them.
    ResPropSetDefaults(r);
    ResType *t = ResTypeGet(r->rTypeID);
    if (t && t->rtInitProc)
        t->rtInitProc(r, flags);
}

// A Script resource serving others gets no events of its own.
static bool ResTypeIsForeignScript(const Res *r)
{
    // Cached only once found. Until a "Script" type exists, each call searches again.
    if (resTypeScript < 0)
        resTypeScript = ResTypeFindByName("Script");
    // A Script whose rScriptID equals its own ID is its own script and still gets events.
    return resTypeScript >= 0 && ResTypeIsA(r->rTypeID, resTypeScript) && r->rScriptID != r->rID;
}

int ResCallEvent(Res *r, const char *label, uint32_t bit)
{
    if (!resParseEventProc || ResTypeIsForeignScript(r))
        return 0;
    return resParseEventProc(r, label, bit);
}

// Resources whose load completion is running. RES_LOADED is set only once
// it has finished (scripts see the difference in "@LOADED"), so a handler
// that reaches the resource again meanwhile is kept out by this list.
static std::vector<ResID> resLoading;

void ResCallLoaded(Res *r, int flags)
{
    ResID id = r->rID;
    // Returns early when loading has already finished, or when it is running further up the stack
    // for the same ID.
    if ((r->rFlags & RES_LOADED) || std::find(resLoading.begin(), resLoading.end(), id) != resLoading.end())
        return;
    // Entered before any handler runs, so a nested call for the same ID returns at the check
    // above.
    resLoading.push_back(id);
    ResType *t = ResTypeGet(r->rTypeID);
    if (t && t->rtLoadedProc)
        t->rtLoadedProc(r, flags);
    // The loaded procedure and the event may run scripts that release it.
    if ((r = ResByID(id)))
        ResCallEvent(r, "@LOADED", 4);
    if ((r = ResByID(id)))
        r->rFlags |= RES_LOADED;
    // The ID is still present here: it was pushed above, and nested calls for the same ID returned
    // before pushing.
    resLoading.erase(std::find(resLoading.begin(), resLoading.end(), id));
}

void ResCallFree(Res *r)
{
    ResType *t = ResTypeGet(r->rTypeID);
    if (t && t->rtFreeProc)
        t->rtFreeProc(r);
}

void ResCallDraw(Res *r, int x, int y, int width, int height)
{
    ResType *t = ResTypeGet(r->rTypeID);
    if (t && t->rtDrawProc)
        t->rtDrawProc(r, x, y, width, height);
}

// ---- types declared by the start-up script ----

// The definition in progress.
static struct {
    int _rtID = -1;           // the type being defined, -1 when none
    ResPropDesc *_rtProps;    // working descriptors (a scratch buffer)
    int _rtPropCurrentEntry;  // properties added so far
    int _rtPropCurrentOffset; // offset of the last property (0 or negative)
    // A redefinition only compares against the existing properties; no scratch buffer is taken for
    // it.
    int redefining;           // the type existed: the definition is only checked
} resTypeDef;

// Room for the most properties a type may have, their terminator and the one
// that overflows.
static const int resTypeDefBytes = (RESTYPE_USER_PROP_MAX + 2) * (int)sizeof(ResPropDesc);

// Forgets a definition left open (the tables are going away).
static void ResTypeDefReset()
{
    // Freed with the same byte count ScratchAlloc was given in ResTypeStart.
    ScratchFree(resTypeDef._rtProps, resTypeDefBytes);
    resTypeDef._rtProps = nullptr;
    resTypeDef._rtID = -1;
    resTypeDef._rtPropCurrentEntry = 0;
    resTypeDef._rtPropCurrentOffset = 0;
    resTypeDef.redefining = 0;
}

[[noreturn]] static void ResTypeDefFatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Errors of a declaration: the running script's name first, then the message.
static void ResTypeDefFatal(const char *fmt, ...)
{
    // The "In %s:" line goes first, and only when the script system has supplied a name.
    const char *script = resTypeScriptNameProc ? resTypeScriptNameProc() : nullptr;
    if (script)
        LogPrintf(LOG_ERROR, "In %s:\n", script);
    va_list args;
    va_start(args, fmt);
    ResFatalV(fmt, args);
}

// The nearest ancestor that is not script-declared ("Res" at the latest).
static ResType *ResTypeBuiltinOf(int type)
{
    // Stops at the first ancestor without RESTYPE_USER. "Res" never has that flag.
    ResType *t = ResTypeGet(type);
    while (t && (t->rtFlags & RESTYPE_USER))
        t = ResTypeGet(t->rtParentID);
    return t;
}

static ResType *ResTypeUserCheck(Res *r)
{
    // Every forwarding procedure below checks this first, so a bad type ID stops at once.
    if (!ResTypeGet(r->rTypeID)) {
        ResFatal("ResTypeUserDefinedAlloc: r->rTypeID %d is not valid. This should never happen.\n",
                 r->rTypeID);
    }
    return ResTypeBuiltinOf(r->rTypeID);
}

[[noreturn]] static Res *ResTypeUserDefinedAlloc(const char *name, ResID id, int flags)
{
    // Unreachable through ResTypeAllocWith, which sends RESTYPE_USER types to
    // ResTypeUserDefinedCreate.
    ResFatal("ResTypeUserDefinedAlloc: This should never get called.\n");
}

static void ResTypeUserDefinedFree(Res *r)
{
    // Free, init and draw do nothing of their own; they forward to the nearest built-in ancestor's
    // procedure.
    ResType *t = ResTypeUserCheck(r);
    if (t && t->rtFreeProc)
        t->rtFreeProc(r);
}

static void ResTypeUserDefinedInit(Res *r, int flags)
{
    ResType *t = ResTypeUserCheck(r);
    if (t && t->rtInitProc)
        t->rtInitProc(r, flags);
}

// The field of a script-declared property: in front of the record.
static void *ResTypeUserField(Res *r, const ResPropDesc *d)
{
    // Script-declared offsets are negative. An offset of -4 addresses the 4 bytes just before the
    // record.
    return (char *)r + d->pdOffset;
}

static void ResTypeUserDefinedLoaded(Res *r, int flags)
{
    ResType *t = ResTypeUserCheck(r);
    if (ResTypeGet(r->rTypeID)->rtUserDataSize >= 1) {
        // Covers the type and each script-declared ancestor, because their fields all sit in front
        // of the same record.
        for (ResType *u = ResTypeGet(r->rTypeID); u && (u->rtFlags & RESTYPE_USER);
             u = ResTypeGet(u->rtParentID)) {
            for (ResPropDesc *d = u->rtPropList; d && d->pdType; d++) {
                char *str;
                if (d->pdType != RESPROP_TYPE_STR)
                    continue;
                // The pointer is copied in and out with memcpy rather than read through a cast
                // field.
                memcpy(&str, ResTypeUserField(r, d), sizeof(str));
                if (!str) {
                    // A STR field still null gets a 4096-byte buffer from the resource; a string
                    // already set is kept.
                    str = ResStrAllocFor(r, 4096);
                    memcpy(ResTypeUserField(r, d), &str, sizeof(str));
                }
            }
        }
    }
    // The built-in loaded procedure runs after every string field has its buffer.
    if (t && t->rtLoadedProc)
        t->rtLoadedProc(r, flags);
}

static void ResTypeUserDefinedDraw(Res *r, int x, int y, int width, int height)
{
    ResType *t = ResTypeUserCheck(r);
    if (t && t->rtDrawProc)
        t->rtDrawProc(r, x, y, width, height);
}

static void ResTypeUserDefinedCopy(Res *r, const char *newName) {}

Res *ResTypeUserDefinedCreate(int type, const char *name, ResID id, int flags)
{
    ResType *t = ResTypeGet(type);
    // Already rounded up to RES_RECORD_ALIGN by ResTypeEnd.
    int size = t->rtUserDataSize;
    char *block = nullptr;
    if (size > 0) {
        // The data comes first; the built-in allocation is expected to place the record right
        // behind it, as checked below.
        block = (char *)ResDataAlloc((unsigned)size, RES_RECORD_ALIGN);
        memset(block, 0, (size_t)size);
        for (ResType *u = t; u && (u->rtFlags & RESTYPE_USER); u = ResTypeGet(u->rtParentID)) {
            for (ResPropDesc *d = u->rtPropList; d && d->pdType; d++) {
                if (d->pdType == RESPROP_TYPE_STRID || d->pdType == RESPROP_TYPE_RESID) {
                    int32_t none = -1;
                    // block + size is where the record should start. An offset of -8 writes -1 at
                    // block + size - 8; all other fields stay zero.
                    memcpy(block + size + d->pdOffset, &none, sizeof(none));
                }
            }
        }
    }
    ResType *builtin = ResTypeBuiltinOf(type);
    // Types with no built-in allocation procedure get a bare header.
    Res *r = builtin && builtin->rtAllocProc ? builtin->rtAllocProc(name, id, flags)
                                             : ResRecordAlloc((int)sizeof(Res));
    // Any other placement would make every negative offset point outside the data, so it is fatal.
    if (r && block && (char *)r != block + size) {
        ResFatal("ResTypeUserDefinedCreate: the record of '%s' is not behind its data\n", t->rtName);
    }
    return r;
}

void ResTypeStart(const char *parentName, const char *typeName)
{
    if (!parentName)
        parentName = "";
    if (!typeName)
        typeName = "";
    // Types may only be declared while sysBootPhase is set.
    if (!sysBootPhase)
        ResTypeDefFatal("FnResTypeStart: Type creation only allowed in autoexec.qz!\n");
    int parent = -1;
    // An empty parent name leaves -1, and ResTypeCreate then picks "Res".
    if (parentName[0] && (parent = ResTypeFindByName(parentName)) < 0)
        ResTypeDefFatal("FnResTypeStart: No parent type of name '%s' exists.\n", parentName);
    // A definition still open is fatal. The three checks after it guard the reset state that
    // ResTypeDefReset leaves.
    if (resTypeDef._rtID != -1) {
        if (ResType *open = ResTypeGet(resTypeDef._rtID))
            ResTypeDefFatal("FnResTypeStart: previous resource type '%s' was not ended.\n", open->rtName);
        ResTypeDefFatal("FnResTypeStart: _rtID>0 but not a valid type, this should never happen.\n");
    }
    if (resTypeDef._rtProps)
        ResTypeDefFatal("FnResTypeStart: _rtID==-1 but _rtProps != NULL, this should never happen.\n");
    if (resTypeDef._rtPropCurrentEntry)
        ResTypeDefFatal(
            "FnResTypeStart: _rtID==-1 but _rtPropCurrentEntry != 0, this should never happen.\n");
    if (resTypeDef._rtPropCurrentOffset)
        ResTypeDefFatal(
            "FnResTypeStart: _rtID==-1 but _rtPropCurrentOffset != 0, this should never happen.\n");

    // New fields start below the parent's data. With a 16-byte parent the offset begins at -16, so
    // a first INT lands at -20.
    if (parent >= 0)
        resTypeDef._rtPropCurrentOffset = -ResTypeGet(parent)->rtUserDataSize;
    int type = ResTypeFindByName(typeName);
    // An existing name is not created again; its properties are only checked against the
    // declaration.
    if (type >= 0) {
        resTypeDef._rtID = type;
        resTypeDef.redefining = 1;
        return;
    }
    // Created with no list. ResTypeEnd adds the list, and the hash gets the ancestors' names now.
    resTypeDef._rtID =
        ResTypeCreate(typeName, RESTYPE_VIRTUAL | RESTYPE_USER, nullptr, ResTypeUserDefinedAlloc,
                      ResTypeUserDefinedFree, ResTypeUserDefinedInit, ResTypeUserDefinedLoaded,
                      ResTypeUserDefinedDraw, ResTypeUserDefinedCopy, parent);
    resTypeDef._rtProps = (ResPropDesc *)ScratchAlloc(resTypeDefBytes);
}

// A script-declared STR holds a pointer: it takes pointer-sized, aligned room.
static int ResTypeUserSlot(int type, int offset)
{
    // Any type other than STR takes 4 bytes: -16 becomes -20.
    if (type != RESPROP_TYPE_STR)
        return offset - 4;
    offset -= (int)sizeof(char *);
    // Steps down by a pointer, then rounds further down to a pointer multiple. With 8-byte
    // pointers, -20 becomes -28, then -32.
    return -((-offset + (int)sizeof(char *) - 1) / (int)sizeof(char *) * (int)sizeof(char *));
}

void ResTypeAddProp(const char *propName, int propType, uint32_t propFlags)
{
    if (!propName)
        propName = "";
    ResType *t = ResTypeGet(resTypeDef._rtID);
    if (!t)
        ResTypeDefFatal("FnResTypeAddProp: Trying to add prop %s and no resource type is open - call "
                        "ResTypeStart() first\n",
                        propName);
    // Counted before the check, so the type can hold RESTYPE_USER_PROP_MAX entries and the next
    // one is fatal. Redefinitions are counted the same way.
    if (++resTypeDef._rtPropCurrentEntry >= RESTYPE_USER_PROP_MAX + 1)
        ResTypeDefFatal(
            "FnResTypeAddProp: maximum properties (%d) exceeded in type '%s'. _rtPropCurrentEntry = "
            "%d.\n",
            RESTYPE_USER_PROP_MAX + 1, t->rtName, resTypeDef._rtPropCurrentEntry);
    // The name must fit RESPROP_NAME_SIZE including its terminator.
    if (strlen(propName) >= RESPROP_NAME_SIZE)
        ResTypeDefFatal("FnResTypeAddProp: property name exceeded maximum length in type '%s'.\n", t->rtName);
    char name[RESPROP_NAME_SIZE];
    StrPrintf(name, sizeof(name), "%s", propName);
    // Names are lowercased unless the console variable exists and is 0.
    int lower = sys.cvForcePropNameLower ? CVarGetIntValue(sys.cvForcePropNameLower) : 1;
    if (lower)
        StrToLower(name);

    if (resTypeDef.redefining) {
        // Only the name and the type code are compared; the flags and the order are not.
        ResPropDesc *present = ResPropFindInType(resTypeDef._rtID, name);
        if (present && present->pdType == propType)
            return;
        ResTypeDefFatal(
            "FnResTypeAddProp: property name '%s' does not match existing definition for res type "
            "'%s'.\n",
            propName, t->rtName);
    }
    if (propType != RESPROP_TYPE_INT && propType != RESPROP_TYPE_STR && propType != RESPROP_TYPE_STRID &&
        propType != RESPROP_TYPE_RESID && propType != RESPROP_TYPE_BOOL)
        ResTypeDefFatal("FnResTypeAddProp: Invalid property type '%d' in type '%s'.\n", propType, t->rtName);
    // The descriptor for entry n goes to slot n - 1; the offsets grow more negative in declaration
    // order.
    ResPropDesc *d = &resTypeDef._rtProps[resTypeDef._rtPropCurrentEntry - 1];
    memset(d, 0, sizeof(*d));
    memcpy(d->pdName, name, sizeof(name));
    d->pdType = propType;
    d->pdSize = propType == RESPROP_TYPE_STR ? (int)sizeof(char *) : 4;
    d->pdDefault = propType == RESPROP_TYPE_STRID || propType == RESPROP_TYPE_RESID ? -1 : 0;
    d->pdFlags = propFlags;
    resTypeDef._rtPropCurrentOffset = ResTypeUserSlot(propType, resTypeDef._rtPropCurrentOffset);
    d->pdOffset = resTypeDef._rtPropCurrentOffset;
}

void ResTypeAddExt(const char *ext)
{
    // Ignored when no type is open. During a redefinition the extension is registered again, and
    // the earlier entry keeps winning.
    if (resTypeDef._rtID >= 0)
        ResTypeExtRegister(ext, resTypeDef._rtID);
}

void ResTypeEnd()
{
    ResType *t = ResTypeGet(resTypeDef._rtID);
    if (!t)
        ResTypeDefFatal("FnResTypeEnd: no type started!\n");
    if (!resTypeDef.redefining) {
        int count = resTypeDef._rtPropCurrentEntry;
        // The terminator goes in the slot after the last entry. The buffer has room for it even at
        // the maximum count.
        memset(&resTypeDef._rtProps[count], 0, sizeof(ResPropDesc));
        int bytes = (count + 1) * (int)sizeof(ResPropDesc);
        // The copy belongs to the type, and its byte count lets ResTypeUnInit free it.
        ResPropDesc *list = (ResPropDesc *)MemAlloc((size_t)bytes);
        memcpy(list, resTypeDef._rtProps, (size_t)bytes);
        t->rtPropList = list;
        t->rtPropListBytes = bytes;
        int align = RES_RECORD_ALIGN;
        // Rounded up to a multiple of RES_RECORD_ALIGN: with an alignment of 16, an offset of -28
        // gives 32 bytes.
        t->rtUserDataSize = (-resTypeDef._rtPropCurrentOffset + align - 1) / align * align;
        ResTypeHashNames(list);
        // With own set, these names replace any inherited ones of the same name already entered at
        // ResTypeStart.
        ResTypeHashList(t, list, true, "FnResTypeEnd");
    }
    // Also runs after a redefinition, so the next ResTypeStart finds the cleared state it checks
    // for.
    ResTypeDefReset();
}
