// The Qz interpreter. Run states live in a stack whose room for the deepest
// nesting is reserved once, so a state never moves while its run is open. The
// variable slots, the operand stack and the parameter area may grow during a
// nested run: the run loop re-reads them after every call, and handlers get
// their result entry outside the stack.
#include "script/interp.h"
#include "script/interp_run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/darray.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/system.h"
#include "fs/ini.h"
#include "platform/sys_plat.h"
#include "res/res.h"
#include "res/rescontent.h"
#include "script/bytecode.h"
#include "script/compile.h"
#include "script/decomp.h"
#include "script/event.h"
#include "script/lex.h"
#include "script/registry.h"
#include "script/sstr.h"
#include "script/sysvar.h"

// Filled from qz.ini by CodeInit. codeMaxInstr is checked only by the traced run loop, so untraced
// runs have no instruction limit.
CodeSettings codeSettings;
// iState is the top of the state stack: the open run, or the base state when none is open.
// iOldState is the state below it and is null while only the base state exists, which is what
// InterpRunning tests.
InterpState *iState;
InterpState *iOldState;
// interpReturnCount is reset to 0 by every InterpBegin. interpArgCount is the number of values the
// latest caller (ResParseEvent or InterpCallArgs) placed at its paramBase; InterpBegin starts the
// new run's parameters right after them.
int interpReturnCount;
int interpArgCount;
// interpSnoopDepth counts open runs whose owner has the snoop bit. interpTraceIndent rises by 2
// per InterpBegin and falls by 2 per InterpEnd. interpFunctionIndex holds the registry index of
// the function whose handler is being called.
int interpSnoopDepth;
int interpTraceIndent;
int interpFunctionIndex;

// Index 0 is the base state and count-1 the open run, so count-1 runs can be open at once.
static DArray iStateStackDArray;
// Set only at the end of CodeInit and cleared by CodeUnInit; Interp, InterpLogCallStack and
// InterpForgetReleased do nothing while it is false.
static bool codeReady;

// System variables fill slots 0..iSysVarNum-1. The locals of every open run follow them back to
// back, each run's starting at iSysVarNum + localoffset. iVarsUsed covers the system variables
// plus the top run's localreq.
CodeValue *iVars;
static int iVarsCap;              // bytes
int iVarsUsed;
// One operand stack shared by every open run; iSP counts the entries in use.
InterpStackEntry *iStack;
static int iStackCap;             // bytes
int iSP;
// The arguments of each call start at the paramBase of the calling state and end with a
// CODE_TYPE_NONE marker.
static CodeValue *iParams;        // parameter area
static int iParamsCap;            // bytes

// The cached slots hold -1 when CodeSysVarCount has no variable of that name, and each use checks
// for that.
int iSysVarNum;
static int iSlotCodeThing = -1, iSlotCodeThingType = -1, iSlotTime = -1, iSlotBlockCmd = -1,
           iSlotSelf = -1;
// 0 means no run has happened yet. TIME is the number of milliseconds since this base.
static double iTimeBase;          // seconds at the first run ever
static SStr *iEmpty;              // the initial value of str locals

static const char qzIniFile[] = "qz.ini";

// ---- arrays ----

static void InterpReserve(void **array, int elemSize, int entries, int *capacity)
{
    // Capacities are in bytes. The product is taken in 64 bits so a large entry count cannot
    // overflow the comparison. The array may move, so callers must re-read the pointer afterwards.
    if ((int64_t)entries * elemSize > *capacity)
        *array = MemReallocDouble(*array, elemSize, entries, capacity);
}

// entries counts from the start of the whole area, not from a paramBase. The returned pointer is
// the area's start, so callers add their base themselves.
CodeValue *InterpParams(int entries)
{
    InterpReserve((void **)&iParams, (int)sizeof(CodeValue), entries, &iParamsCap);
    return iParams;
}

int InterpSysVarCount()
{
    return iSysVarNum;
}

int InterpVarCount()
{
    return iVarsUsed;
}

// Null outside the used slots, for example for a local of a run that has already ended.
CodeValue *InterpVar(int slot)
{
    return slot >= 0 && slot < iVarsUsed ? &iVars[slot] : nullptr;
}

bool CodeReady()
{
    return codeReady;
}

bool InterpRunning()
{
    return iOldState != nullptr;
}

const char *InterpStateName()
{
    return iState ? iState->name : "";
}

// ---- start-up and shutdown ----

static int InterpSysVarSlot(const char *name)
{
    for (int i = 0; i < CodeSysVarCount(); i++)
        if (strcmp(CodeSysVarGet(i)->cText, name) == 0)
            return i;
    return -1;
}

// Growing to INTERP_STATES_MAX and then shrinking to 0 reserves the room without leaving any
// entries, so the later DArrayAdd calls never move open states.
static void InterpInit(int maxInstr)
{
    codeSettings.codeMaxInstr = maxInstr;
    DArrayInit(&iStateStackDArray, (int)sizeof(InterpState), "iStateStackDArray");
    DArrayGrow(&iStateStackDArray, INTERP_STATES_MAX);   // room for the deepest nesting, once
    DArrayShrink(&iStateStackDArray, 0);

    iSysVarNum = CodeSysVarCount();
    // The smallest power of two that holds the system variables plus 4096 bytes. For example, 320
    // bytes of system variables need 4416 bytes, which gives 8192.
    int bytes = 1;
    while (bytes < iSysVarNum * (int)sizeof(CodeValue) + 4096)
        bytes *= 2;
    iVarsCap = bytes;
    iVars = (CodeValue *)MemAlloc((size_t)iVarsCap);
    iStackCap = 512;
    iStack = (InterpStackEntry *)MemAlloc((size_t)iStackCap);
    iParamsCap = 512;
    iParams = (CodeValue *)MemAlloc((size_t)iParamsCap);
    iSP = 0;
    // Each system variable starts with the type and data registered for it.
    for (int i = 0; i < iSysVarNum; i++) {
        CodeSysVar *v = CodeSysVarGet(i);
        iVars[i].type = (uint8_t)v->cType;
        iVars[i].value = v->cData;
    }
    iVarsUsed = iSysVarNum;
    // BLOCK_CMD always has a slot because CodeInit registers it before calling InterpInit. Any of
    // the other names may be missing and then yields -1.
    iSlotCodeThing = InterpSysVarSlot("CODE_THING");
    iSlotCodeThingType = InterpSysVarSlot("CODE_THING_TYPE");
    iSlotTime = InterpSysVarSlot("TIME");
    iSlotBlockCmd = InterpSysVarSlot("BLOCK_CMD");
    iSlotSelf = InterpSysVarSlot("SELF");
    iEmpty = SStrEmpty();
    iTimeBase = 0;
    interpSnoopDepth = 0;
    interpTraceIndent = 0;
    interpReturnCount = 0;
    interpArgCount = 0;

    // The base state: never runs code, all its fields stay 0.
    int base = DArrayAdd(&iStateStackDArray);
    iState = (InterpState *)DArrayGet(&iStateStackDArray, base);
    memset(iState, 0, sizeof(*iState));
    iOldState = nullptr;
}

// Each setting of qz.ini is read on its own: a missing file is reported for
// every key, which then keeps its default.
void CodeInit()
{
    // Zeroing first leaves any setting not read below at 0.
    memset(&codeSettings, 0, sizeof(codeSettings));
    codeSettings.codeMaxInstr = IniReadInt(qzIniFile, "codeMaxInstr", CODE_MAX_INSTR_DEFAULT);
    codeSettings.codeSaveComment = IniReadInt(qzIniFile, "codeSaveComment", 0);
    codeSettings.codeDebugComp = IniReadInt(qzIniFile, "codeDebugComp", 0);
    codeSettings.codeDebugInterp = IniReadInt(qzIniFile, "codeDebugInterp", 0);
    codeSettings.codeDebugDecomp = IniReadInt(qzIniFile, "codeDebugDecomp", 0);
    codeSettings.codeBootComp = IniReadInt(qzIniFile, "codeBootComp", 1);
    // This must come before InterpInit, which counts the system variables and gives each one a
    // slot.
    CodeSysVarAddDynamic("BLOCK_CMD", CODE_SYSVAR_INT, 0);
    CodeCompileInit();
    CodeCompileSetSaveComment(codeSettings.codeSaveComment);
    CodeCompileSetDebugComp(codeSettings.codeDebugComp);
    InterpInit(codeSettings.codeMaxInstr);
    FunctionInit();
    CodeDecompileInit();
    CodeDecompileSetDebug(codeSettings.codeDebugDecomp);
    // Event delivery is hooked last, and codeReady is set only after it, so ResParseEvent runs no
    // code before everything is set up.
    EventInit();
    codeReady = true;
}

void CodeUnInit()
{
    // A second call, or a call without a prior CodeInit, does nothing.
    if (!codeReady)
        return;
    InterpFastUnInit();
    EventUnInit();
    FunctionUnInit();
    DArrayFree(&iStateStackDArray);
    iState = iOldState = nullptr;
    iVars = (CodeValue *)MemFree(iVars, iVarsCap);
    iStack = (InterpStackEntry *)MemFree(iStack, iStackCap);
    iParams = (CodeValue *)MemFree(iParams, iParamsCap);
    // With capacities and counts reset to 0, a later CodeInit starts from scratch.
    iVarsCap = iStackCap = iParamsCap = 0;
    iVarsUsed = iSP = 0;
    CodeSysVarFree();
    CodeCompileUnInit();
    CodeDecompileUnInit();
    codeReady = false;
    LogPrintf(LOG_BOOT, "CodeUnInit: UnInitializing\n");
}

// ---- states ----

static InterpState *InterpStateAt(int i)
{
    // Null for any index outside 0..count-1.
    return i >= 0 && i < iStateStackDArray.count ? (InterpState *)DArrayGet(&iStateStackDArray, i) : nullptr;
}

// Drops the top state and makes the one below it current. Once only the base state remains,
// iOldState is null; popping the base state as well leaves iState null and logs an error.
void InterpStatePop()
{
    if (iStateStackDArray.count > 0)
        DArrayShrink(&iStateStackDArray, iStateStackDArray.count - 1);
    int n = iStateStackDArray.count;
    iState = InterpStateAt(n - 1);
    if (!iState)
        LogPrintf(LOG_ERROR, "InterpStatePop: NULL iState now prohibited\n");
    iOldState = n >= 2 ? InterpStateAt(n - 2) : nullptr;
}

// ---- values and dumps ----

void InterpFormatValue(char *out, int size, int type, int32_t value)
{
    // Integers are zero-padded to eight digits (42 gives "00000042"). Strings are quoted, and
    // resource ids get the resource's name or NULL. Any other type is shown as eight hex digits.
    switch (type) {
    case CODE_TYPE_INT:
        snprintf(out, (size_t)size, "%08d", value);
        break;
    case CODE_TYPE_STR: {
        SStr *s = SStrFromHandle((uint32_t)value);
        snprintf(out, (size_t)size, "\"%s\"", s && s->sText ? s->sText : "");
        break;
    }
    case CODE_TYPE_RESID: {
        Res *r = ResByID(value);
        if (r)
            snprintf(out, (size_t)size, "%08d (%s)", value, ResNameOf(r));
        else
            snprintf(out, (size_t)size, "%08d (NULL)", value);
        break;
    }
    default:
        snprintf(out, (size_t)size, "%08X", (unsigned)value);
        break;
    }
}

// Calls fn(index, name) for each local name of the state's names section.
template <typename Fn>
static void InterpEachLocalName(const InterpState *st, Fn fn)
{
    // The names section is a tag byte, a 16-bit offset of its end, then NUL-terminated names in
    // local order. namesOffset still equal to CODE_HEADER_SIZE means InterpBegin found no names
    // section. fn returning true stops the walk.
    if (!st->program || st->namesOffset <= CODE_HEADER_SIZE)
        return;
    const uint8_t *bytes = st->code;
    int length = st->program->sLength;
    int at = st->namesOffset;
    if (at + 3 > length)
        return;
    int end = CodeRead16(bytes + at + 1);
    // The end offset is clamped to the program's length, so a bad section cannot make the walk
    // read past the string.
    if (end > length)
        end = length;
    at += 3;
    for (int k = 0; at < end; k++) {
        const char *name = (const char *)bytes + at;
        // strnlen stops at the section end, so an unterminated last name is cut rather than
        // overrun.
        size_t n = strnlen(name, (size_t)(end - at));
        if (fn(k, name))
            return;
        at += (int)n + 1;
    }
}

static void InterpLocalTable(const InterpState *st, int channel)
{
    InterpEachLocalName(st, [&](int k, const char *name) {
        // Name k belongs to local slot iSysVarNum + localoffset + k of this state.
        int slot = iSysVarNum + st->localoffset + k;
        char value[1100];
        CodeValue *v = InterpVar(slot);
        InterpFormatValue(value, sizeof(value), v ? v->type : 0, v ? v->value : 0);
        LogPrintf(channel, "  Local %02d %-30s = %s\n", k, name, value);
        return false;
    });
}

void InterpLogLocalTable(int channel)
{
    if (iState)
        InterpLocalTable(iState, channel);
}

void InterpLogCallStack(int channel)
{
    if (!codeReady)
        return;
    LogPrintf(channel, "Qz Callstack:\n");
    // Walks from the innermost run down to index 1, skipping the base state.
    for (int i = iStateStackDArray.count - 1; i >= 1; i--) {
        InterpState *st = InterpStateAt(i);
        InterpState *caller = InterpStateAt(i - 1);
        LogPrintf(channel, "%02d. %-30s (offset:%08x)\n", st->depth, st->name, (unsigned)st->position);
        LogPrintf(channel, "  Input Params (\n");
        // A run's arguments lie between its caller's paramBase and its own. The index is shifted
        // by 2, so for an event with one int value SELF shows as -2, the label as -1 and the int
        // as 0.
        for (int p = caller->paramBase; p < st->paramBase; p++) {
            char value[1100];
            InterpFormatValue(value, sizeof(value), iParams[p].type, iParams[p].value);
            LogPrintf(channel, "  %3d. %s\n", p - caller->paramBase - 2, value);
        }
        LogPrintf(channel, "  )\n");
        InterpLocalTable(st, channel);
        LogPrintf(channel, "\n");
    }
}

// Returns the absolute slot of the first local of the current run whose name matches exactly, case
// included, or -1.
int InterpLocalFind(const char *name)
{
    if (!iState || !name)
        return -1;
    int found = -1;
    InterpEachLocalName(iState, [&](int k, const char *local) {
        if (strcmp(local, name) != 0)
            return false;
        found = iSysVarNum + iState->localoffset + k;
        return true;
    });
    return found;
}

// Returns the name of an absolute slot among the current run's locals, or "" when the slot is not
// one of them.
const char *InterpLocalName(int slot)
{
    const char *found = "";
    if (!iState)
        return found;
    int k = slot - iSysVarNum - iState->localoffset;
    InterpEachLocalName(iState, [&](int i, const char *local) {
        if (i != k)
            return false;
        found = local;
        return true;
    });
    return found;
}

void InterpForgetReleased()
{
    if (!codeReady)
        return;
    // A CODE_THING whose resource no longer exists is cleared together with its type.
    if (iSlotCodeThing >= 0 && !ResByID(iVars[iSlotCodeThing].value)) {
        iVars[iSlotCodeThing].value = 0;
        if (iSlotCodeThingType >= 0)
            iVars[iSlotCodeThingType].value = 0;
    }
    // The saved copies in every open run are cleared as well, or InterpEnd would restore the id of
    // a released resource. SELF and the saved SELF values are left as they are.
    for (int i = 1; i < iStateStackDArray.count; i++) {
        InterpState *st = InterpStateAt(i);
        if (!ResByID(st->savedCodeThing)) {
            st->savedCodeThing = 0;
            st->savedCodeThingType = 0;
        }
    }
}

// ---- beginning and end of a run ----

static int32_t InterpSysVarGet(int slot)
{
    // Reads as 0 when the system variable does not exist.
    return slot >= 0 ? iVars[slot].value : 0;
}

int32_t InterpSelf()
{
    // Returns -1 when no run is open or SELF does not exist.
    return InterpRunning() && iSlotSelf >= 0 ? iVars[iSlotSelf].value : -1;
}

static void InterpSysVarPut(int slot, int32_t value)
{
    if (slot >= 0)
        iVars[slot].value = value;
}

static bool InterpTracing()
{
    return codeSettings.codeDebugInterp != 0;
}

// The run's name for messages: resource name and label, cut to fit.
static void InterpNameRun(InterpState *st, const Res *r, const char *label)
{
    // The resource name and label are joined without a separator and cut to the buffer, so
    // "door.qz" and "@ACTIVATE" give "door.qz@ACTIVATE".
    size_t used = 0;
    for (const char *part : {r->rName ? (const char *)r->rName : "", label ? label : ""}) {
        size_t n = strnlen(part, sizeof(st->name) - 1 - used);
        memcpy(st->name + used, part, n);
        used += n;
    }
    st->name[used] = 0;
}

static InterpState *InterpBegin(const char *label, SStr *program, Res *r)
{
    // Paired with the SStrFree in InterpEnd, for as long as the run lasts.
    SStrAlloc(program);
    InterpState *caller = iState;
    // The state stack has room for INTERP_STATES_MAX states, so this add does not move caller.
    int index = DArrayAdd(&iStateStackDArray);
    InterpState *st = InterpStateAt(index);
    // Cleared field by field: the name is written whole below.
    st->maxStack = st->localreq = st->argSlots = 0;
    st->position = st->codeStart = st->end = 0;
    st->localnum = st->localoffset = st->paramBase = 0;
    st->aliasStart = st->stringStart = st->snoop = 0;
    iOldState = caller;
    iState = st;
    interpReturnCount = 0;
    // The first run sits at index 1 of the stack, so it gets depth 0.
    st->depth = iStateStackDArray.count - 2;
    bool traced = InterpTracing();
    // The clock is read when something reads it: the first run's time base,
    // TIME and the traces.
    double now = iTimeBase == 0 || iSlotTime >= 0 || traced ? SysPlatTimerSeconds() : 0;
    st->startTime = now;
    // The new run's locals follow the caller's. Its parameters begin after the interpArgCount
    // values the caller just wrote at its own paramBase.
    if (caller) {
        st->localoffset = caller->localoffset + caller->localnum;
        st->paramBase = caller->paramBase + interpArgCount;
    }
    interpTraceIndent += 2;
    // The snoop bit of the code owner marks this run; InterpEnd undoes the count.
    if (EventOwnerFlags(r) & EVENT_BIT_SNOOP) {
        interpSnoopDepth++;
        st->snoop = 1;
    }
    InterpNameRun(st, r, label);

    // The four system variables are saved here and restored by InterpEnd, so a nested run leaves
    // the caller's SELF, CODE_THING and BLOCK_CMD as they were.
    st->savedBlockCmd = InterpSysVarGet(iSlotBlockCmd);
    st->savedCodeThing = InterpSysVarGet(iSlotCodeThing);
    st->savedSelf = InterpSysVarGet(iSlotSelf);
    st->savedCodeThingType = InterpSysVarGet(iSlotCodeThingType);
    st->program = program;
    st->code = (const uint8_t *)program->sText;
    st->instructions = 0;
    if (iTimeBase == 0)
        iTimeBase = now;

    if (traced)
        CodePrint(1, "^Cinterp: initializing local vars\n");
    // A run 2.5 seconds after the first one reads TIME as 2500.
    if (iSlotTime >= 0)
        iVars[iSlotTime].value = (int32_t)((now - iTimeBase) * 1000);
    InterpSysVarPut(iSlotCodeThing, r->rID);
    InterpSysVarPut(iSlotSelf, r->rID);
    // BLOCK_CMD is cleared so that what InterpEnd reads is set by this run alone.
    InterpSysVarPut(iSlotBlockCmd, 0);
    st->namesOffset = CODE_HEADER_SIZE;
    st->localnum = 0;

    // One walk over the sections: the code's place, the run's needs, the
    // locals' types and the offset of their names.
    const uint8_t *bytes = st->code;
    int length = program->sLength;
    int types = -1;
    // The three needs start from the caller's totals and INFO adds this program's own, so they
    // grow with the nesting. For example, a caller with localreq 5 and an INFO of 3 give 8, with
    // localoffset 5 and three locals to set up.
    st->maxStack = caller ? caller->maxStack : 0;
    st->argSlots = caller ? caller->argSlots : 0;
    st->localreq = caller ? caller->localreq : 0;
    int callerStack = st->maxStack, callerArgs = st->argSlots;
    // Each section is a tag byte followed by the 16-bit offset of the next one. The walk stops at
    // an END tag, when fewer than 3 bytes remain, or at an offset that does not move forward,
    // which would otherwise loop.
    for (int at = CODE_HEADER_SIZE; at + 3 <= length && bytes[at] != CODE_SECTION_END;) {
        int next = CodeRead16(bytes + at + 1);
        switch (bytes[at]) {
        case CODE_SECTION_CODE:
            // Only the first code section counts, and its end is clamped to the program's length.
            if (!st->codeStart) {
                st->codeStart = at + 3;
                st->end = next < length ? next : length;
            }
            break;
        case CODE_SECTION_INFO:
            // An INFO section needs 9 bytes: the tag, the next offset and three 16-bit counts.
            if (at + 9 <= length) {
                st->maxStack += CodeRead16(bytes + at + 3);
                st->argSlots += CodeRead16(bytes + at + 5);
                st->localreq += CodeRead16(bytes + at + 7);
            }
            break;
        case CODE_SECTION_VAR_TYPES:
            types = at;
            break;
        case CODE_SECTION_VAR_NAMES:
            st->namesOffset = at;
            break;
        }
        if (next <= at)
            break;
        at = next;
    }
    // Room for this run: its stack on top of what the open runs hold, its
    // locals, and its calls' arguments with their end marker.
    InterpReserve((void **)&iStack, (int)sizeof(InterpStackEntry), iSP + st->maxStack - callerStack + 2,
                  &iStackCap);
    InterpReserve((void **)&iVars, (int)sizeof(CodeValue), iSysVarNum + st->localreq, &iVarsCap);
    InterpParams(st->paramBase + st->argSlots - callerArgs + 2);
    if (types >= 0) {
        if (traced)
            CodePrint(1, "^ainterp: ^Cfound vars - initing\n");
        int stop = CodeRead16(bytes + types + 1);
        if (stop > length)
            stop = length;
        // Each byte is one local's type. Strings start as the shared empty string, resource ids as
        // -1 and any other type as 0. The stop at localreq keeps a longer types section from
        // writing past the reserved slots.
        for (int p = types + 3; p < stop; p++) {
            int slot = iSysVarNum + st->localoffset + st->localnum;
            if (slot >= iSysVarNum + st->localreq)
                break;
            int type = bytes[p];
            iVars[slot].type = (uint8_t)type;
            iVars[slot].value = type == CODE_TYPE_STR ? (int32_t)SStrGetHandle(iEmpty) : type == CODE_TYPE_RESID ? -1 : 0;
            st->localnum++;
        }
        if (traced)
            CodePrint(1, "^wVariables: ^c%i system %i local\n", iSysVarNum, st->localnum);
    }
    if (traced && st->namesOffset != CODE_HEADER_SIZE)
        CodePrint(1, "^ainterp: ^Cfound var names - storing offset\n");
    // Every local that INFO counted must have had a type. Otherwise slot numbers would disagree
    // with the compiled code, and the process exits.
    if (st->localoffset + st->localnum != st->localreq) {
        LogPrintf(LOG_ERROR, "InterpBegin: %s, mismatched localnum %d + localoffset %d <> localreq %d - WTF?!?\n",
                  st->name, st->localnum, st->localoffset, st->localreq);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    iVarsUsed = iSysVarNum + st->localreq;
    FunctionBegin(st);
    return st;
}

static void InterpEnd(InterpState *st, int *blockCmd)
{
    // BLOCK_CMD is read before the restore below puts back the caller's value.
    if (blockCmd)
        *blockCmd = InterpSysVarGet(iSlotBlockCmd);
    FunctionEnd(st);
    if (st->snoop)
        interpSnoopDepth--;
    interpTraceIndent -= 2;
    InterpSysVarPut(iSlotBlockCmd, st->savedBlockCmd);
    InterpSysVarPut(iSlotCodeThing, st->savedCodeThing);
    InterpSysVarPut(iSlotSelf, st->savedSelf);
    InterpSysVarPut(iSlotCodeThingType, st->savedCodeThingType);
    SStr *program = st->program;
    // The program is released only after the state that points to it has been popped, and
    // iVarsUsed shrinks back to the caller's locals.
    InterpStatePop();
    iVarsUsed = iSysVarNum + (iState ? iState->localreq : 0);
    SStrFree(program);
    if (InterpTracing())
        CodePrint(1, "^ainterp: ^Ccode finished - exiting\n");
}

// ---- the run loop ----

static inline int32_t InterpWrap(uint32_t v)
{
    // Arithmetic is done on uint32_t and converted back, so overflow wraps: 2147483647 + 1 gives
    // -2147483648.
    return (int32_t)v;
}

// Division and remainder by zero, and of the smallest int by -1, do not trap.
static inline int32_t InterpDiv(int32_t a, int32_t b)
{
    // Division by 0 gives 0, and division by -1 is a wrapping negation, so -2147483648 / -1 gives
    // -2147483648. Remainder by 0 gives a, and remainder by -1 gives 0.
    return b == 0 ? 0 : b == -1 ? InterpWrap(0u - (uint32_t)a) : a / b;
}

static inline int32_t InterpMod(int32_t a, int32_t b)
{
    return b == 0 ? a : b == -1 ? 0 : a % b;
}

// The trace line after an instruction: position, opcode, stack height and
// every entry from the bottom.
static void InterpTraceStack(int position, int op)
{
    std::string line;
    char piece[64];
    snprintf(piece, sizeof(piece), "^G%04X^A: ^c%02X ^y% 3i", position, op, iSP);
    line += piece;
    for (int i = 0; i < iSP; i++) {
        const InterpStackEntry &e = iStack[i];
        void *ref = (void *)(uintptr_t)(uint32_t)e.value;
        switch (e.type) {
        case 0: snprintf(piece, sizeof(piece), " ^P<NULL>"); break;
        case 1: snprintf(piece, sizeof(piece), " ^P%08X", (unsigned)e.value); break;
        case 2: snprintf(piece, sizeof(piece), " ^PS%p", ref); break;
        case 3: snprintf(piece, sizeof(piece), " ^PT%p", ref); break;
        case 4: snprintf(piece, sizeof(piece), " ^PE%08X", (unsigned)e.value); break;
        case 5: snprintf(piece, sizeof(piece), " ^PX%p", ref); break;
        default: snprintf(piece, sizeof(piece), " ^P<type unknown>"); break;
        }
        line += piece;
    }
    line += "\n";
    CodePrint(1, "%s", line.c_str());
}

// Calls a script function with the n arguments on top of the stack, which
// come off it into the parameter area. The handler writes its result outside
// the stack (a nested run may move the stack); pos, the offset after the
// call, becomes the run's end when the call ended the run (Return).
InterpStackEntry InterpCallArgs(InterpState *st, int index, int n, int &pos)
{
    // A negative count takes no arguments, and a count above the stack height takes the whole
    // stack. Arguments keep their push order.
    if (n < 0 || n > iSP)
        n = n < 0 ? 0 : iSP;
    iSP -= n;
    int base = st->paramBase;
    CodeValue *params = InterpParams(base + n + 1) + base;
    const InterpStackEntry *args = iStack + iSP;
    // The arguments are copied before the handler runs, since a nested run may move iStack and
    // iParams.
    for (int i = 0; i < n; i++) {
        params[i].type = args[i].type;
        params[i].value = args[i].value;
    }
    params[n].type = 0;
    params[n].value = 0;
    interpArgCount = n;
    // An index outside the registry calls nothing and returns a result of type 0. The result's
    // slot is -1, so it is not tied to any variable.
    const FunctionDef *fn = index < FUNCTION_COUNT ? &FunctionRegistry[index] : nullptr;
    InterpStackEntry result = {-1, fn ? fn->fdReturnType : (uint8_t)0, 0};
    // The handler sees and may change the run's position; the new value comes back through pos.
    st->position = pos;
    interpFunctionIndex = index;
    if (fn && fn->fdHandler)
        fn->fdHandler(&result, params);
    pos = st->position;
    return result;
}

// exec and execr: the count comes off the stack first; execr pushes the
// result unless the run ended.
void InterpCall(InterpState *st, int op, int index, int &pos)
{
    int n = iStack[--iSP].value;
    InterpStackEntry result = InterpCallArgs(st, index, n, pos);
    // Nothing is pushed once the call has moved the position to the run's end.
    if (op == OP_EXECR && pos < st->end)
        iStack[iSP++] = result;
}

// The operators on the two top entries: the plain ones leave the result in
// the lower entry, the assigning ones also store it into its variable.
#define INTERP_BINARY(op, expr)                                                                              \
    case op: {                                                                                               \
        InterpStackEntry &e = stack[sp - 2];                                                                 \
        int32_t a = e.value, b = stack[sp - 1].value;                                                        \
        (void)a;                                                                                             \
        (void)b;                                                                                             \
        e.value = (expr);                                                                                    \
        sp--;                                                                                                \
        break;                                                                                               \
    }
#define INTERP_ASSIGN(op, expr)                                                                              \
    case op: {                                                                                               \
        InterpStackEntry &e = stack[sp - 2];                                                                 \
        int32_t a = e.value, b = stack[sp - 1].value;                                                        \
        (void)a;                                                                                             \
        e.value = (expr);                                                                                    \
        if (e.slot >= 0)                                                                                     \
            vars[e.slot].value = e.value;                                                                    \
        sp--;                                                                                                \
        break;                                                                                               \
    }

void InterpStopRequested(InterpState *st)
{
    LogPrintf(LOG_BOOT, "Interp: %s stopped on a termination request\n", st->name);
}

// The shared arrays are held in locals while the run executes and handed
// back around every call, which may run nested scripts that grow them.
// A termination request ends the run at its next call or backward jump.
template <bool Traced>
static void InterpRun(InterpState *st)
{
    // varsUsed can stay fixed, because every nested run gives iVarsUsed back to this run when it
    // ends.
    const uint8_t *code = st->code;
    const int end = st->end;
    const int nSys = iSysVarNum;
    const int localOffset = st->localoffset;
    const int varsUsed = iVarsUsed;
    InterpStackEntry *stack = iStack;
    CodeValue *vars = iVars;
    int sp = iSP;
    int pos = st->position;
    int op = 0;
    while (pos < end) {
        int at = pos;
        int previous = op;
        op = code[pos++];
        // The limit is checked only when tracing; on overrun the position and stack height are
        // written back before the call stack is logged.
        if (Traced && ++st->instructions > codeSettings.codeMaxInstr) {
            CodePrint(1, "In %s: ^G%04X^A: ^c%02X", st->name, at, previous);
            CodePrint(1, "^a\ninterp: ^CMax instruction limit %d exceeded  - exiting.\n", codeSettings.codeMaxInstr);
            st->position = at;
            iSP = sp;
            InterpLogCallStack(LOG_DEBUG);
            pos = end;
            break;
        }
        switch (op) {
        case OP_STOP:
            pos = end;
            break;
        case OP_EXEC:
        case OP_EXECR: {
            // A termination request is honoured before the call, so no handler runs.
            if (sysPlatTerminationSignal) {
                InterpStopRequested(st);
                pos = end;
                break;
            }
            int index = CodeRead16(code + pos);
            pos += 2;
            // The cached stack height goes back to the globals before the call, and all three
            // caches are reloaded afterwards.
            iSP = sp;
            InterpCall(st, op, index, pos);
            stack = iStack;
            vars = iVars;
            sp = iSP;
            break;
        }
        case OP_PUSHV:
        case OP_PUSHV4:
            // PUSHV and PUSHV4 both take a 4-byte operand, while PUSHV1 takes a single unsigned
            // byte (0..255).
            stack[sp++] = {-1, CODE_TYPE_INT, CodeRead32(code + pos)};
            pos += 4;
            break;
        case OP_PUSHV1:
            stack[sp++] = {-1, CODE_TYPE_INT, code[pos]};
            pos += 1;
            break;
        case OP_PUSHV2:
            stack[sp++] = {-1, CODE_TYPE_INT, CodeRead16(code + pos)};
            pos += 2;
            break;
        case OP_PUSHL: {
            // Slots below nSys are system variables. Any other slot is a local index shifted by
            // this run's localOffset: with nSys 40 and localOffset 5, slot 42 becomes 47. Slots at
            // or past varsUsed push an entry of type NONE.
            int slot = CodeRead16(code + pos);
            pos += 2;
            if (slot >= nSys)
                slot += localOffset;
            if (slot < varsUsed)
                stack[sp++] = {slot, vars[slot].type, vars[slot].value};
            else
                stack[sp++] = {-1, CODE_TYPE_NONE, 0};
            break;
        }
        case OP_PUSHPT:
            // The 32-bit operand is pushed unchanged with the string type.
            stack[sp++] = {-1, CODE_TYPE_STR, CodeRead32(code + pos)};
            pos += 4;
            break;
        // The operand is an absolute 16-bit target. IFZ and WHILEZ pop their condition and jump
        // only when it is 0, otherwise stepping over the operand.
        case OP_GOTO:
        case OP_IFZ:
        case OP_WHILEZ:
            if (op == OP_GOTO || stack[--sp].value == 0)
                pos = CodeRead16(code + pos);
            else
                pos += 2;
            // Only jumps to the same or an earlier position check for termination, so a loop can
            // always be stopped.
            if (pos <= at && sysPlatTerminationSignal) {
                InterpStopRequested(st);
                pos = end;
            }
            break;
        case OP_TEXT:
            // Inline text is skipped up to and including its NUL, bounded by the code's end.
            pos += (int)strnlen((const char *)code + pos, (size_t)(end - pos)) + 1;
            break;
        case OP_POP:
            sp--;
            break;
        INTERP_ASSIGN(32, a >> (b & 31))
        INTERP_ASSIGN(33, InterpWrap((uint32_t)a << (b & 31)))
        INTERP_ASSIGN(34, a | b)
        INTERP_ASSIGN(35, a ^ b)
        INTERP_ASSIGN(36, a & b)
        INTERP_ASSIGN(37, InterpWrap((uint32_t)a - (uint32_t)b))
        INTERP_ASSIGN(38, InterpWrap((uint32_t)a + (uint32_t)b))
        INTERP_ASSIGN(39, InterpMod(a, b))
        INTERP_ASSIGN(40, InterpDiv(a, b))
        INTERP_ASSIGN(41, InterpWrap((uint32_t)a * (uint32_t)b))
        INTERP_ASSIGN(OP_ASSIGN, b)
        INTERP_BINARY(43, a != 0 || b != 0)
        INTERP_BINARY(44, a != 0 && b != 0)
        INTERP_BINARY(45, a | b)
        INTERP_BINARY(46, a ^ b)
        INTERP_BINARY(47, a & b)
        case 48:
        case 49: {
            InterpStackEntry &e = stack[sp - 2];
            // 48 gives 1 for equal values and 49 gives 1 for unequal ones; the result is always an
            // int.
            e.value = (e.value == stack[sp - 1].value) == (op == 48);
            e.type = CODE_TYPE_INT;
            sp--;
            break;
        }
        INTERP_BINARY(50, a >= b)
        INTERP_BINARY(51, a > b)
        INTERP_BINARY(52, a <= b)
        INTERP_BINARY(53, a < b)
        INTERP_BINARY(54, a >> (b & 31))
        INTERP_BINARY(55, InterpWrap((uint32_t)a << (b & 31)))
        INTERP_BINARY(56, InterpWrap((uint32_t)a - (uint32_t)b))
        INTERP_BINARY(57, InterpWrap((uint32_t)a + (uint32_t)b))
        INTERP_BINARY(58, InterpMod(a, b))
        INTERP_BINARY(59, InterpDiv(a, b))
        INTERP_BINARY(60, InterpWrap((uint32_t)a * (uint32_t)b))
        case OP_POSTDEC:
        // The pushed entry keeps the old value and only its variable changes. Adding ~0u wraps to
        // a step of -1.
        case OP_POSTINC: {
            InterpStackEntry &t = stack[sp - 1];
            if (t.slot >= 0)
                vars[t.slot].value = InterpWrap((uint32_t)vars[t.slot].value + (op == OP_POSTINC ? 1u : ~0u));
            break;
        }
        case OP_PREDEC:
        case OP_PREINC: {
            // Unlike the post forms, both the pushed value and its variable change, so the
            // expression sees the new value.
            InterpStackEntry &t = stack[sp - 1];
            uint32_t step = op == OP_PREINC ? 1u : ~0u;
            t.value = InterpWrap((uint32_t)t.value + step);
            if (t.slot >= 0)
                vars[t.slot].value = InterpWrap((uint32_t)vars[t.slot].value + step);
            break;
        }
        case OP_COMPLEMENT:
            stack[sp - 1].value = ~stack[sp - 1].value;
            break;
        case OP_NEG:
            stack[sp - 1].value = InterpWrap(0u - (uint32_t)stack[sp - 1].value);
            break;
        case OP_NOT:
            stack[sp - 1].value = stack[sp - 1].value == 0;
            break;
        // Unknown opcodes take no operands and do nothing. When tracing, those up to 31 are
        // reported.
        default:
            if (Traced && op <= 31)
                CodePrint(1, "^gOp-Code recieved: ^y%02X\n", op);
            break;
        }
        if (Traced) {
            iSP = sp;
            InterpTraceStack(pos, op);
        }
    }
    // The position and stack height go back to the state and globals for InterpEnd and the caller.
    st->position = pos;
    iSP = sp;
    if (Traced)
        CodePrint(1, "^wInstructions executed: ^y%i\n", st->instructions);
}

#undef INTERP_BINARY
#undef INTERP_ASSIGN

int Interp(const char *label, SStr *program, Res *r, int *blockCmd)
{
    // Returns 1, with nothing run, when the argument is not a program, the interpreter is not
    // ready, or the resource is null. ResParseEvent treats that result as an error and deactivates
    // the label.
    if (!CodeIsProgram(program) || !codeReady || !r)
        return 1;
    // The count includes the base state, so at most INTERP_STATES_MAX-1 runs can be nested.
    if (iStateStackDArray.count >= INTERP_STATES_MAX) {
        LogPrintf(LOG_ERROR, "Interp: Tried to exceed maximum recursion depth of %d - cut it out\n",
                  INTERP_STATES_MAX);
        return 1;
    }
    InterpState *st = InterpBegin(label, program, r);
    bool traced = InterpTracing();
    if (traced)
        CodePrint(1, "^ainterp: ^Csearching for code\n");
    // A program without a code section still begins and ends a run, so its locals are set up and
    // BLOCK_CMD is read.
    if (st->codeStart) {
        if (traced)
            CodePrint(1, "^ainterp: ^Cfound code - running\n");
        st->position = st->codeStart;
        int sp = iSP;
        // A fatal error of the run comes from the script of this resource.
        ResContentEnterRes(r->rID);
        if (traced)
            InterpRun<true>(st);
        else if (!InterpRunFast(st))
            InterpRun<false>(st);
        ResContentLeave();
        iSP = sp;   // a run leaves nothing behind on the shared stack
    }
    InterpEnd(st, blockCmd);
    return 0;
}
