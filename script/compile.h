// Qz compiler: turns the source text of one event label into a compiled
// program in a single pass. A table of parser positions and token classes
// selects each action; pending operators and return information wait on an
// explicit compile stack divided into frames. Operators have no precedence:
// every chain groups to the right.
#pragma once
#include "script/sstr.h"

struct PROPERTY;

enum {
    COMPILE_OK = 0,
    COMPILE_ERROR_PROGRAM = 1,      // an error in the program
    COMPILE_ERROR_INTERNAL = 2,     // an internal error or a construct the engine refuses
    COMPILE_VAR_MAX = 512,          // entries of the variable table, system variables included
    COMPILE_VAR_NAME_MAX = 32
};

// Buffers for the compilations; they stay allocated between compilations.
void CodeCompileInit();
void CodeCompileUnInit();

// Settings read from qz.ini when the script system starts (off by default):
// keep comments as `text` instructions, and trace every token.
void CodeCompileSetSaveComment(int on);
void CodeCompileSetDebugComp(int on);

// Compiles a source text. On success result holds the new compiled program
// (one reference) and the result is 0; on failure result is null and the
// result is 1 or 2. Messages go through CodePrint with enabled.
int CodeCompile(SStr *source, SStr **result, int enabled);
// Compiles an '@' property in place: the value becomes the compiled program
// and the name its lower-case form. 1 for a name without '@', 0 for a value
// already compiled.
int CodeCompileProperty(PROPERTY *prop, int enabled);
