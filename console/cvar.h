// Console variables: the engine's named, typed settings. Variables flagged for
// saving are written to autoexec.cfg as set lines at shutdown.
#pragma once

enum { CVAR_TYPE_NONE = 0, CVAR_TYPE_STRING = 1, CVAR_TYPE_FLOAT = 2, CVAR_TYPE_INT = 3 };
enum { CVAR_FLAG_ENGINE = 1, CVAR_FLAG_SAVE = 2 };
enum { CVAR_TABLE_SIZE = 255, CVAR_NAME_SIZE = 64 };

struct CVar {
    char name[CVAR_NAME_SIZE];
    int type;
    char *text;       // a 256-byte string, kept in step with the value
    union {
        int i;
        float f;
    } value;
    int flags;
};

void CVarInit();
void CVarUnInit();
CVar *CVarAlloc(const char *name);
CVar *CVarFind(const char *name);
CVar *CVarCreateInt(const char *name, int def, int flags);
CVar *CVarCreateFloat(const char *name, float def, int flags);
CVar *CVarCreateString(const char *name, const char *def, int flags);
CVar *CVarSet(const char *name, const char *text);
void CVarSetInt(CVar *cv, int value);
void CVarSetFloat(CVar *cv, float value);
void CVarSetString(CVar *cv, const char *text);
void CVarSetType(CVar *cv, int type);
const char *CVarGetText(CVar *cv);
int CVarGetIntValue(CVar *cv);
// Forgets every variable but the first count created (the fuzz harness puts
// the table back as start-up left it between two inputs).
void CVarTruncate(int count);
// Variables in name order (case-insensitive), for listings.
int CVarCount();
CVar *CVarGet(int i);
