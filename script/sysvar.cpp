// The system variable table. Modules add their constants while they register
// at start-up; the script system adds its dynamic entries at its own start.
#include "script/sysvar.h"

#include <cstring>
#include <strings.h>

#include "core/darray.h"
#include "core/log.h"
#include "core/system.h"

static DArray cSysVarDArray;
static int cSysVarCreated;
static int cSysVarStatic;   // entries in the static block

// Grows the array by one, then shifts every entry from pos onward up one slot, so entries after
// pos change index; with 10 entries after the add and pos 4, entries 4..8 move to 5..9. The name
// must fit cText, which both Add functions check.
static void CodeSysVarInsert(int pos, const char *name, int type, int32_t value)
{
    DArrayAdd(&cSysVarDArray);
    CodeSysVar *base = (CodeSysVar *)cSysVarDArray.items;
    int count = cSysVarDArray.count;
    memmove(&base[pos + 1], &base[pos], sizeof(CodeSysVar) * (size_t)(count - 1 - pos));
    CodeSysVar *v = &base[pos];
    memset(v, 0, sizeof(*v));
    strcpy(v->cText, name);
    v->cType = (int16_t)type;
    v->cData = value;
}

// Runs on the first add of either kind, so the nine built-in entries always take slots 0..8 ahead
// of any module's entries.
static void CodeSysVarCreate()
{
    if (cSysVarCreated)
        return;
    cSysVarCreated = 1;
    DArrayInit(&cSysVarDArray, sizeof(CodeSysVar), "cSysVarDArray");
    cSysVarStatic = 0;
    static const struct { const char *name; int type; int32_t value; } own[] = {
        {"NULL", CODE_SYSVAR_STR, 0},        {"TRUE", CODE_SYSVAR_INT, 1},
        {"FALSE", CODE_SYSVAR_INT, 0},       {"YES", CODE_SYSVAR_INT, 1},
        {"NO", CODE_SYSVAR_INT, 0},          {"CODE_THING", CODE_SYSVAR_THING, 0},
        {"CODE_THING_TYPE", CODE_SYSVAR_INT, 0}, {"SELF", CODE_SYSVAR_RESID, -1},
        {"RES_INVALID", CODE_SYSVAR_RESID, -1},
    };
    for (const auto &e : own)
        CodeSysVarInsert(cSysVarStatic++, e.name, e.type, e.value);
}

void CodeSysVarAddStatic(const char *name, int type, int32_t value)
{
    CodeSysVarCreate();
    // The name needs room for its terminator, so at most 31 characters fit.
    if (strlen(name) >= CODE_SYSVAR_NAME_MAX) {
        LogPrintf(LOG_ERROR, "CodeSysVarAddStatic: Maximal label length of %d exceeded\n",
                  CODE_SYSVAR_NAME_MAX);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    // Static entries go before the dynamic block, so adding one after dynamic entries exist moves
    // each of those up one index.
    CodeSysVarInsert(cSysVarStatic++, name, type, value);
}

void CodeSysVarAddDynamic(const char *name, int type, int32_t value)
{
    CodeSysVarCreate();
    if (strlen(name) >= CODE_SYSVAR_NAME_MAX) {
        LogPrintf(LOG_ERROR, "CodeSysVarAddDynamic: Maximal label length exceeded\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    // Dynamic entries are appended at the end, keeping every earlier index.
    CodeSysVarInsert(cSysVarDArray.count, name, type, value);
}

int CodeSysVarFind(const char *name)
{
    // A linear scan that returns the first match ignoring case; adding does not reject duplicates,
    // so a later entry of the same name is never found.
    for (int i = 0; i < cSysVarDArray.count; i++)
        if (strcasecmp(((CodeSysVar *)cSysVarDArray.items)[i].cText, name) == 0)
            return i;
    return -1;
}

void CodeSysVarSet(const char *name, int32_t value)
{
    // An unknown name is silently ignored.
    int i = CodeSysVarFind(name);
    if (i >= 0)
        ((CodeSysVar *)cSysVarDArray.items)[i].cData = value;
}

int CodeSysVarCount()
{
    return cSysVarDArray.count;
}

int CodeSysVarStaticCount()
{
    return cSysVarStatic;
}

CodeSysVar *CodeSysVarGet(int index)
{
    if (index < 0 || index >= cSysVarDArray.count)
        return nullptr;
    return &((CodeSysVar *)cSysVarDArray.items)[index];
}

void CodeSysVarDump()
{
    LogPrintf(LOG_DEBUG, "<+---STATIC---+>\n");
    for (int i = 0; i < cSysVarDArray.count; i++) {
        // The separator goes before the first dynamic entry and is not printed when there are
        // none.
        if (i == cSysVarStatic)
            LogPrintf(LOG_DEBUG, "<+---DYNAMIC---+>\n");
        CodeSysVar *v = CodeSysVarGet(i);
        LogPrintf(LOG_DEBUG, "cSysVar[%3d]: cText='%-30s', cType=%d, cData=%08X\n", i, v->cText,
                  v->cType, (unsigned)v->cData);
    }
}

void CodeSysVarFree()
{
    DArrayFree(&cSysVarDArray);
    // Clearing the flag makes the next add rebuild the table with its built-in entries.
    cSysVarCreated = 0;
    cSysVarStatic = 0;
}
