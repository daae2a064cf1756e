// Qz interpreter: runs one compiled program for one resource and one event
// label. Runs nest (a script sending an event to another resource starts a run
// inside its own); all runs share one array of variable slots, one operand
// stack and one parameter area, each run using its own window of them. Also
// the script language's start-up and shutdown with its settings file qz.ini.
#pragma once
#include <cstdint>

struct Res;
struct SStr;

// Value types (also the type codes of the registry and the compiler).
enum {
    CODE_TYPE_NONE = 0,
    CODE_TYPE_INT = 1,
    CODE_TYPE_STR = 2,      // a shared-string handle
    CODE_TYPE_THING = 3,    // a ResID
    CODE_TYPE_RESID = 4,
    CODE_TYPE_EXIT = 5
};

enum {
    INTERP_STATES_MAX = 100,    // run states, the base state included
    INTERP_NAME_SIZE = 128,
    CODE_MAX_INSTR_DEFAULT = 524288
};

// The typed value of variable slots and parameters.
struct CodeValue {
    uint8_t type;
    int32_t value;
};

// One operand-stack entry: the variable slot it was pushed from (an index into
// the variable array, -1 for none), its type and value.
struct InterpStackEntry {
    int32_t slot;
    uint8_t type;
    int32_t value;
};

struct InterpState {
    char name[INTERP_NAME_SIZE];   // resource name and label, for messages
    int32_t depth;                 // 0 for a run started by the engine
    double startTime;
    int32_t maxStack;              // operand entries needed, summed with the callers'
    int32_t localreq;              // variable slots above the system ones, likewise
    int32_t argSlots;              // parameter entries needed, likewise
    int32_t position;              // offset of the next instruction
    int32_t codeStart;
    int32_t end;                   // end of the code section
    const uint8_t *code;           // the program's bytes
    SStr *program;                 // the program, referenced for the run
    int32_t localnum;
    int32_t localoffset;
    int32_t paramBase;             // first parameter entry of this run's own calls
    int32_t namesOffset;           // offset of the local names section (7: none)
    int32_t savedSelf, savedCodeThing, savedCodeThingType, savedBlockCmd;
    int32_t aliasStart;            // aliases when the run began
    int32_t stringStart;           // temporary strings when the run began
    int32_t snoop;                 // this run raised the snoop depth
    int32_t instructions;          // instructions counted by this run (traced runs)
};

// Settings of qz.ini.
struct CodeSettings {
    int codeMaxInstr;
    int codeSaveComment;
    int codeDebugComp;
    int codeDebugInterp;
    int codeDebugDecomp;
    int codeBootComp;
};

extern CodeSettings codeSettings;
extern InterpState *iState;       // the innermost run, or the base state
extern InterpState *iOldState;    // the state below it; null while no script runs
extern int interpReturnCount;     // values set by the last Return
extern int interpArgCount;        // arguments of the last call or event
extern int interpSnoopDepth;      // runs that trace their aliases
extern int interpTraceIndent;     // 2 per nested run
extern int interpFunctionIndex;   // registry index of the function being called

void CodeInit();
void CodeUnInit();
bool CodeReady();

// Runs the label's program for the resource; 0 after a run (also one cut
// short by the instruction limit or by a termination request, which ends it
// at its next call or backward jump), 1 when it cannot run. blockCmd
// receives the run's BLOCK_CMD (may be null).
int Interp(const char *label, SStr *program, Res *r, int *blockCmd);
void InterpStatePop();

// The number of system variables (the first slots), and a slot's value.
int InterpSysVarCount();
CodeValue *InterpVar(int slot);
int InterpVarCount();
// The parameter area with room for at least `entries` entries; the area may
// move when it grows.
CodeValue *InterpParams(int entries);
// The running state that called this one (null for the base state or when
// no script runs), and whether a script is running at all.
bool InterpRunning();
const char *InterpStateName();
// SELF of the current run (-1 when no script runs).
int32_t InterpSelf();

// A named local of the current run: its slot, or -1. The name of a slot
// ("" when it is not one of the run's named locals).
int InterpLocalFind(const char *name);
const char *InterpLocalName(int slot);

// "%08d", "\"%s\"", "%08d (%s)" or "%08X" by type.
void InterpFormatValue(char *out, int size, int type, int32_t value);
// The call-stack dump (innermost run first) and the current run's locals.
void InterpLogCallStack(int channel);
void InterpLogLocalTable(int channel);
// After a release: CODE_THING values naming released resources are cleared.
void InterpForgetReleased();
// A compiled program is being freed: what the interpreter keeps for it goes.
void InterpForgetProgram(const SStr *program);
