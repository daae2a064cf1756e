// Internals the interpreter's run loops share: the variable slots, the
// operand stack and the call of a script function. Only the interpreter's
// own files include this.
#pragma once
#include "script/interp.h"

extern CodeValue *iVars;          // variable slots
extern int iVarsUsed;             // slots in use: N and the locals of the open runs
extern InterpStackEntry *iStack;  // operand stack
extern int iSP;                   // entries on the stack
extern int iSysVarNum;            // N

// Calls the script function of an exec or execr at pos (the offset after
// its operand) with the count and the arguments on the stack.
void InterpCall(InterpState *st, int op, int index, int &pos);
// The same with the count known: the n arguments come off the stack and the
// result is returned; pos becomes the run's end when the call ended the run.
InterpStackEntry InterpCallArgs(InterpState *st, int index, int n, int &pos);

// Reports a run that ends early on a termination request (a SIGTERM or
// SIGINT, sysPlatTerminationSignal): both run loops end a run at its next
// call or backward jump once the request is there.
void InterpStopRequested(InterpState *st);

// The fast path for runs without traces: the program decoded once into
// records indexed by instruction offset, common sequences fused. False
// (nothing run) for a program the decoder does not take, such as one with
// jumps into the middle of an instruction.
bool InterpRunFast(InterpState *st);
void InterpFastUnInit();
