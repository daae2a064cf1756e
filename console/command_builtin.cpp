// The built-in console commands, registered in their fixed order. Commands
// whose subsystem has not arrived yet say so on the warning channel and do
// nothing else.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "audio/mixer.h"
#include "console/bind.h"
#include "console/command.h"
#include "console/console.h"
#include "console/cvar.h"
#include "core/log.h"
#include "core/scratch.h"
#include "core/str.h"
#include "core/system.h"
#include "data/strtable.h"
#include "fs/xfile.h"
#include "gui/gui.h"
#include "input/input.h"
#include "print/print.h"
#include "res/res.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "script/bytecode.h"
#include "script/event.h"
#include "script/lex.h"
#include "script/registry.h"
#include "script/sstr.h"
#include "script/sysvar.h"

// The output format and, channel by channel, every queued sound with its
// position, taken under the mixer's lock.
static void CmdAudioInfo(Command *cmd, const char *args)
{
    ConsolePrintf("Audio Info:\n");
    // The lock is held across the whole walk so the mixer cannot change the channel lists while
    // they print. No path returns before the unlock.
    AudioMixerLock();
    if (AudioSurface *p = AudioGetPrimary())
        ConsolePrintf("Primary Surface: %d kHz, %dbit, stereo=%d, %d channels\n", p->asFrequency / 1000,
                      p->asSampleSize * 8, p->asStereo, AudioChannelCount());
    // The loop stops at the first channel with no queued stream, so channels after an empty one
    // are not listed.
    for (int c = 0; c < AudioChannelCount() && AudioChannelHead(c); c++) {
        AudioStream *s = AudioChannelHead(c);
        for (bool first = true; s; first = false) {
            char prefix[8];
            // Only a channel's first stream carries the channel number, for example "03." for
            // channel 3. Later streams get three blanks.
            snprintf(prefix, sizeof(prefix), first ? "%02d." : "   ", c);
            const AudioSurface *a = s->stSurface;
            // A stream linked to itself is printed once with "(looped)", and the walk stops there
            // instead of printing it forever.
            bool looped = s->stNext == s;
            ConsolePrintf("%s %2dKhz %2db 0x%08x %s%s (%d/%d bytes)\n", prefix, a->asFrequency / 1000,
                          a->asSampleSize * 8, (unsigned)(uintptr_t)a, a->asName ? a->asName : "(null)",
                          looped ? " (looped)" : "", (int)s->stPosition, (int)a->asDataSize);
            s = looped ? nullptr : s->stNext;
        }
    }
    AudioMixerUnlock();
}

static void CmdSet(Command *cmd, const char *args)
{
    // The value may be longer than a variable holds: the variable cuts it and says so.
    char name[256], value[1024];
    const char *rest = StrGetToken(args, name, sizeof(name));
    // Both a name and some text after it are required; otherwise only the usage line prints.
    if (!name[0] || !rest || !rest[0]) {
        ConsolePrintf("Usage: Set <cvar> <value>.\n");
        return;
    }
    // For a quoted value such as set Title "two words", the variable is found or allocated here
    // and set as a string. An unquoted value goes through CVarSet with the token instead.
    int quoted = rest[0] == '"';
    StrGetToken(rest, value, sizeof(value));
    CVar *cv = quoted ? CVarFind(name) : CVarSet(name, value);
    if (quoted) {
        if (!cv)
            cv = CVarAlloc(name);
        CVarSetString(cv, value);
    }
    // Only a value set from a command file gets the save flag; typing set at the console does not
    // add it.
    if (cv && CommandFromFile())
        cv->flags |= CVAR_FLAG_SAVE;
}

static void CmdBindClear(Command *cmd, const char *args)
{
    // The count is printed before the list is emptied, so it shows how many bindings were removed.
    ConsolePrintf("Clearing bindlist (was %d entries)\n", BindCount());
    BindClearAll();
}

static void CmdBind(Command *cmd, const char *args)
{
    char key[256];
    const char *text = StrGetToken(args, key, sizeof(key));
    // The fixed name table: bind lines in autoexec.cfg run before the input
    // module has started.
    int code = key[0] ? InputNameTableFind(key) : -1;
    if (code < 0 || !text || !text[0]) {
        ConsolePrintf("Usage: Bind <key> <command>.\n");
        return;
    }
    // The whole remaining text, command and arguments, goes to BindCreate and is echoed back on
    // success.
    if (BindCreate(code, text))
        ConsolePrintf("Command \"%s\" Bound to %s\n", text, key);
    else
        ConsolePrintf("Command %s doesnt exist\n", text);
}

static void CmdBindList(Command *cmd, const char *args)
{
    // Listed in input-code order. A code with no name gets a blank first column. Only the press
    // command and the arguments are shown.
    for (int i = 0; i < BindCount(); i++) {
        Bind *b = BindGet(i);
        const char *name = InputCodeToName(b->bCode);
        ConsolePrintf("%-20s %s %s\n", name ? name : "", b->bPress ? b->bPress->name : "", b->bArgs);
    }
    ConsolePrintf("%d key bindings\n", BindCount());
}

static void CmdToggleConsole(Command *cmd, const char *args)
{
    CVar *cv = CVarFind("DebugConsole");
    // DebugConsole is created at 0 on first use, so the first toggle turns it on.
    if (!cv)
        cv = CVarCreateInt("DebugConsole", 0, 0);
    // Any nonzero value, say 5, becomes 0, and 0 becomes 1.
    CVarSetInt(cv, CVarGetIntValue(cv) == 0 ? 1 : 0);
}

// Listing filter: names that begin with the prefix, ignoring case.
static bool CmdPrefixMatches(const char *name, const char *prefix)
{
    size_t n = strlen(prefix);
    // An empty prefix matches every name. "cv" matches "CVarList" and "cvarlist" alike.
    return n == 0 || strncasecmp(name, prefix, n) == 0;
}

static void CmdCVarList(Command *cmd, const char *args)
{
    char prefix[256];
    // With no argument the prefix is empty, so everything is listed.
    StrGetToken(args, prefix, sizeof(prefix));
    for (int i = 0; i < CVarCount(); i++) {
        CVar *cv = CVarGet(i);
        if (CmdPrefixMatches(cv->name, prefix))
            ConsolePrintf("[%X] %-25s %s\n", cv->flags, cv->name, CVarGetText(cv));
    }
    // The closing count is the total number of variables, not the number that matched the prefix;
    // cmdlist below does the same.
    ConsolePrintf("%d cvars\n", CVarCount());
}

static void CmdCmdList(Command *cmd, const char *args)
{
    char prefix[256];
    StrGetToken(args, prefix, sizeof(prefix));
    for (int i = 0; i < CommandCount(); i++) {
        Command *c = CommandGet(i);
        if (CmdPrefixMatches(c->name, prefix))
            ConsolePrintf("%s\n", c->name);
    }
    ConsolePrintf("%d commands\n", CommandCount());
}

static void CmdConstList(Command *cmd, const char *args)
{
    ConsolePrintf("Listing Qz constants:\n");
    CodeSysVarDump();
}

static void CmdFunctionList(Command *cmd, const char *args)
{
    ConsolePrintf("Listing Qz functions:\n");
    // FUNCTION_COUNT entries are listed in table order. Each line is the return type padded to 6,
    // the name padded to 20, then "type name" pairs separated by ", ".
    for (int i = 0; i < FUNCTION_COUNT; i++) {
        const FunctionDef *fn = FunctionGet(i);
        std::string line;
        char piece[256];
        snprintf(piece, sizeof(piece), "%-6s %-20s(", FunctionTypeName(fn->fdReturnType), fn->fdName);
        line += piece;
        for (int k = 0; k < FunctionParamCount(fn); k++) {
            // The name array has only FUNCTION_PARAM_NAME_MAX slots, so the index is checked
            // before reading it. A parameter past that, or with a null name, prints its type
            // alone.
            const char *name = k < FUNCTION_PARAM_NAME_MAX && fn->fdParamNames[k] ? fn->fdParamNames[k] : "";
            snprintf(piece, sizeof(piece), "%s%s %s", k ? ", " : "", FunctionTypeName(fn->fdParamTypes[k]), name);
            line += piece;
        }
        ConsolePrintf("%s)\n", line.c_str());
    }
}

// ---- scripts ----

// The Script resource serving a resource named in the arguments; null when
// there is none, after the message for a resource that is not loaded.
static Script *CmdFindScript(const char *args, const char *notFound, Res **out)
{
    char name[256];
    StrGetToken(args, name, sizeof(name));
    Res *r = ResAlloc(name, RES_LOAD_FIND_ONLY);
    *out = r;
    if (!r) {
        // notFound is used as the format string and gets the name as its one argument.
        LogPrintf(LOG_DEBUG, notFound, name);
        return nullptr;
    }
    return EventCodeOwner(r);
}

static void CmdTrace(Command *cmd, const char *args)
{
    Res *r;
    Script *s = CmdFindScript(args, "Unable to trace %s - resource not found\n", &r);
    if (!s)
        return;
    // Each trace call flips the snoop bit, and the message reports the state it now has.
    s->sEventFlags ^= EVENT_BIT_SNOOP;
    LogPrintf(LOG_DEBUG, (s->sEventFlags & EVENT_BIT_SNOOP) ? "Starting trace on %s\n" : "Stopping trace on %s\n",
              ResNameOf(r));
}

// Every event label of the resource's script, disassembled or dumped, on
// the qzsnoop channel.
static void CmdListScripts(const char *args, const char *heading, bool dump)
{
    Res *r;
    Script *s = CmdFindScript(args, "Unable to locate %s - resource not found\n", &r);
    // Only a missing resource returns early. A resource with no script still prints the heading,
    // then no labels.
    if (!r)
        return;
    LogPrintf(LOG_QZSNOOP, heading, ResNameOf(r));
    for (PROPERTY *p = s ? s->pList : nullptr; p; p = p->pNext) {
        // Only properties whose names begin with '@' are event labels; every other property is
        // skipped.
        if (p->pName->sText[0] != '@')
            continue;
        LogPrintf(LOG_QZSNOOP, "%s\n", p->pName->sText);
        if (!CodeIsCompiled(p))
            LogPrintf(LOG_QZSNOOP, "{ uncompiled script }\n");
        else if (dump)
            CodeDump(p->pValue, 1);
        else
            Disassemble(p->pValue, 1);
    }
}

static void CmdDisassemble(Command *cmd, const char *args)
{
    CmdListScripts(args, "Disassembling scripts for %s\n", false);
}

static void CmdDump(Command *cmd, const char *args)
{
    CmdListScripts(args, "Dumping scripts for %s\n", true);
}

static void CmdNextFrame(Command *cmd, const char *args)
{
    SystemAnimateOnce();
}

static void CmdNothing(Command *cmd, const char *args)
{
}

static void CmdSystem(Command *cmd, const char *args)
{
    ConsolePrintf("System Stats:\n");
    ConsolePrintf("%-20s = %d named, %d id's\n", "Resources", ResNamedCount(), ResNextID() % RES_ID_BUCKETS);
    ConsolePrintf("%-20s = %d\n", "Resource Stack Size", ResMarkCount());
    ConsolePrintf("%-20s = %d\n", "Dropped Frames", sys.sysDroppedFrames);
    int open = 0, handles = 0;
    // Fills in both counts: open files and the handles behind them.
    XFileCountOpen(&open, &handles);
    ConsolePrintf("%-20s = %d (%d handles)\n", "Open Files", open, handles);
    char stats[256];
    ScratchStatsText(stats, sizeof(stats));
    ConsolePrintf("%-20s = %s\n", "Scratch Buffers", stats);
    ConsolePrintf("%-20s = %d.%d\n", "Engine Version", SYSTEM_VERSION_MAJOR, SYSTEM_VERSION_MINOR);
}

static void CmdExec(Command *cmd, const char *args)
{
    // The argument text is passed whole as the file name, without tokenizing. Nesting is limited
    // by CommandParseFile's depth check.
    CommandParseFile(args);
}

static void CmdPrintTest(Command *cmd, const char *args)
{
    PrintTest();
}

static void CmdQuit(Command *cmd, const char *args)
{
    LogPrintf(LOG_BOOT, "Quit command entered on console, shutting down\n");
    SystemQuit();
}

static void CmdSysVarCreate(Command *cmd, const char *args)
{
    char name[256], value[256];
    StrGetToken(StrGetToken(args, name, sizeof(name)), value, sizeof(value));
    LogPrintf(LOG_ERROR, "CommandSysVarCreate: Sorry bub it no worky.\n");
}

static void CmdLog(Command *cmd, const char *args)
{
    char channel[256], state[256];
    StrGetToken(StrGetToken(args, channel, sizeof(channel)), state, sizeof(state));
    // on and off match in any case. Any other state, or an empty channel, falls through to the
    // usage text.
    int on = StrICmp(state, "on") == 0;
    int off = StrICmp(state, "off") == 0;
    // A confirmation prints only when LogChannelSwitch reports success; otherwise the usage line
    // and every channel name are printed.
    if ((on || off) && channel[0] && LogChannelSwitch(channel, on)) {
        for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++) {
            // The table is searched so the confirmation shows the channel's stored spelling rather
            // than what was typed.
            if (StrICmp(LogChannelName(i), channel) == 0) {
                ConsolePrintf(on ? "Log Channel %s On.\n" : "Log Channel %s Off.\n", LogChannelName(i));
                break;
            }
        }
        return;
    }
    ConsolePrintf("Usage: Log channelName on|off\nChannels:\n");
    for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++)
        ConsolePrintf("  %s\n", LogChannelName(i));
}

// ---- resources ----

// A resource argument: a loaded resource of that name, else the one with that
// decimal identifier. A negative number, or 0 written other than as "0",
// names none.
static Res *CmdFindRes(const char *text)
{
    // The name lookup comes first, so a resource named "12" wins over the resource with identifier
    // 12.
    Res *r = ResAlloc(text, RES_LOAD_FIND_ONLY);
    if (r)
        return r;
    // atoi reads leading digits: "7x" gives 7 and names resource 7, while "abc" gives 0, which is
    // rejected because the text is not "0".
    int id = atoi(text);
    if (id < 0 || (id == 0 && strcmp(text, "0") != 0))
        return nullptr;
    return ResByID(id);
}

static void CmdStatFailed(Res *r, const ResPropDesc *d, const char *getter)
{
    LogPrintf(LOG_WARNING, "unable to retrieve property %s from %s (%s failed)\n", d->pdName, ResNameOf(r), getter);
}

static void CmdStatProperty(Res *r, const ResPropDesc *d)
{
    const char *name = d->pdName;
    switch (d->pdType) {
    case RESPROP_TYPE_INT:
    case RESPROP_TYPE_BOOL: {
        int value;
        // A getter that fails logs a warning naming the getter, and no line is printed for that
        // property.
        if (!ResPropGetInt(r, name, &value, 0))
            return CmdStatFailed(r, d, "ResPropGetInt");
        // INT and BOOL share one getter; only the label printed differs.
        ConsolePrintf("%-9s %-20s = %d\n", d->pdType == RESPROP_TYPE_INT ? "INT" : "BOOL", name, value);
        return;
    }
    case RESPROP_TYPE_STR: {
        char *str = nullptr;
        if (!ResPropGetResStr(r, name, &str, 0))
            return CmdStatFailed(r, d, "ResPropGetResStr");
        // The string's address is printed with its text and length. A null string shows as empty
        // with 0 bytes.
        ConsolePrintf("%-9s %-20s = 0x%08X: \"%s\" %d bytes\n", "STR", name, (unsigned)(uintptr_t)str,
                      str ? str : "", str ? (int)strlen(str) : 0);
        return;
    }
    case RESPROP_TYPE_STRID: {
        int id;
        if (!ResPropGetStrID(r, name, &id, 0))
            return CmdStatFailed(r, d, "ResPropGetStrID");
        ConsolePrintf("%-9s %-20s = ID: %d \"%s\"\n", "STRID", name, id, StrTableGet(id));
        return;
    }
    case RESPROP_TYPE_RESID: {
        ResID id;
        if (!ResPropGetResID(r, name, &id, 0))
            return CmdStatFailed(r, d, "ResPropGetResID");
        // A referenced resource that no longer exists shows as "<RELEASED>".
        Res *target = ResByID(id);
        ConsolePrintf("%-9s %-20s = ID: %d \"%s\"\n", "RESID", name, id, target ? ResNameOf(target) : "<RELEASED>");
        return;
    }
    default:
        ConsolePrintf("%-9s %-20s = %s\n", "UNDEFINED", name, "(not displayable)");
        return;
    }
}

static void CmdStat(Command *cmd, const char *args)
{
    char name[256];
    StrGetToken(args, name, sizeof(name));
    ConsolePrintf("Stat'ing resource:\n");
    Res *r = CmdFindRes(name);
    if (!r) {
        LogPrintf(LOG_DEBUG, "Unable to locate %s - resource not found\n", name);
        return;
    }
    ResType *t = ResTypeGet(r->rTypeID);
    ConsolePrintf("ID:%d %s (0x%08X) Type:%d - %s\n", r->rID, ResNameOf(r), (unsigned)(uintptr_t)r, r->rTypeID,
                  t ? t->rtName : "???");
    // The resource's own type is listed first, then each parent in turn. Each property list ends
    // at the first entry whose type is 0.
    for (; t; t = ResTypeGet(t->rtParentID))
        for (ResPropDesc *d = t->rtPropList; d && d->pdType; d++)
            CmdStatProperty(r, d);
}

// ---- the GUI tree ----

// One node's line: "%4d %c (%4d,%3d) [%4dx%4d] ", the tree's indentation
// for depth 1 and deeper, the name.
static void CmdGuiDirLine(Gui *node, int depth)
{
    ConsolePrintf("%4d %c (%4d,%3d) [%4dx%4d] ", node->gRes.rID, node->gHidden ? 'H' : ' ', node->gX, node->gY,
                  node->gWidth, node->gHeight);
    // Depth 0 gets no tree marks. Depth 1 gets " +-", and depth 3 gets " | " twice and then " +-".
    if (depth >= 1) {
        for (int i = 1; i < depth; i++)
            ConsolePrintf(" | ");
        ConsolePrintf(" +-");
    }
    ConsolePrintf("%s\n", ResNameOf(&node->gRes));
}

// The node and its following siblings, each followed by its children when
// recursive. Nothing here runs a script, so the walk may hold records. A node
// is listed once: links that come back to a listed one run in a circle, and
// the list ends there.
static void CmdGuiDirList(Gui *node, int depth, bool recursive, std::unordered_set<ResID> *listed)
{
    // insert reports false for an identifier already in the set, which ends the sibling walk. The
    // set is shared with every recursive call, so a node reached from any branch is listed once.
    for (; node && listed->insert(node->gRes.rID).second; node = GuiByID(node->gNextID)) {
        CmdGuiDirLine(node, depth);
        if (recursive)
            CmdGuiDirList(GuiByID(node->gChildID), depth + 1, true, listed);
    }
}

// guidir [resource] [/s]: the children of the resource, or the top-level
// nodes; "/s" lists the subtrees too.
static void CmdGuiDir(Command *cmd, const char *args)
{
    const char *rest = args;
    Gui *start = nullptr;
    bool named = false;
    // Arguments that start with '/' name no resource: "guidir /s" lists every top-level node with
    // its subtree.
    if (args[0] != '/') {
        char name[256];
        rest = StrGetToken(args, name, sizeof(name));
        // The named resource is used only if it is also a GUI node. Otherwise the listing falls
        // back to the top-level nodes under the "." heading.
        Res *r = name[0] ? CmdFindRes(name) : nullptr;
        if (Gui *parent = r ? GuiByID(r->rID) : nullptr) {
            ConsolePrintf("Gui_Dir: %s\n", ResNameOf(r));
            start = GuiByID(parent->gChildID);
            named = true;
        }
    }
    if (!named) {
        ConsolePrintf("Gui_Dir: .\n");
        start = GuiByID(guiRootID);
    }
    std::unordered_set<ResID> listed;
    // Recursion is on only when the remaining text equals "/s", ignoring case.
    CmdGuiDirList(start, 0, strcasecmp(rest, "/s") == 0, &listed);
}

static void CmdResSaveAs(Command *cmd, const char *args)
{
    char name[256], file[1024];
    // The first token names the resource and the second the output file. The save's result is not
    // checked.
    StrGetToken(StrGetToken(args, name, sizeof(name)), file, sizeof(file));
    Res *r = CmdFindRes(name);
    if (!r) {
        ConsolePrintf("Can't locate resource: %s\n", name);
        return;
    }
    ConsolePrintf("Saving '%s' as '%s'\n", ResNameOf(r), file);
    ResPropSaveFile(r, file, 0);
}

static void CmdResLoadAs(Command *cmd, const char *args)
{
    char type[1024], name[1024], file[1024];
    StrGetToken(StrGetToken(StrGetToken(args, type, sizeof(type)), name, sizeof(name)), file, sizeof(file));
    // Takes three tokens in order: type, name, file. A failed load is logged as a warning.
    if (!ResPropLoadFile(type, name, file))
        LogPrintf(LOG_WARNING, "resloadas: unable to load '%s' of type '%s' from '%s'\n", name, type, file);
}

static void CmdResList(Command *cmd, const char *args)
{
    ConsolePrintf("Resources by Name:\n");
    SplayTreeIterator names;
    // Resources by name come from the splay tree iterator, which is freed once the walk ends.
    ResNameIteratorCreate(&names);
    while (Res *r = (Res *)SplayTreeIteratorNext(&names))
        ConsolePrintf("%5d 0x%08X [%08x]%s (Type:%d)\n", r->rID, (unsigned)(uintptr_t)r, r->rNameHash, ResNameOf(r),
                      r->rTypeID);
    SplayTreeIteratorFree(&names);
    ConsolePrintf("\n");
    ConsolePrintf("Resources by ID:\n");
    int mark = 0;
    // Buckets are walked in order, and the walk stops at the first empty bucket.
    for (int b = 0; b < RES_ID_BUCKETS; b++) {
        Res *r = ResBucketFirst(b);
        if (!r)
            break;
        // Before each resource, every mark whose top address is at or below it is printed. mark
        // only moves forward, so each mark prints at most once, and marks past the last resource
        // never print.
        for (; mark < ResMarkCount() && (uintptr_t)ResMarkGet(mark)->rmTop <= (uintptr_t)r; mark++)
            ConsolePrintf("<+---- MARK: %s ----+>\n", ResMarkGet(mark)->rmLabel);
        ConsolePrintf("%5d 0x%08X %s (Type:%d)\n", r->rID, (unsigned)(uintptr_t)r, ResNameOf(r), r->rTypeID);
    }
    ConsolePrintf("\n");
}

static void CmdResPropSet(Command *cmd, const char *args)
{
    char name[256], prop[256], value[1024];
    StrGetToken(StrGetToken(StrGetToken(args, name, sizeof(name)), prop, sizeof(prop)), value, sizeof(value));
    Res *r = CmdFindRes(name);
    if (!r) {
        ConsolePrintf("Can't locate resource: %s\n", name);
        return;
    }
    ResPropDesc *d = ResPropFind(r, prop);
    if (!d) {
        ConsolePrintf("Resource %s does not have a property called %s\n", ResNameOf(r), prop);
        return;
    }
    // The value is converted by the property's type. INT and BOOL use atoi, so "abc" sets 0. STR
    // copies the text. RESID resolves the value by CmdFindRes rules. Any other type is refused
    // with a message.
    switch (d->pdType) {
    case RESPROP_TYPE_INT:
    case RESPROP_TYPE_BOOL:
        ResPropSetInt(r, prop, atoi(value), 0);
        break;
    case RESPROP_TYPE_STR:
        ResPropCopyStr(r, prop, value, 0);
        break;
    case RESPROP_TYPE_RESID:
        if (Res *target = CmdFindRes(value))
            ResPropSetResID(r, prop, target->rID, 0);
        else
            ConsolePrintf("Can't locate resource: %s\n", value);
        break;
    default:
        ConsolePrintf("Sorry, I have no idea how to manipulate %s.%s\n", ResNameOf(r), prop);
        break;
    }
}

static void CmdResParseEvent(Command *cmd, const char *args)
{
    char name[256], label[256];
    StrGetToken(StrGetToken(args, name, sizeof(name)), label, sizeof(label));
    Res *r = CmdFindRes(name);
    if (!r) {
        ConsolePrintf("Can't locate resource: %s\n", name);
        return;
    }
    ResParseEvent(r, label, 0, "");
}

static void CmdResTypeList(Command *cmd, const char *args)
{
    ConsolePrintf("Resource Types by ID:\n");
    for (int i = 0; i < ResTypeCount(); i++) {
        ResType *t = ResTypeGet(i);
        const bool present[8] = {t->rtAllocProc != nullptr, t->rtCopyProc != nullptr, t->rtDrawProc != nullptr,
                                 t->rtFreeProc != nullptr,  t->rtInitProc != nullptr, t->rtLoadedProc != nullptr,
                                 t->rtReadProc != nullptr,  t->rtWriteProc != nullptr};
        // Nine bytes hold the eight marks and the closing NUL.
        char procs[9] = "--------";
        for (int k = 0; k < 8; k++)
            if (present[k])
                procs[k] = "ACDFILRW"[k];
        // An unknown parent prints an empty name in the brackets.
        ResType *parent = ResTypeGet(t->rtParentID);
        ConsolePrintf("  ID%5d - %-20s %s derived from ID:%d (%s)\n", i, t->rtName, procs, t->rtParentID,
                      parent ? parent->rtName : "");
    }
    ConsolePrintf("\n");
}

void CommandRegisterBuiltins()
{
    // Registration follows table order. Aliases share a handler: "?" and "cmdlist", "disass" and
    // "disasm", "guidir" and "gui_dir", "flist" and "functionlist", "nextframe" and "nf".
    static const struct {
        const char *name;
        CommandHandler handler;
    } builtins[] = {
        {"set", CmdSet},
        {"bindclear", CmdBindClear},
        {"bind", CmdBind},
        {"bindlist", CmdBindList},
        {"toggleconsole", CmdToggleConsole},
        {"cvarlist", CmdCVarList},
        {"cmdlist", CmdCmdList},
        {"?", CmdCmdList},
        {"trace", CmdTrace},
        {"disass", CmdDisassemble},
        {"disasm", CmdDisassemble},
        {"dump", CmdDump},
        {"stat", CmdStat},
        {"ressaveas", CmdResSaveAs},
        {"resloadas", CmdResLoadAs},
        {"guidir", CmdGuiDir},
        {"gui_dir", CmdGuiDir},
        {"flist", CmdFunctionList},
        {"functionlist", CmdFunctionList},
        {"constlist", CmdConstList},
        {"nextframe", CmdNextFrame},
        {"nf", CmdNextFrame},
        {"reslist", CmdResList},
        {"resparseevent", CmdResParseEvent},
        {"respropset", CmdResPropSet},
        {"restypelist", CmdResTypeList},
        {"guifocusselect", CmdNothing},
        {"guifocusnext", CmdNothing},
        {"system", CmdSystem},
        {"audioinfo", CmdAudioInfo},
        {"exec", CmdExec},
        {"quit", CmdQuit},
        {"sysvarcreate", CmdSysVarCreate},
        {"log", CmdLog},
        {"printtest", CmdPrintTest},
    };
    // Pins the table at 35 entries, so adding or removing a command requires updating this count
    // too.
    static_assert(sizeof(builtins) / sizeof(builtins[0]) == 35);
    // CommandRegister replaces the handler of a name already present, so running this twice
    // creates no duplicate entries.
    for (const auto &b : builtins)
        CommandRegister(b.name, b.handler);
}
