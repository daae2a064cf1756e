// Events and Script resources. A Script's labels are PROPERTY entries in the
// resource pool; their names and values are shared strings. Labels that begin
// with '@' are compiled when the script is read, decompiled only while it is
// written, and recompiled right after.
#include "script/event.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/scratch.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "script/bytecode.h"
#include "script/compile.h"
#include "script/decomp.h"
#include "script/interp.h"
#include "script/lex.h"
#include "script/sstr.h"

static int scriptType = -1;

static const struct {
    const char *label;
    uint32_t bit;
} eventLabels[] = {
    {"@SNOOP", EVENT_BIT_SNOOP},
    {"@BOOT", EVENT_BIT_BOOT},
    {"@LOADED", EVENT_BIT_LOADED},
    {"@SETUP", EVENT_BIT_SETUP},
    {"@COLLISION", EVENT_BIT_COLLISION},
    {"@NOCOLLISION", EVENT_BIT_NOCOLLISION},
    {"@ACTIVATE", EVENT_BIT_ACTIVATE},
    {"@ANIMATEEND", EVENT_BIT_ANIMATEEND},
    {"@CREATE", EVENT_BIT_CREATE},
    {"@FREE", EVENT_BIT_FREE},
    {"@HIDE", EVENT_BIT_HIDE},
    {"@INPUT", EVENT_BIT_INPUT},
    {"@MOUSEDOWN", EVENT_BIT_MOUSEDOWN},
    {"@MOUSEENTER", EVENT_BIT_MOUSEENTER},
    {"@MOUSELEAVE", EVENT_BIT_MOUSELEAVE},
    {"@MOUSEMOVE", EVENT_BIT_MOUSEMOVE},
    {"@MOUSEUP", EVENT_BIT_MOUSEUP},
    {"@SCROLL", EVENT_BIT_SCROLL},
    {"@SELECT", EVENT_BIT_SELECT},
    {"@SHOW", EVENT_BIT_SHOW},
    {"@PREANIMATE", EVENT_BIT_PREANIMATE},
    {"@ANIMATE", EVENT_BIT_ANIMATE},
    {"@PREDRAW", EVENT_BIT_PREDRAW},
    {"@DRAW", EVENT_BIT_DRAW},
    {"@PREGAINFOCUS", EVENT_BIT_PREGAINFOCUS},
    {"@GAINFOCUS", EVENT_BIT_GAINFOCUS},
    {"@PRELOSEFOCUS", EVENT_BIT_PRELOSEFOCUS},
    {"@LOSEFOCUS", EVENT_BIT_LOSEFOCUS},
};

int EventLabelCount()
{
    return (int)(sizeof(eventLabels) / sizeof(eventLabels[0]));
}

const char *EventLabelGet(int index, uint32_t *bit)
{
    if (index < 0 || index >= EventLabelCount())
        return nullptr;
    if (bit)
        *bit = eventLabels[index].bit;
    return eventLabels[index].label;
}

uint32_t EventLabelBit(const char *label)
{
    for (const auto &e : eventLabels)
        if (label && strcasecmp(e.label, label) == 0)
            return e.bit;
    return 0;
}

// ---- code owners and labels ----

static bool ScriptIs(const Res *r)
{
    return r && scriptType >= 0 && ResTypeIsA(r->rTypeID, scriptType);
}

Script *EventCodeOwner(Res *r)
{
    if (!r || r->rScriptID < 0)
        return nullptr;
    Res *owner = r->rScriptID == r->rID ? r : ResByID(r->rScriptID);
    return ScriptIs(owner) ? (Script *)owner : nullptr;
}

uint32_t EventOwnerFlags(Res *r)
{
    Script *owner = EventCodeOwner(r);
    return owner ? owner->sEventFlags : 0;
}

// Labels found before, by script and label text. The first label of a list
// that equals a text ignoring case is the same for every text that equals it
// ignoring case, so an entry is trusted while no list has changed since
// (eventLabelsChanged) and the text still equals its label ignoring case.
struct EventFound {
    const Script *owner;
    PROPERTY *label;
    uint32_t stamp;
};

enum { EVENT_FOUND_SIZE = 256 };
static EventFound eventFound[EVENT_FOUND_SIZE];
static uint32_t eventLabelsChanged = 1;   // bumped whenever a label list changes

static void EventLabelsChanged()
{
    eventLabelsChanged++;
}

PROPERTY *EventFindLabel(Script *owner, const char *label)
{
    if (!owner)
        return nullptr;
    uintptr_t h = ((uintptr_t)owner >> 3 ^ (uintptr_t)label >> 2) % EVENT_FOUND_SIZE;
    EventFound &found = eventFound[h];
    if (found.owner == owner && found.stamp == eventLabelsChanged &&
        (found.label->pName->sText == label || strcasecmp(found.label->pName->sText, label) == 0))
        return found.label;
    // Scripts name labels with string constants, usually the very string the
    // compiled label's name is.
    for (PROPERTY *p = owner->pList; p; p = p->pNext) {
        if (p->pName->sText == label || strcasecmp(p->pName->sText, label) == 0) {
            found = {owner, p, eventLabelsChanged};
            return p;
        }
    }
    return nullptr;
}

// ---- delivery ----

enum { EVENT_VALUES_INLINE = 16 };

// The label's public string for the parameters, as SStrCreate makes it. The
// engine sends the same few labels all the time: the string made for a
// label's address before (kept by handle, which outlives any header) is taken
// again while it is alive with that very text, which is what interning would
// find, without the hashing.
enum { EVENT_LABEL_STRINGS = 64 };
static uint32_t eventLabelStrings[EVENT_LABEL_STRINGS];

static SStr *EventLabelString(const char *label)
{
    uint32_t &slot = eventLabelStrings[((uintptr_t)label >> 2) % EVENT_LABEL_STRINGS];
    SStr *s = SStrFromHandle(slot);
    if (s && s->sNum >= 1 && strcmp(s->sText, label) == 0) {
        s->sNum++;
        return s;
    }
    s = SStrCreate(label, -1, 1);
    slot = SStrGetHandle(s);
    return s;
}

static int eventDeliveryOff;

void EventDeliveryEnable(int enabled)
{
    eventDeliveryOff = !enabled;
}

int ResParseEvent(Res *r, const char *label, uint32_t bit, const char *types, ...)
{
    if (eventDeliveryOff)
        return 0;
    if (!label)
        label = "";
    if (!r) {
        LogPrintf(LOG_ERROR, "ResParseEvent: Called with r==NULL, label=%s, bit=%x\n", label, bit);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    Script *owner = EventCodeOwner(r);
    if (!owner || !CodeReady())
        return 0;

    // The parameter list: SELF, the label, then the further values; on the
    // stack unless there are many.
    if (!types)
        types = "";
    size_t most = strlen(types) + 2;
    CodeValue smallList[EVENT_VALUES_INLINE];
    SStr *smallMade[EVENT_VALUES_INLINE];
    std::vector<CodeValue> bigList;
    std::vector<SStr *> bigMade;
    CodeValue *list = smallList;
    SStr **made = smallMade;
    if (most > EVENT_VALUES_INLINE) {
        bigList.resize(most);
        bigMade.resize(most);
        list = bigList.data();
        made = bigMade.data();
    }
    int n = 0, strings = 0;
    made[strings++] = EventLabelString(label);
    list[n++] = {CODE_TYPE_RESID, r->rID};
    list[n++] = {CODE_TYPE_STR, (int32_t)SStrGetHandle(made[0])};
    va_list ap;
    va_start(ap, types);
    for (const char *t = types; *t; t++) {
        switch (*t) {
        case 'd':
            list[n++] = {CODE_TYPE_INT, va_arg(ap, int)};
            break;
        case 'r':
            list[n++] = {CODE_TYPE_RESID, va_arg(ap, int)};
            break;
        case 's': {
            const char *text = va_arg(ap, const char *);
            made[strings] = SStrCreate(text, -1, 1);
            list[n++] = {CODE_TYPE_STR, (int32_t)SStrGetHandle(made[strings++])};
            break;
        }
        default:
            LogPrintf(LOG_ERROR, "ResParseEvent: Unknown type %c for %d:%s, %s, %s\n", *t, r->rID, ResNameOf(r),
                      label, types);
            break;
        }
    }
    va_end(ap);
    int base = iState->paramBase;
    CodeValue *params = InterpParams(base + n + 1) + base;
    memcpy(params, list, sizeof(CodeValue) * (size_t)n);
    params[n] = {CODE_TYPE_NONE, 0};
    interpArgCount = n;

    int block = 0;
    if (!bit || (owner->sEventFlags & bit)) {
        if (PROPERTY *p = EventFindLabel(owner, label)) {
            if (Interp(label, p->pValue, r, &block)) {
                owner->sEventFlags &= ~(bit | EventLabelBit(label));
                LogPrintf(LOG_ERROR, "Qz Error in %s (%s); code deactivated.\n", ResNameOf(r), label);
            }
        }
    }
    for (int i = 0; i < strings; i++)
        SStrFree(made[i]);
    return block;
}

static int EventHook(Res *r, const char *label, uint32_t bit)
{
    return ResParseEvent(r, label, bit, "");
}

static const char *EventScriptName()
{
    return InterpRunning() ? InterpStateName() : nullptr;
}

void EventInit()
{
    EventLabelsChanged();
    resParseEventProc = EventHook;
    resTypeScriptNameProc = EventScriptName;
}

void EventUnInit()
{
    EventLabelsChanged();
    resParseEventProc = nullptr;
    resTypeScriptNameProc = nullptr;
}

// ---- compiling and decompiling labels ----

void (*scriptCompileErrorProc)(const char *scriptName, const char *label, int line, int rc);

static void ScriptCompileLabels(Script *s, const char *name)
{
    for (PROPERTY *p = s->pList; p; p = p->pNext) {
        if (p->pName->sText[0] != '@')
            continue;
        int rc = CodeCompileProperty(p, 1);
        uint32_t bit = EventLabelBit(p->pName->sText);
        if (rc) {
            s->sEventFlags &= ~bit;
            LogPrintf(LOG_ERROR, "  COMPILE ERROR %i: %s [%-10s]\n", rc, name, p->pName->sText);
            if (scriptCompileErrorProc) {
                const char *message;
                int line = CompileLastError(&message);
                scriptCompileErrorProc(name, p->pName->sText, p->pLine > 0 && line > 0 ? p->pLine + line - 1 : 0, rc);
            }
        } else {
            s->sEventFlags |= bit;
        }
    }
}

static void ScriptDecompileLabels(Script *s, const char *name)
{
    for (PROPERTY *p = s->pList; p; p = p->pNext) {
        if (p->pName->sText[0] != '@')
            continue;
        int rc = CodeDecompileProperty(p, 1);
        uint32_t bit = EventLabelBit(p->pName->sText);
        if (rc) {
            s->sEventFlags |= bit;
            LogPrintf(LOG_ERROR, "  DECOMP ERROR %i: %s [%-10s]\n", rc, name, p->pName->sText);
        } else {
            s->sEventFlags &= ~bit;
        }
    }
}

void CodeCompileRes(Res *r)
{
    if (Script *s = EventCodeOwner(r))
        ScriptCompileLabels(s, ResNameOf(r));
}

void CodeDecompileRes(Res *r)
{
    if (Script *s = EventCodeOwner(r))
        ScriptDecompileLabels(s, ResNameOf(r));
}

// ---- the label list ----

// Sorted by name ignoring case; an entry goes after those of an equal name.
static void PropertyInsert(Script *s, SStr *name, SStr *value, int line)
{
    EventLabelsChanged();
    PROPERTY *p = (PROPERTY *)ResDataAllocFor(&s->sRes, sizeof(PROPERTY), RES_RECORD_ALIGN);
    p->pName = name;
    p->pValue = value;
    p->pLine = line;
    PROPERTY **link = &s->pList;
    while (*link && strcasecmp((*link)->pName->sText, name->sText) <= 0)
        link = &(*link)->pNext;
    p->pNext = *link;
    *link = p;
}

void PropertyFree(PROPERTY **list, PROPERTY *entry)
{
    EventLabelsChanged();
    PROPERTY **link = list;
    while (*link && *link != entry)
        link = &(*link)->pNext;
    if (!*link) {
        LogPrintf(LOG_ERROR, "PropertyFree: PROPERTY pointer not found in pList\n");
        return;
    }
    *link = entry->pNext;
    SStrFree(entry->pName);
    SStrFree(entry->pValue);
}

// ---- the Script type ----

static Res *ScriptAlloc(const char *name, ResID id, int flags)
{
    // A script file that is not there is no resource when the caller asked
    // for quiet loading.
    if (name && (flags & RES_LOAD_QUIET) && XFileFindPath(name, nullptr, 0) != XFILE_STATUS_OK)
        return nullptr;
    Script *s = (Script *)ResRecordAlloc((int)sizeof(Script));
    EventLabelsChanged();   // a new script may sit where a released one was
    s->pList = nullptr;
    s->sEventFlags = 0;
    s->sCodeHolderID = -1;
    s->sRes.rScriptID = -1;
    return &s->sRes;
}

static void ScriptFree(Res *r)
{
    EventLabelsChanged();
    Script *s = (Script *)r;
    while (s->pList)
        PropertyFree(&s->pList, s->pList);
}

// The reader of script text: bytes of the file with look-back, and the
// fatal end of the file.
struct ScriptReader {
    XFile *file;
    Res *r;
    Res *target;
    char *block;
    int length;

    int Next()
    {
        unsigned char c;
        if (XFileRead(file, &c, 1, nullptr) != 1)
            ResFatal("ScriptRead: %s %s - Unexpected end of file\n", ResNameOf(r), ResNameOf(target));
        return c;
    }

    // The next byte without taking it, -1 at the end.
    int Peek()
    {
        unsigned char c;
        if (XFileRead(file, &c, 1, nullptr) != 1)
            return -1;
        XFileSeek(file, -1, SEEK_CUR);
        return c;
    }

    void Put(int c)
    {
        if (length >= SCRIPT_BLOCK_MAX - 1)
            ResFatal("ScriptRead: %s - Maximum script length exceeded\n", ResNameOf(r));
        block[length++] = (char)c;
    }

    int Copy()
    {
        int c = Next();
        Put(c);
        return c;
    }
};

static bool ScriptBlank(int c)
{
    return c >= 0x01 && c <= 0x20;
}

// Copies one block from its '{' to the matching '}'. Braces inside strings,
// character constants and comments do not count; inside a string a
// backslash takes the next byte.
static void ScriptReadBlock(ScriptReader &in)
{
    in.length = 0;
    in.Put('{');
    int depth = 1;
    while (depth > 0) {
        int c = in.Copy();
        if (c == '"') {
            for (;;) {
                c = in.Copy();
                if (c == '\\')
                    in.Copy();
                else if (c == '"')
                    break;
            }
        } else if (c == '\'') {
            // 'x' is one unit; any other quote is an ordinary byte.
            int c1 = in.Peek();
            if (c1 > 0) {
                in.Next();
                if (in.Peek() == '\'') {
                    in.Put(c1);
                    in.Copy();
                } else {
                    XFileSeek(in.file, -1, SEEK_CUR);
                }
            }
        } else if (c == '/' && in.Peek() == '/') {
            while (c != '\n' && c != '\r')
                c = in.Copy();
        } else if (c == '/' && in.Peek() == '*') {
            in.Copy();
            int previous = 0;
            while (!(previous == '*' && c == '/')) {
                previous = c;
                c = in.Copy();
            }
        } else if (c == '{') {
            depth++;
        } else if (c == '}') {
            depth--;
        }
    }
}

static int ScriptRead(Res *target, Res *r, XFile *file)
{
    Script *s = (Script *)target;
    s->sCodeHolderID = r->rID;
    ScriptReader in{file, r, target, (char *)ScratchAlloc(SCRIPT_BLOCK_MAX), 0};
    while (in.Next() != '{') {
    }
    for (;;) {
        int c = in.Next();
        while (ScriptBlank(c))
            c = in.Next();
        if (c == '}')
            break;
        char label[SCRIPT_LABEL_MAX + 1];
        int n = 0;
        bool cut = false;
        for (; c != '{'; c = in.Next()) {
            if (ScriptBlank(c))
                continue;
            if (n < SCRIPT_LABEL_MAX)
                label[n++] = (char)c;
            else
                cut = true;
        }
        label[n] = 0;
        // Counted only for whoever reports compile errors by file line (the
        // checking tool): a count from the file's start for every label.
        int line = scriptCompileErrorProc ? XFileLineNumber(file) : 0;
        if (cut)
            LogPrintf(LOG_ERROR, "ScriptRead: %s - label longer than %d characters cut to \"%s\"\n", ResNameOf(r),
                      SCRIPT_LABEL_MAX, label);
        ScriptReadBlock(in);
        PropertyInsert(s, SStrCreate(label, n, 1), SStrCreate(in.block, in.length, 1), line > 0 ? line : 0);
    }
    CodeCompileRes(target);
    ScratchFree(in.block, SCRIPT_BLOCK_MAX);
    if (target != r)
        target->rScriptID = -1;
    ResParseEvent(r, "@setup", EVENT_BIT_SETUP, "");
    return 1;
}

static void ScriptInitProc(Res *r, int flags)
{
    ResBaseInit(r, flags);
    r->rScriptID = r->rID;
    if (!r->rName || (r->rFlags & RES_CREATED))
        return;
    XFile *file = nullptr;
    int status = XFileOpen(&file, r->rName, XFILE_FLAG_READ);
    if (status != XFILE_STATUS_OK)
        ResFatal("ScriptInitProc: %s - XFile error %s\n", ResNameOf(r), XFileStatusText(status));
    ScriptRead(r, r, file);
    XFileClose(&file);
    if (!(flags & RES_LOAD_PROPS_FOLLOW))
        ResPropLoadCompanion(r, flags);
}

// Writes the labels back as text, each label and its event code indented
// inside the script's braces. Event code comes from the decompiler at every
// save, so its layout is the same each time; every other block (plain text,
// code that did not compile) goes out exactly as it was read, without the
// indentation, or it would move right at each save. A label that cannot be
// decompiled stays compiled; it is written as an empty block with a note,
// which reads back.
static int ScriptWrite(Res *r, XFile *file)
{
    Script *s = (Script *)r;
    Res *holder = ResByID(s->sCodeHolderID);
    const char *name = ResNameOf(holder ? holder : r);
    std::vector<const PROPERTY *> regenerated;
    for (PROPERTY *p = s->pList; p; p = p->pNext)
        if (p->pName->sText[0] == '@' && CodeIsCompiled(p))
            regenerated.push_back(p);
    ScriptDecompileLabels(s, name);
    XFilePrintf(file, "{");
    XFileIndent(file, 2);
    for (PROPERTY *p = s->pList; p; p = p->pNext) {
        XFilePrintf(file, "\n%s\n", p->pName->sText);
        if (CodeIsCompiled(p)) {
            XFilePrintf(file, "{ /* this label could not be decompiled */ }");
        } else if (std::find(regenerated.begin(), regenerated.end(), p) != regenerated.end()) {
            XFileWrite(file, p->pValue->sText, p->pValue->sLength, nullptr);
        } else {
            int indent = file->xfIndent;
            XFileIndent(file, -indent);
            XFileWrite(file, p->pValue->sText, p->pValue->sLength, nullptr);
            XFileIndent(file, indent);
        }
    }
    XFileIndent(file, -2);
    XFilePrintf(file, "\n}");
    ScriptCompileLabels(s, name);
    return 1;
}

int ScriptType()
{
    // The type table may have been made anew since (the tests do so).
    if (scriptType >= 0 && ResTypeGet(scriptType) && strcmp(ResTypeGet(scriptType)->rtName, "Script") == 0)
        return scriptType;
    scriptType = ResTypeCreate("Script", RESTYPE_VIRTUAL, nullptr, ScriptAlloc, ScriptFree, ScriptInitProc,
                               nullptr, nullptr, nullptr, ResBaseType());
    ResTypeSetReadProc(scriptType, ScriptRead);
    ResTypeSetWriteProc(scriptType, ScriptWrite);
    ResTypeExtRegister("qz", scriptType);
    return scriptType;
}

// ---- boot ----

bool ScriptBoot()
{
    // The start-up script is loaded like any resource: a game without one
    // takes the resource manager's fatal path for a missing file.
    Res *r = ResAlloc("autoexec.qz", 0);
    if (!r)
        return false;
    sys.sysAutoexecID = r->rID;
    ResParseEvent(r, "@BOOT", 0, "");
    return true;
}
