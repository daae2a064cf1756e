// System variables: the named values every script reads without declaring
// them. Static entries (constants) come first, dynamic ones after; an entry's
// position is the slot number scripts compile against.
#pragma once
#include <cstdint>

enum {
    CODE_SYSVAR_INT = 1,
    CODE_SYSVAR_STR = 2,
    CODE_SYSVAR_THING = 3,
    CODE_SYSVAR_RESID = 4
};

enum { CODE_SYSVAR_NAME_MAX = 32 };

struct CodeSysVar {
    char cText[CODE_SYSVAR_NAME_MAX];
    int16_t cType;
    int32_t cData;
};

void CodeSysVarAddStatic(const char *name, int type, int32_t value);
void CodeSysVarAddDynamic(const char *name, int type, int32_t value);
// The first entry whose name matches ignoring case gets the value.
void CodeSysVarSet(const char *name, int32_t value);
int CodeSysVarCount();
int CodeSysVarStaticCount();
CodeSysVar *CodeSysVarGet(int index);
// Index of the entry whose name matches ignoring case, or -1.
int CodeSysVarFind(const char *name);
// The constant listing, on the debug channel.
void CodeSysVarDump();
void CodeSysVarFree();
