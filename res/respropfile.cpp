// The property file reader and writer. The reader takes one character at a
// time from the file's memory image (line ends folded, comments skipped where
// white space may stand) and stores each value as it is read; every syntax
// error is fatal and names the file and line. The writer emits only what the
// reader reads back to the same values.
#include "res/respropfile.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/scratch.h"
#include "core/str.h"
#include "data/strtable.h"
#include "fs/xfile.h"
#include "res/rescontent.h"
#include "res/restype.h"

enum {
    RESPROP_NUMBER_SIZE = 64,    // digits of a number, sign included
    RESPROP_CONST_SIZE = 1024,   // a constant name
    RESPROP_RESNAME_SIZE = 1024, // a resource name in a value
    RESPROP_STRID_SIZE = 1023,   // a string identifier's text
    RESPROP_STR_DEFAULT = 4096,  // a new buffer when the file gives no size
    RESPROP_STR_SCRATCH = 16384  // a text for a property that has its buffer
};

// ---- characters ----

const char *ResPropFileName(XFile *file)
{
    const char *start = XFileStartDir();
    size_t n = strlen(start);
    if (n && strncmp(file->xfPath, start, n) == 0 && file->xfPath[n] == '/')
        return file->xfPath + n + 1;
    return file->xfPath;
}

// The reader's steps below are taken for every character: they are inlined.

// White space as isspace has it in the C locale, the one the engine runs in.
[[gnu::always_inline]] static inline bool ResPropSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Next byte of the data, -1 at its end.
[[gnu::always_inline]] static inline int ResPropByte(XFile *file)
{
    if (file->xfImage)
        return file->xfPosition < file->xfSize ? (unsigned char)file->xfImage[file->xfPosition++] : -1;
    unsigned char c;
    return XFileRead(file, &c, 1, nullptr) == 1 ? c : -1;
}

[[gnu::always_inline]] static inline int ResPropTell(XFile *file)
{
    return file->xfImage ? file->xfPosition : XFileTell(file);
}

[[gnu::always_inline]] static inline void ResPropSeek(XFile *file, int position)
{
    if (file->xfImage)
        file->xfPosition = position;
    else
        XFileSeek(file, position, SEEK_SET);
}

// One character with the line ends folded, -1 at the end of the data.
[[gnu::always_inline]] static inline int ResPropRaw(XFile *file)
{
    int c = ResPropByte(file);
    if (c != '\r' && c != '\n')
        return c;
    int at = ResPropTell(file);
    int next = ResPropByte(file);
    if (!((c == '\r' && next == '\n') || (c == '\n' && next == '\r')))
        ResPropSeek(file, at);
    return '\n';
}

// One character of a block: the end of the file is fatal here.
[[gnu::always_inline]] static inline int ResPropRawChar(XFile *file)
{
    int c = ResPropRaw(file);
    if (c < 0)
        ResFatal("ResPropReadChar: %s - Unexpected end of file\n", ResPropFileName(file));
    return c;
}

// Skips a block comment whose "/*" has been read; they nest.
static void ResPropSkipBlockComment(XFile *file)
{
    int depth = 1;
    int previous = 0;
    while (depth > 0) {
        int c = ResPropRawChar(file);
        if (previous == '/' && c == '*') {
            depth++;
            c = 0;
        } else if (previous == '*' && c == '/') {
            depth--;
            c = 0;
        }
        previous = c;
    }
}

// One character with comments skipped; *at (if given) receives the position
// from which reading again yields this character.
static int ResPropGet(XFile *file, int *at)
{
    for (;;) {
        if (at)
            *at = ResPropTell(file);
        int c = ResPropRawChar(file);
        if (c != '/')
            return c;
        int before = ResPropTell(file);
        int next = ResPropRaw(file);
        if (next == '/') {
            // A line comment ends before its line end.
            int end;
            do {
                end = ResPropTell(file);
                next = ResPropRaw(file);
            } while (next >= 0 && next != '\n');
            ResPropSeek(file, end);
        } else if (next == '*') {
            ResPropSkipBlockComment(file);
        } else {
            ResPropSeek(file, before);
            return '/';
        }
    }
}

int ResPropReadChar(XFile *file)
{
    return ResPropGet(file, nullptr);
}

// The first character that is not white space (comments skipped).
static int ResPropSkipWS(XFile *file, int *at = nullptr)
{
    int c;
    do
        c = ResPropGet(file, at);
    while (ResPropSpace(c));
    return c;
}

int ResPropReadNonSpace(XFile *file, int *at)
{
    return ResPropSkipWS(file, at);
}

void ResPropUnread(XFile *file, int at)
{
    ResPropSeek(file, at);
}

// Reads characters through the next ';'.
static void ResPropSkipPastSemicolon(XFile *file)
{
    while (ResPropReadChar(file) != ';') {
    }
}

// Reads the rest of the word "Mangle" after its 'M'; false on a mismatch.
static bool ResPropReadMangle(XFile *file)
{
    for (const char *p = "angle"; *p; p++)
        if (ResPropReadChar(file) != *p)
            return false;
    return true;
}

// ---- the block ----

// Enters the block's content and reads its '{'.
static void ResPropBlockOpen(XFile *file)
{
    ResContentEnter(ResPropFileName(file), file);
    if (ResPropSkipWS(file) != '{')
        ResFatal("ResPropRead: %s:%d - Propertes must begin with a '{'\n",
                 ResPropFileName(file), XFileLineNumber(file));
}

// Reads a property's name, whose first character is c, into name; returns
// the character after it.
static int ResPropReadName(XFile *file, int c, char (&name)[RESPROP_NAME_SIZE])
{
    int n = 0;
    while (!ResPropSpace(c) && c != '=' && c != ';') {
        if (n == RESPROP_NAME_SIZE - 1)
            ResFatal("ResPropRead: %s:%d - Property name to large\n",
                     ResPropFileName(file), XFileLineNumber(file));
        name[n++] = (char)c;
        c = ResPropReadChar(file);
    }
    name[n] = 0;
    return c;
}

// Reads the '=' after a property's name; c is the character after the name.
static void ResPropReadEquals(XFile *file, int c, const char *name)
{
    if (c != '=' && (ResPropSpace(c) ? ResPropSkipWS(file) : c) != '=')
        ResFatal("ResPropRead: %s:%d - Property '%s' not followed by an '='\n", ResPropFileName(file),
                 XFileLineNumber(file), name);
}

int ResPropRead(Res *r, XFile *file, int flags)
{
    ResPropBlockOpen(file);
    for (;;) {
        int c = ResPropSkipWS(file);
        if (c == '}')
            break;
        char name[RESPROP_NAME_SIZE];
        c = ResPropReadName(file, c, name);
        ResPropDesc *d = ResPropFind(r, name);
        if (!d)
            ResFatal("ResPropRead: %s:%d - Property '%s' doesn't exist\n",
                     ResPropFileName(file), XFileLineNumber(file), name);
        if (!(d->pdFlags & RESPROP_FLAG_STREAM))
            ResFatal("ResPropRead: %s:%d - Property '%s' isn't streamable\n",
                     ResPropFileName(file), XFileLineNumber(file), name);
        ResPropReadEquals(file, c, name);
        if (d->pdReadProc) {
            d->pdReadProc(r, name, file, flags);
            continue;
        }
        switch (d->pdType) {
        case RESPROP_TYPE_INT:
            ResPropReadInt(r, name, file, flags);
            break;
        case RESPROP_TYPE_STR:
            ResPropReadStr(r, name, file, flags);
            break;
        case RESPROP_TYPE_STRID:
            ResPropReadStrID(r, name, file, flags);
            break;
        case RESPROP_TYPE_RESID:
            ResPropReadResID(r, name, file, flags, nullptr);
            break;
        case RESPROP_TYPE_BOOL:
            ResPropReadBool(r, name, file, flags);
            break;
        case RESPROP_TYPE_SPECIAL:
            break;
        default:
            RESPROP_UNCODED();
            break;
        }
    }
    ResCallLoaded(r, flags);
    ResContentLeave();
    return 1;
}

// Reads a block for its form only, storing nothing: for a file whose type is
// not known, so no property can be looked up. Names, their '=' and each
// value's extent (quoted texts, nested blocks and lists, up to the ';' or the
// closing brace) are checked with the reader's own messages.
void ResPropSkim(XFile *file)
{
    ResPropBlockOpen(file);
    for (;;) {
        int c = ResPropSkipWS(file);
        if (c == '}')
            break;
        char name[RESPROP_NAME_SIZE];
        c = ResPropReadName(file, c, name);
        ResPropReadEquals(file, c, name);
        int depth = 0;
        for (;;) {
            int at;
            c = ResPropGet(file, &at);   // the end of the file is fatal
            if (c == '"') {
                while (ResPropRawChar(file) != '"') {
                }
            } else if (c == '{' || c == '(') {
                depth++;
            } else if ((c == '}' || c == ')') && depth > 0) {
                depth--;
            } else if (c == '}') {
                ResPropSeek(file, at);   // the block's end after a last value without ';'
                break;
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
    }
    ResContentLeave();
}

// ---- integers ----

// Collects a number that begins with first: a sign or digits, or '$'/'#' and
// hexadecimal digits. The character after it is left unread.
static void ResPropCollectNumber(XFile *file, int first, char *text, const char *tooBig)
{
    bool hex = first == '$' || first == '#';
    int n = 0;
    text[n++] = (char)first;
    for (;;) {
        int at;
        int c = ResPropGet(file, &at);
        if (!(hex ? isxdigit(c) : isdigit(c))) {
            ResPropSeek(file, at);
            break;
        }
        if (n == RESPROP_NUMBER_SIZE - 1)
            ResFatal(tooBig, ResPropFileName(file), XFileLineNumber(file));
        text[n++] = (char)c;
    }
    text[n] = 0;
}

// Converts a collected number to 32 bits (hexadecimal after '$' or '#');
// false when it holds no digits.
static bool ResPropConvertNumber(const char *text, int *value)
{
    bool hex = text[0] == '$' || text[0] == '#';
    const char *digits = hex ? text + 1 : text;
    char *end;
    long long v = strtoll(digits, &end, hex ? 16 : 10);
    if (end == digits || *end)
        return false;
    *value = (int)(uint32_t)(unsigned long long)v;
    return true;
}

// The INT grammar: terms joined by '|' or ',' and combined by OR, up to ';'.
static int ResPropReadIntValue(Res *r, const char *name, XFile *file, const ResPropConst *consts,
                               int allowNumbers)
{
    int value = 0;
    for (;;) {
        int c = ResPropSkipWS(file);
        int term = 0;
        if (isdigit(c) || c == '+' || c == '-' || c == '$' || c == '#') {
            if (!allowNumbers)
                ResFatal("ResPropReadInt: %s:%d - direct integer input not allowed for property %s\n",
                         ResPropFileName(file), XFileLineNumber(file), name);
            char text[RESPROP_NUMBER_SIZE];
            ResPropCollectNumber(file, c, text, "ResPropReadIntWithConst: %s:%d - Integer to big\n");
            c = ResPropSkipWS(file);
            if (!ResPropConvertNumber(text, &term))
                ResFatal("ResPropReadIntWithConst: %s:%d - Integer conversion error\n", ResPropFileName(file),
                         XFileLineNumber(file));
        } else {
            if (!consts)
                ResFatal("ResPropReadIntWithConst: %s:%d - Integer conversion error\n", ResPropFileName(file),
                         XFileLineNumber(file));
            char text[RESPROP_CONST_SIZE];
            int n = 0;
            while (!ResPropSpace(c) && c != ';' && c != '|' && c != ',') {
                if (n == RESPROP_CONST_SIZE - 1)
                    ResFatal("ResPropReadIntWithConsts - %s:%d constant too big\n", ResPropFileName(file),
                             XFileLineNumber(file));
                text[n++] = (char)c;
                c = ResPropReadChar(file);
            }
            text[n] = 0;
            int i = ResPropFindConstByName(consts, text);
            if (i < 0)
                ResFatal("ResPropReadIntWithConsts - %s:%d unknown constant '%s'\n", ResPropFileName(file),
                         XFileLineNumber(file), text);
            term = consts[i].pcValue;
        }
        value |= term;
        if (c == ';')
            return value;
        if (c != '|' && c != ',')
            ResFatal("ResPropReadIntWithConsts: %s:%d - property '%s' must end in ';'\n", ResPropFileName(file),
                     XFileLineNumber(file), name);
    }
}

int ResPropReadIntWithConsts(Res *r, const char *name, XFile *file, const ResPropConst *consts,
                             int allowNumbers)
{
    ResPropSetInt(r, name, ResPropReadIntValue(r, name, file, consts, allowNumbers), 0);
    return 1;
}

int ResPropReadInt(Res *r, const char *name, XFile *file, int flags)
{
    ResPropDesc *d = ResPropFind(r, name);
    if (!d)
        ResFatal("ResPropReadInt: %s:%d - propName %s not found\n", ResPropFileName(file),
                 XFileLineNumber(file), name);
    return ResPropReadIntWithConsts(r, name, file, d->pdConsts, !(d->pdFlags & RESPROP_FLAG_CONSTANTS_ONLY));
}

int ResPropReadBool(Res *r, const char *name, XFile *file, int flags)
{
    int c = ResPropSkipWS(file);
    int value = c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
    ResPropSetInt(r, name, value, 0);
    // An empty value ends at its own ';' and leaves the next assignment alone.
    if (c != ';')
        ResPropSkipPastSemicolon(file);
    return 1;
}

// ---- texts ----

// Reads a quoted text whose opening quote has been read, into text of
// capacity bytes; "" stands for one quote. withComments: comments are
// skipped inside (string identifiers), otherwise every character counts.
// Returns false when the text does not fit before its closing quote.
static bool ResPropReadQuoted(XFile *file, char *text, int capacity, bool withComments)
{
    int n = 0;
    for (;;) {
        int c = withComments ? ResPropReadChar(file) : ResPropRawChar(file);
        if (c == '"') {
            int at = ResPropTell(file);
            int next = withComments ? ResPropGet(file, &at) : ResPropRaw(file);
            if (next != '"') {
                ResPropSeek(file, at);
                break;
            }
        }
        if (n >= capacity - 1) {
            text[n] = 0;
            return false;
        }
        text[n++] = (char)c;
    }
    text[n] = 0;
    return true;
}

bool ResPropReadQuotedText(XFile *file, char *text, int capacity)
{
    return ResPropReadQuoted(file, text, capacity, false);
}

int ResPropReadStr(Res *r, const char *name, XFile *file, int flags)
{
    char *present = nullptr;
    ResPropGetResStr(r, name, &present, 0);

    int c = ResPropSkipWS(file);
    int size = 0;
    if (isdigit(c)) {
        while (isdigit(c)) {
            size = size > RES_STR_MAX ? size : size * 10 + (c - '0');
            c = ResPropReadChar(file);
        }
        if (ResPropSpace(c))
            c = ResPropSkipWS(file);
        if (c != ':')
            ResFatal("ResPropReadStr: %s:%d = property %s string size must be followed by ':' ie <SIZE> : "
                     "\"text\"\n",
                     ResPropFileName(file), XFileLineNumber(file), name);
        c = ResPropSkipWS(file);
    }

    char *target;
    int capacity;
    if (!present) {
        capacity = size ? size : RESPROP_STR_DEFAULT;
        target = ResStrAllocFor(r, capacity);
    } else {
        capacity = RESPROP_STR_SCRATCH;
        target = (char *)ScratchAlloc(capacity);
    }
    target[0] = 0;

    bool done = false;
    if (c == 'M') {
        if (!ResPropReadMangle(file) || ResPropSkipWS(file) != '(')
            ResFatal("ResPropReadStr: %s:%d error reading Mangle for property %s.\n", ResPropFileName(file),
                     XFileLineNumber(file), name);
        c = ResPropSkipWS(file);
        if (isdigit(c)) {
            char text[RESPROP_NUMBER_SIZE];
            int n = 0;
            while (c != ')') {
                if (n == RESPROP_NUMBER_SIZE - 1)
                    ResFatal("ResPropReadStr: %s:%d error reading Mangle for property %s.\n",
                             ResPropFileName(file),
                             XFileLineNumber(file), name);
                text[n++] = (char)c;
                c = ResPropReadChar(file);
            }
            text[n] = 0;
            int id = atoi(text);
            if (id == -1)
                ResFatal("ResPropReadStr: %s:%d error reading Mangle for property %s.\n", ResPropFileName(file),
                         XFileLineNumber(file), name);
            if (id > 0) {
                StrPrintf(target, capacity, "%s", StrTableGet(id));
                done = true;
            }
        }
    }
    if (!done) {
        if (c != '"')
            ResFatal("ResPropReadStr: %s:%d = property %s string must be enclosed in \"'s\n",
                     ResPropFileName(file),
                     XFileLineNumber(file), name);
        if (!ResPropReadQuoted(file, target, capacity, false))
            ResFatal("ResPropReadStr: %s:%d = property %s string too large (size %d)\n", ResPropFileName(file),
                     XFileLineNumber(file), name, capacity);
        c = ResPropSkipWS(file);
        if (c == ')')
            c = ResPropSkipWS(file);
    } else {
        c = ResPropSkipWS(file);
    }
    if (c != ';')
        ResFatal("ResPropReadStr: %s:%d = property %s missing ;\n",
                 ResPropFileName(file), XFileLineNumber(file), name);

    if (!present) {
        ResPropSetResStr(r, name, target, 0);
    } else {
        ResPropCopyStr(r, name, target, 0);
        ScratchFree(target, capacity);
    }
    return 1;
}

int ResPropReadStrID(Res *r, const char *name, XFile *file, int flags)
{
    int c = ResPropSkipWS(file);
    bool mangle = c == 'M';
    if (mangle) {
        if (!ResPropReadMangle(file))
            ResFatal("ResPropReadStrID: %s:%d - Mangle misspelled?\n",
                     ResPropFileName(file), XFileLineNumber(file));
        if (ResPropSkipWS(file) != '(')
            ResFatal("ResPropReadStrID: %s:%d - Missing '(' after Mangle.\n", ResPropFileName(file),
                     XFileLineNumber(file));
        c = ResPropSkipWS(file);
    }
    int value = 0;
    if (c == '"') {
        char text[RESPROP_STRID_SIZE];
        if (!ResPropReadQuoted(file, text, sizeof(text), true))
            ResFatal("ResPropReadStrID: %s:%d - string to big\n", ResPropFileName(file), XFileLineNumber(file));
        value = StrTableAdd(text);
    } else if (isdigit(c) || c == '+' || c == '-') {
        char text[RESPROP_NUMBER_SIZE];
        ResPropCollectNumber(file, c, text, "ResPropReadStrID: %s:%d - Integer to big\n");
        if (!ResPropConvertNumber(text, &value))
            ResFatal("ResPropReadStrID: %s:%d - Integer conversion error\n",
                     ResPropFileName(file), XFileLineNumber(file));
    } else {
        ResFatal("ResPropReadStrID: %s:%d - Invalid Integer\n", ResPropFileName(file), XFileLineNumber(file));
    }
    if (mangle && ResPropSkipWS(file) != ')')
        ResFatal("ResPropReadStrID: %s:%d - forgot ')' after Mangle call?\n", ResPropFileName(file),
                 XFileLineNumber(file));
    if (ResPropSkipWS(file) != ';')
        ResFatal("ResPropReadStrID: %s:%d - forgot ';'?\n", ResPropFileName(file), XFileLineNumber(file));
    ResPropSetStrID(r, name, value, 0);
    return 1;
}

// ---- resource references ----

int ResPropReadResID(Res *r, const char *name, XFile *file, int flags, const char *prefix)
{
    const char *owner = ResNameOf(r);
    int at;
    int c = ResPropSkipWS(file, &at);
    if (c == '-') {
        ResPropSetResID(r, name, -1, 0);
        ResPropSkipPastSemicolon(file);
        return 1;
    }
    if (c == '+' || isdigit(c)) {
        ResPropSeek(file, at);
        return ResPropReadInt(r, name, file, flags);
    }
    char resName[RESPROP_RESNAME_SIZE];
    if (c == '"') {
        int n = 0;
        for (c = ResPropReadChar(file); c != '"'; c = ResPropReadChar(file)) {
            if (n == RESPROP_RESNAME_SIZE - 1) {
                resName[n] = 0;
                ResFatal("ResPropRead: %s:%d - for property '%s.%s' ResName '%s' too long (forget to close "
                         "\"?)\n",
                         ResPropFileName(file), XFileLineNumber(file), owner, name, resName);
            }
            resName[n++] = (char)c;
        }
        resName[n] = 0;
        if (ResPropSkipWS(file) != ';')
            ResFatal("ResPropRead: %s:%d - property declaration for '%s.%s' = '%s' not terminated by a ';'\n",
                     ResPropFileName(file), XFileLineNumber(file), owner, name, resName);
        Res *target = ResAlloc(resName, 0);
        ResPropSetResID(r, name, target->rID, 0);
        return 1;
    }

    // An inline declaration: a type name, an optional name in parentheses, a block.
    char typeName[RESTYPE_NAME_SIZE];
    int n = 0;
    while (!ResPropSpace(c) && c != '(' && c != '{') {
        if (n == RESTYPE_NAME_SIZE - 1) {
            typeName[n] = 0;
            ResFatal("ResPropRead: %s:%d - For '%s.%s', ResType name '%s...' too long\n", ResPropFileName(file),
                     XFileLineNumber(file), owner, name, typeName);
        }
        typeName[n++] = (char)c;
        c = ResPropReadChar(file);
    }
    typeName[n] = 0;
    if (n <= 1)
        ResFatal("ResPropRead: %s:%d - For '%s.%s', No ResType Name %s\n",
                 ResPropFileName(file), XFileLineNumber(file),
                 owner, name, typeName);
    int type = ResTypeFindByName(typeName);
    if (type < 0)
        ResFatal("ResPropRead: %s:%d - For '%s.%s', No ResType by the name of '%s'\n", ResPropFileName(file),
                 XFileLineNumber(file), owner, name, typeName);
    if (ResPropSpace(c))
        c = ResPropSkipWS(file, &at);
    else
        at = ResPropTell(file) - 1;

    resName[0] = 0;
    if (c == '(') {
        c = ResPropSkipWS(file);
        n = 0;
        bool quoted = c == '"';
        if (quoted)
            c = ResPropReadChar(file);
        while (c != (quoted ? '"' : ')')) {
            if (n == RESPROP_RESNAME_SIZE - 1) {
                resName[n] = 0;
                ResFatal("ResPropRead: %s:%d - For '%s.%s', 'ResType %s', ResName '%s' too long (forget to "
                         "close \"?)\n",
                         ResPropFileName(file), XFileLineNumber(file), owner, name, typeName, resName);
            }
            resName[n++] = (char)c;
            c = ResPropReadChar(file);
        }
        resName[n] = 0;
        if (quoted)
            while (ResPropReadChar(file) != ')') {
            }
        if (prefix && resName[0]) {
            char joined[RESPROP_RESNAME_SIZE];
            if (StrPrintf(joined, sizeof(joined), "%s/%s", prefix, resName) >= (int)sizeof(joined))
                ResFatal("ResPropRead: %s:%d - For '%s.%s', 'ResType %s', ResName '%s' too long (no room to "
                         "insert prefix)\n",
                         ResPropFileName(file), XFileLineNumber(file), owner, name, typeName, resName);
            memcpy(resName, joined, sizeof(resName));
        }
    } else if (c == '{') {
        ResPropSeek(file, at);
    } else {
        ResFatal("ResPropRead: %s:%d - For '%s.%s', 'ResType %s', ResName '%s', ResTypeName not followed by "
                 "'(' or '{'\n",
                 ResPropFileName(file), XFileLineNumber(file), owner, name, typeName, resName);
    }

    // A resource of that name that exists already is read with its own type.
    Res *target = resName[0] ? ResAlloc(resName, RES_LOAD_FIND_ONLY) : nullptr;
    if (!target)
        target = ResCreateWithPropFileByTypeID(type, flags | RES_LOAD_PROPS_FOLLOW,
                                               resName[0] ? resName : nullptr, nullptr);
    target->rFlags |= RES_PROPS_READ | RES_EMBEDDED;
    ResPropSetResID(r, name, target->rID, 0);
    ResType *t = ResTypeGet(target->rTypeID);
    if (t && t->rtReadProc)
        t->rtReadProc(target, r, file);
    else
        ResPropRead(target, file, flags);

    if (ResPropSkipWS(file, &at) != ';')
        ResPropSeek(file, at);
    return 1;
}

// ---- companion files, loading and saving ----

// The companion file of the resource named name.
static std::string ResPropCompanionName(const char *name)
{
    return std::string(name) + ".p";
}

int ResPropLoadCompanion(Res *r, int flags)
{
    XFile *file = nullptr;
    if (r->rName && XFileOpen(&file, ResPropCompanionName(r->rName).c_str(), XFILE_FLAG_READ) != XFILE_STATUS_OK)
        file = nullptr;
    if (!file) {
        ResCallLoaded(r, flags);
        return 0;
    }
    r->rFlags |= RES_PROPS_READ;
    ResPropRead(r, file, flags);
    XFileClose(&file);
    return 1;
}

int ResPropLoadFile(const char *typeName, const char *resName, const char *fileName)
{
    XFile *file = nullptr;
    if (XFileOpen(&file, fileName, XFILE_FLAG_READ) != XFILE_STATUS_OK)
        return 0;
    Res *r = ResAlloc(resName, RES_LOAD_FIND_ONLY);
    if (!r) {
        int type = ResTypeFindByName(typeName);
        if (type < 0) {
            XFileClose(&file);
            return 0;
        }
        // What the new resource's own start-up finds wrong comes from the
        // file it is loaded as.
        ResContentEnter(fileName, nullptr);
        r = ResCreateWithPropFileByTypeID(type, 0, resName, nullptr);
        ResContentLeave();
        // A type that reads its companion file has just read this one if it
        // is that file: read again, its children would be made twice.
        if ((r->rFlags & RES_PROPS_READ) && StrICmp(ResPropCompanionName(resName).c_str(), fileName) == 0) {
            XFileClose(&file);
            return 1;
        }
    }
    ResPropRead(r, file, 0);
    XFileClose(&file);
    return 1;
}

// Drops whatever a dropped assignment left beyond the end of what was written.
static void ResPropTruncate(XFile *file)
{
    if (!file->xfStream)
        return;
    fflush(file->xfStream);
    long end = ftell(file->xfStream);
    if (end >= 0 && ftruncate(fileno(file->xfStream), end) != 0)
        LogPrintf(LOG_WARNING, "ResPropSaveFile: unable to cut %s at %ld\n", file->xfPath, end);
}

int ResPropSaveFile(Res *r, const char *fileName, int mode)
{
    XFile *file = nullptr;
    if (XFileOpen(&file, fileName, XFILE_FLAG_WRITE | XFILE_FLAG_INDENT | mode) != XFILE_STATUS_OK)
        return 0;
    ResPropWrite(r, file);
    XFilePrintf(file, "\n");
    ResPropTruncate(file);
    XFileClose(&file);
    return 1;
}

// ---- the writer ----

// Records whose blocks are being written, outermost first: a reference back
// to one of them cannot be written inline again.
static std::vector<Res *> resPropWriting;

// A quoted text exactly as the readers take it back: indentation would add
// spaces after every line end inside it, so it is suspended.
static void ResPropWriteText(XFile *file, const char *text)
{
    int indent = file->xfIndent;
    XFileIndent(file, -indent);
    XFileWriteQuoted(file, text);
    XFileIndent(file, indent);
}

// The name of the first constant with the value, else the number; false when
// no constant matched.
static bool ResPropWriteIntValue(XFile *file, int value, const ResPropConst *consts)
{
    int i = ResPropFindConstByValue(consts, value);
    if (i >= 0)
        XFilePrintf(file, "%s", consts[i].pcName);
    else
        XFilePrintf(file, "%d", value);
    return i >= 0;
}

int ResPropWriteIntWithConsts(Res *r, const char *name, XFile *file, const ResPropConst *consts,
                              int allowUnmatched)
{
    int value = 0;
    ResPropGetInt(r, name, &value, 0);
    if (!ResPropWriteIntValue(file, value, consts) && !allowUnmatched)
        LogPrintf(LOG_ERROR,
                  "ResPropWriteIntWithConsts: value doesn't match a constant. Resource %s, property %s\n",
                  ResNameOf(r), name);
    return 1;
}

// Whether the STRID reader takes the text back as it is: it skips comments
// inside, folds carriage returns into line feeds, and has a limited buffer.
static bool ResPropStrIDQuotable(const char *text)
{
    return strlen(text) < RESPROP_STRID_SIZE && !strstr(text, "//") && !strstr(text, "/*") &&
           !strchr(text, '\r');
}

static bool ResPropWriting(const Res *r)
{
    for (const Res *w : resPropWriting)
        if (w == r)
            return true;
    return false;
}

static void ResPropWriteResID(XFile *file, Res *r, ResPropDesc *d, ResID id)
{
    Res *target = ResByID(id);
    if (!target) {
        XFilePrintf(file, "-1");
        return;
    }
    bool embed = (target->rFlags & RES_EMBEDDED) || !target->rName ||
                 ((r->rFlags & RES_SCRIPT_CREATED) && (d->pdFlags & RESPROP_FLAG_ALLOW_EMBED));
    if (embed && ResPropWriting(target)) {
        // A cycle: only a name can refer back to a block being written.
        if (target->rName) {
            XFilePrintf(file, "\"%s\"", target->rName);
        } else {
            XFilePrintf(file, "-1");
            LogPrintf(LOG_WARNING,
                      "ResPropWriteProperty: resource %s, property %s refers back to an unnamed "
                      "resource being written; written as -1\n",
                      ResNameOf(r), d->pdName);
        }
        return;
    }
    if (!embed) {
        XFilePrintf(file, "\"%s\"", target->rName);
        return;
    }
    ResType *t = ResTypeGet(target->rTypeID);
    XFilePrintf(file, "%s", t ? t->rtName : "");
    if (target->rName)
        XFilePrintf(file, "(\"%s\")", target->rName);
    XFilePrintf(file, " ");
    ResPropWrite(target, file);
}

void ResPropWriteProperty(XFile *file, Res *r, ResPropDesc *d)
{
    const char *name = d->pdName;
    if (d->pdWriteProc) {
        int position = XFileTell(file);
        int indent = file->xfIndent;
        int atLineStart = file->xfAtLineStart;
        XFilePrintf(file, "%s = ", name);
        if (d->pdWriteProc(r, d, file, 0)) {
            XFilePrintf(file, ";\n");
            return;
        }
        XFileSeek(file, position, SEEK_SET);
        file->xfIndent = indent;
        file->xfAtLineStart = atLineStart;
        LogPrintf(LOG_WARNING,
                  "ResPropWriteProperty: resource %s, property %s, failed to write to property file.\n",
                  ResNameOf(r), name);
        return;
    }
    switch (d->pdType) {
    case RESPROP_TYPE_INT:
    case RESPROP_TYPE_BOOL: {
        int value;
        if (!ResPropGetInt(r, name, &value, 0))
            ResFatal("_ResPropWriteProperty: ResPropGetInt failed! Resource '%s', property '%s'\n",
                     ResNameOf(r), name);
        XFilePrintf(file, "%s = ", name);
        if (d->pdType == RESPROP_TYPE_BOOL)
            XFilePrintf(file, "%s", value ? "true" : "false");
        else if (!ResPropWriteIntValue(file, value, d->pdConsts) &&
                 (d->pdFlags & RESPROP_FLAG_CONSTANTS_ONLY))
            ResFatal("ResPropWriteIntWithConsts: value dosn't match a constanst. Resource %s, property %s\n",
                     ResNameOf(r), name);
        XFilePrintf(file, ";\n");
        break;
    }
    case RESPROP_TYPE_STR: {
        char *str = nullptr;
        if (!ResPropGetResStr(r, name, &str, 0))
            ResFatal("_ResPropWriteProperty: ResPropGetStr failed! Resource '%s', property '%s'\n",
                     ResNameOf(r), name);
        // Without a buffer the property is left out: read back, it stays without one.
        if (!str)
            break;
        XFilePrintf(file, "%s = %d:", name, ResStrSize(str));
        ResPropWriteText(file, str);
        XFilePrintf(file, ";\n");
        break;
    }
    case RESPROP_TYPE_STRID: {
        int id;
        if (!ResPropGetStrID(r, name, &id, 0) || id < 0)
            break;
        const char *text = StrTableGet(id);
        if (ResPropStrIDQuotable(text)) {
            XFilePrintf(file, "%s = Mangle(", name);
            ResPropWriteText(file, text);
            XFilePrintf(file, ");\n");
        } else {
            XFilePrintf(file, "%s = %d;\n", name, id);
        }
        break;
    }
    case RESPROP_TYPE_RESID: {
        ResID id;
        if (!ResPropGetResID(r, name, &id, 0))
            break;
        XFilePrintf(file, "%s = ", name);
        ResPropWriteResID(file, r, d, id);
        XFilePrintf(file, ";\n");
        break;
    }
    case RESPROP_TYPE_SPECIAL:
        break;
    default:
        RESPROP_UNCODED();
        break;
    }
}

int ResPropWrite(Res *r, XFile *file)
{
    ResType *type = ResTypeGet(r->rTypeID);
    if (type && type->rtWriteProc) {
        type->rtWriteProc(r, file);
        return 1;
    }
    resPropWriting.push_back(r);
    XFilePrintf(file, "{\n");
    XFileIndent(file, 2);
    for (int t = r->rTypeID; t >= 0; t = ResTypeGet(t)->rtParentID) {
        XFilePrintf(file, "/* --- %s Props --- */\n", ResTypeGet(t)->rtName);
        for (ResPropDesc *d = ResTypeGet(t)->rtPropList; d && d->pdType; d++)
            if (d->pdFlags & RESPROP_FLAG_STREAM)
                ResPropWriteProperty(file, r, d);
    }
    XFileIndent(file, -2);
    XFilePrintf(file, "}");
    resPropWriting.pop_back();
    return 1;
}
