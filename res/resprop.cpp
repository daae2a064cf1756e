// Typed property access by name: descriptor lookup through the type's hash
// table, the get and set operations with their procedures, resource strings
// as values, defaults at initialisation, and named constants.
#include "res/resprop.h"

#include <cstring>

#include "core/log.h"
#include "core/str.h"
#include "res/restype.h"
#include "script/sysvar.h"

uint32_t ResPropHash(const char *name)
{
    // Adler-32 in place: names are short, and most of a library call would
    // be its setting up. The sums are reduced before they could overflow.
    const uint32_t base = 65521, block = 5552;
    uint32_t a = 1, b = 0;
    const unsigned char *p = (const unsigned char *)name;
    while (*p) {
        for (uint32_t n = 0; n < block && *p; n++, p++) {
            a += *p;
            b += a;
        }
        a %= base;
        b %= base;
    }
    return b << 16 | a;
}

// Descriptors found before, by the address of the name and the type: names
// are mostly constants (of the code or of scripts), the same text at the same
// address call after call. An entry is trusted only while its descriptor
// carries that very text and no type's table has changed since, so it gives
// what the table gives, without the checksum and the table walk.
struct ResPropFound {
    const char *name;
    int type;
    ResPropDesc *desc;
};

enum { RESPROP_FOUND_SIZE = 512 };
static ResPropFound resPropFound[RESPROP_FOUND_SIZE];

void ResPropForgetFound()
{
    memset(resPropFound, 0, sizeof(resPropFound));
}

static bool ResPropSameName(const char *a, const char *b)
{
    for (; *a == *b; a++, b++)
        if (!*a)
            return true;
    return false;
}

// The descriptor from the type's table, remembered in found.
[[gnu::noinline]] static ResPropDesc *ResPropFindInTable(int type, const char *name, ResPropFound &found)
{
    ResType *t = ResTypeGet(type);
    if (!t)
        return nullptr;
    ResPropDesc *d = (ResPropDesc *)HashTableFind(&t->rtPropHash, ResPropHash(name));
    if (!d || strcmp(d->pdName, name) != 0)
        return nullptr;
    found = {name, type, d};
    return d;
}

static inline ResPropDesc *ResPropFindFast(int type, const char *name)
{
    if (!name)
        return nullptr;
    // The first byte too: a reader's buffer names one property after another.
    uintptr_t h = ((uintptr_t)name >> 2 ^ (uintptr_t)(unsigned)type * 2654435761u ^
                   (uintptr_t)(unsigned char)name[0] * 97) %
                  RESPROP_FOUND_SIZE;
    ResPropFound &found = resPropFound[h];
    if (found.name == name && found.type == type && ResPropSameName(found.desc->pdName, name))
        return found.desc;
    return ResPropFindInTable(type, name, found);
}

ResPropDesc *ResPropFindInType(int type, const char *name)
{
    return ResPropFindFast(type, name);
}

ResPropDesc *ResPropFind(Res *r, const char *name)
{
    return r ? ResPropFindFast(r->rTypeID, name) : nullptr;
}

static char *ResPropField(Res *r, const ResPropDesc *d)
{
    return (char *)r + d->pdOffset;
}

// ---- integers ----

// Writes the low bytes of value into a field of 4, 2 or 1 bytes; 0 for any
// other size (a property only its procedures reach).
static int ResPropStoreInt(Res *r, const ResPropDesc *d, int value)
{
    char *field = ResPropField(r, d);
    switch (d->pdSize) {
    case 4: {
        int32_t v = value;
        memcpy(field, &v, 4);
        return 1;
    }
    case 2: {
        int16_t v = (int16_t)value;
        memcpy(field, &v, 2);
        return 1;
    }
    case 1:
        *(int8_t *)field = (int8_t)value;
        return 1;
    default:
        return 0;
    }
}

int ResPropGetInt(Res *r, const char *name, int *out, int arg)
{
    if (!r)
        return 0;
    ResPropDesc *d = ResPropFind(r, name);
    if (!d) {
        LogPrintf(LOG_DEBUG, "ResPropGetInt: %s %s no such property\n", ResNameOf(r), name);
        return 0;
    }
    return ResPropGetIntDesc(r, d, out, arg);
}

int ResPropGetIntDesc(Res *r, ResPropDesc *d, int *out, int arg)
{
    const char *name = d->pdName;
    if (d->pdGetProc) {
        int result = d->pdGetProc(r, name, out, arg);
        if (!result)
            LogPrintf(LOG_DEBUG, "ResPropGetInt: %s %s GetProc said denied!\n", ResNameOf(r), name);
        return result;
    }
    char *field = ResPropField(r, d);
    switch (d->pdSize) {
    case 4: {
        int32_t v;
        memcpy(&v, field, 4);
        *out = v;
        return 1;
    }
    case 2: {
        int16_t v;
        memcpy(&v, field, 2);
        *out = v;
        return 1;
    }
    case 1:
        *out = *(int8_t *)field;
        return 1;
    default:
        LogPrintf(LOG_ERROR, "ResPropGetInt: %s %s unknown size %d\n", ResNameOf(r), name, d->pdSize);
        return 0;
    }
}

// The set operations that take an int: the procedure with its kind, or the field.
static int ResPropSetIntKindDesc(Res *r, ResPropDesc *d, int value, int kind, int fromScript)
{
    if (d->pdSetProc)
        return d->pdSetProc(r, d->pdName, &value, kind, fromScript);
    return ResPropStoreInt(r, d, value);
}

static int ResPropSetIntKind(Res *r, const char *name, int value, int kind, int fromScript)
{
    ResPropDesc *d = ResPropFind(r, name);
    return d ? ResPropSetIntKindDesc(r, d, value, kind, fromScript) : 0;
}

int ResPropSetInt(Res *r, const char *name, int value, int fromScript)
{
    return ResPropSetIntKind(r, name, value, RESPROP_SET_INT, fromScript);
}

int ResPropSetIntDesc(Res *r, ResPropDesc *d, int value, int fromScript)
{
    return ResPropSetIntKindDesc(r, d, value, RESPROP_SET_INT, fromScript);
}

int ResPropSetStrID(Res *r, const char *name, int value, int fromScript)
{
    return ResPropSetIntKind(r, name, value, RESPROP_SET_STRID, fromScript);
}

int ResPropSetResID(Res *r, const char *name, ResID value, int fromScript)
{
    return ResPropSetIntKind(r, name, value, RESPROP_SET_RESID, fromScript);
}

// ---- the raw get ----

// Copies the field into the caller's variable of outSize bytes; a field
// larger than that variable is refused rather than copied past it.
static int ResPropRawGet(Res *r, const char *name, void *out, int outSize, int arg)
{
    ResPropDesc *d = ResPropFind(r, name);
    if (!d)
        return 0;
    if (d->pdGetProc)
        return d->pdGetProc(r, name, out, arg);
    if (d->pdSize < 0 || d->pdSize > outSize)
        return 0;
    memset(out, 0, (size_t)outSize);
    memcpy(out, ResPropField(r, d), (size_t)d->pdSize);
    return 1;
}

int ResPropGetStrID(Res *r, const char *name, int *out, int arg)
{
    return ResPropRawGet(r, name, out, (int)sizeof(*out), arg);
}

int ResPropGetResID(Res *r, const char *name, ResID *out, int arg)
{
    return ResPropRawGet(r, name, out, (int)sizeof(*out), arg);
}

int ResPropGetResStr(Res *r, const char *name, char **out, int arg)
{
    return ResPropRawGet(r, name, out, (int)sizeof(*out), arg);
}

// ---- resource strings ----

int ResPropSetResStr(Res *r, const char *name, char *str, int fromScript)
{
    ResPropDesc *d = ResPropFind(r, name);
    if (!d)
        return 0;
    if (d->pdSetProc)
        return d->pdSetProc(r, name, str, RESPROP_SET_RESSTR, fromScript);
    char *present = nullptr;
    if (d->pdSize != (int)sizeof(char *) || !ResPropGetResStr(r, name, &present, 0))
        return 0;
    if (present) {
        ResFatal("ResPropSetResStr: cant set %s.%s to %x (resstr pointer is already set to %x!)\n",
                 ResNameOf(r), name, (unsigned)(uintptr_t)str, (unsigned)(uintptr_t)present);
    }
    memcpy(ResPropField(r, d), &str, sizeof(str));
    return 1;
}

int ResPropCopyStr(Res *r, const char *name, const char *text, int fromScript)
{
    ResPropDesc *d = ResPropFind(r, name);
    if (!d)
        return 0;
    if (!text)
        text = "";
    if (d->pdSetProc)
        return d->pdSetProc(r, name, (void *)text, RESPROP_SET_COPY_STR, fromScript);
    size_t len = strlen(text);
    char *str = nullptr;
    if (!ResPropGetResStr(r, name, &str, fromScript))
        return 0;
    if (!str) {
        size_t capacity = len + 1 > 256 ? len + 1 : 256;
        if (capacity > (size_t)RES_STR_MAX)
            capacity = RES_STR_MAX;
        str = ResStrAllocFor(r, (int)capacity);
        if (!ResPropSetResStr(r, name, str, fromScript))
            return 0;
    }
    int n = ResStrSize(str);
    if (n < 1 || n > RES_STR_MAX) {
        ResFatal("ResPropCopyStr: %s:%s is not a ResStr - critical failure\n", ResNameOf(r), name);
    }
    if (len > (size_t)n - 1)
        len = (size_t)n - 1;
    memmove(str, text, len);
    str[len] = 0;
    return 1;
}

// ---- defaults ----

void ResPropUncoded(const char *file, int line)
{
    LogPrintf(LOG_ERROR, "Uncoded case in %s:%d\n", file, line);
}

void ResPropSetDefaults(Res *r)
{
    for (ResType *t = ResTypeGet(r->rTypeID); t; t = ResTypeGet(t->rtParentID)) {
        for (ResPropDesc *d = t->rtPropList; d && d->pdType; d++) {
            if (!d->pdName[0] || (d->pdFlags & RESPROP_FLAG_NO_DEFAULT))
                continue;
            switch (d->pdType) {
            case RESPROP_TYPE_INT:
            case RESPROP_TYPE_BOOL:
                ResPropSetInt(r, d->pdName, d->pdDefault, 0);
                break;
            case RESPROP_TYPE_STRID:
                ResPropSetStrID(r, d->pdName, d->pdDefault, 0);
                break;
            case RESPROP_TYPE_RESID:
                ResPropSetResID(r, d->pdName, d->pdDefault, 0);
                break;
            case RESPROP_TYPE_STR:
            case RESPROP_TYPE_SPECIAL:
                break;
            default:
                RESPROP_UNCODED();
                break;
            }
        }
    }
}

// ---- constants ----

int ResPropFindConstByName(const ResPropConst *consts, const char *name)
{
    if (!consts || !name || name[0] == '!')
        return -1;
    for (int i = 0; consts[i].pcName; i++)
        if (StrICmp(consts[i].pcName, name) == 0)
            return i;
    return -1;
}

int ResPropFindConstByValue(const ResPropConst *consts, int value)
{
    for (int i = 0; consts && consts[i].pcName; i++)
        if (consts[i].pcValue == value)
            return i;
    return -1;
}

void ResPropRegisterConstants()
{
    static const struct {
        const char *name;
        int value;
    } constants[] = {
        {"RESPROP_FLAG_STREAM", RESPROP_FLAG_STREAM}, {"RESPROP_FLAG_ALLOW_EMBED", RESPROP_FLAG_ALLOW_EMBED},
        {"RESPROP_TYPE_INT", RESPROP_TYPE_INT},       {"RESPROP_TYPE_STR", RESPROP_TYPE_STR},
        {"RESPROP_TYPE_STRID", RESPROP_TYPE_STRID},   {"RESPROP_TYPE_RESID", RESPROP_TYPE_RESID},
        {"RESPROP_TYPE_BOOL", RESPROP_TYPE_BOOL},
    };
    for (const auto &c : constants)
        CodeSysVarAddStatic(c.name, CODE_SYSVAR_INT, c.value);
}
