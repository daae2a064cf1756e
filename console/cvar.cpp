// Console variables in a fixed table, found by a case-insensitive index.
// autoexec.cfg is rewritten at the last CVarUnInit.
#include "console/cvar.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/command.h"
#include "core/index.h"
#include "core/log.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/safewrite.h"

// Entries are handed out from the front in creation order and never move, so the index and callers
// can hold CVar pointers until CVarTruncate or CVarUnInit gives the entry back.
static CVar cvarTable[CVAR_TABLE_SIZE];
static int cvarUsed;
static Index cvarIndex;
// CVarInit and CVarUnInit calls are paired: only the first init builds the index, and only the
// last uninit writes autoexec.cfg and frees everything.
static int cvarRefCount;

static int CVarCompare(const void *a, const void *b)
{
    return StrICmp(((const CVar *)a)->name, ((const CVar *)b)->name);
}

// The key is a bare name string, so a lookup needs no CVar to be built.
static int CVarFindCompare(const void *key, const void *b)
{
    return StrICmp((const char *)key, ((const CVar *)b)->name);
}

void CVarInit()
{
    // Post-increment: only the call that finds the count at zero goes on to build the index.
    if (cvarRefCount++ > 0)
        return;
    IndexInit(&cvarIndex, 4096, "cvarIndex", 0);
}

// No duplicate check is made here, so callers look the name up first. A name needs room for its
// NUL: 63 characters pass and 64 end the program.
CVar *CVarAlloc(const char *name)
{
    if (cvarUsed >= CVAR_TABLE_SIZE) {
        LogPrintf(LOG_ERROR, "CVarAlloc: overflowed cvar table\n");
        SystemExit(SYSTEM_EXIT_TABLE);
    }
    if (strlen(name) >= CVAR_NAME_SIZE) {
        LogPrintf(LOG_ERROR, "CVarAlloc: cvarName too long\n");
        SystemExit(SYSTEM_EXIT_TABLE);
    }
    CVar *cv = &cvarTable[cvarUsed++];
    // Zeroing leaves the type at CVAR_TYPE_NONE (0), so the first CVarSetType always sees a change
    // and sets up the value and text.
    memset(cv, 0, sizeof(*cv));
    strcpy(cv->name, name);
    cv->text = Str256Alloc();
    IndexInsert(&cvarIndex, cv, CVarCompare);
    return cv;
}

void CVarTruncate(int count)
{
    // Removes newest first, taking each one out of the index and freeing its text; a count of zero
    // or below empties the table.
    for (; cvarUsed > count && cvarUsed > 0; cvarUsed--) {
        CVar *cv = &cvarTable[cvarUsed - 1];
        IndexDelete(&cvarIndex, cv, CVarCompare);
        Str256Free(cv->text);
    }
}

CVar *CVarFind(const char *name)
{
    if (!name)
        return nullptr;
    return (CVar *)IndexFind(&cvarIndex, name, CVarFindCompare, nullptr);
}

void CVarSetType(CVar *cv, int type)
{
    // With an unchanged type the value and text are left alone; any real change below resets the
    // value to zero and rewrites the text to match.
    if (!cv || cv->type == type)
        return;
    cv->type = type;
    switch (type) {
    case CVAR_TYPE_STRING:
        cv->text[0] = 0;
        break;
    case CVAR_TYPE_FLOAT:
        cv->value.f = 0.0f;
        Str256Printf(cv->text, "%f", cv->value.f);
        break;
    case CVAR_TYPE_INT:
        cv->value.i = 0;
        Str256Printf(cv->text, "%d", cv->value.i);
        break;
    }
}

// The text holds at most 255 characters; a longer one is cut, with one
// warning naming the variable.
static void CVarStoreText(CVar *cv, const char *text)
{
    if (strlen(text) >= STR256_SIZE)
        LogPrintf(LOG_WARNING, "CVarSet: %s - value longer than %d characters, cut\n", cv->name,
                  STR256_SIZE - 1);
    Str256Copy(cv->text, text);
}

void CVarSetInt(CVar *cv, int value)
{
    if (!cv)
        return;
    // Converting first gives the variable the int type; the value and text written after it
    // replace the zero that the conversion left.
    CVarSetType(cv, CVAR_TYPE_INT);
    cv->value.i = value;
    Str256Printf(cv->text, "%d", value);
}

void CVarSetFloat(CVar *cv, float value)
{
    if (!cv)
        return;
    CVarSetType(cv, CVAR_TYPE_FLOAT);
    cv->value.f = value;
    Str256Printf(cv->text, "%f", value);
}

void CVarSetString(CVar *cv, const char *text)
{
    if (!cv)
        return;
    CVarSetType(cv, CVAR_TYPE_STRING);
    CVarStoreText(cv, text ? text : "");
}

// Finds the variable; a new one or one of another type gets the type, the
// flags and the default, while one of the right type keeps its value (set
// earlier by autoexec.cfg) and only takes the flags.
static CVar *CVarCreateTyped(const char *name, int type, int flags, bool *needsDefault)
{
    CVar *cv = CVarFind(name);
    if (!cv)
        cv = CVarAlloc(name);
    *needsDefault = cv->type != type;
    CVarSetType(cv, type);
    // Flags are replaced, not merged with the earlier ones.
    cv->flags = flags;
    return cv;
}

CVar *CVarCreateInt(const char *name, int def, int flags)
{
    if (!name)
        return nullptr;
    bool needsDefault;
    CVar *cv = CVarCreateTyped(name, CVAR_TYPE_INT, flags, &needsDefault);
    if (needsDefault)
        CVarSetInt(cv, def);
    return cv;
}

CVar *CVarCreateFloat(const char *name, float def, int flags)
{
    if (!name)
        return nullptr;
    bool needsDefault;
    CVar *cv = CVarCreateTyped(name, CVAR_TYPE_FLOAT, flags, &needsDefault);
    if (needsDefault)
        CVarSetFloat(cv, def);
    return cv;
}

CVar *CVarCreateString(const char *name, const char *def, int flags)
{
    if (!name)
        return nullptr;
    bool needsDefault;
    CVar *cv = CVarCreateTyped(name, CVAR_TYPE_STRING, flags, &needsDefault);
    if (needsDefault)
        CVarSetString(cv, def);
    return cv;
}

CVar *CVarSet(const char *name, const char *text)
{
    if (!name || !text)
        return nullptr;
    CVar *cv = CVarFind(name);
    if (!cv) {
        cv = CVarAlloc(name);
        // The float test runs first, so text that would pass both tests makes a float variable.
        if (StrIsFloat(text))
            CVarSetType(cv, CVAR_TYPE_FLOAT);
        else if (StrIsInt(text))
            CVarSetType(cv, CVAR_TYPE_INT);
        else
            CVarSetType(cv, CVAR_TYPE_STRING);
    }
    // An existing variable keeps its type and the text is parsed into that type.
    switch (cv->type) {
    case CVAR_TYPE_STRING:
        CVarStoreText(cv, text);
        break;
    case CVAR_TYPE_FLOAT: {
        float f;
        // If parsing fails, the old value stays and the text is rebuilt from it. For example, an
        // int holding 3 set to "abc" stays 3 with text "3", while "12abc" reads as 12.
        if (sscanf(text, "%f", &f) == 1)
            cv->value.f = f;
        Str256Printf(cv->text, "%f", cv->value.f);
        break;
    }
    case CVAR_TYPE_INT: {
        int i;
        if (sscanf(text, "%d", &i) == 1)
            cv->value.i = i;
        Str256Printf(cv->text, "%d", cv->value.i);
        break;
    }
    }
    return cv;
}

const char *CVarGetText(CVar *cv)
{
    return cv ? cv->text : "";
}

int CVarGetIntValue(CVar *cv)
{
    // Any type other than int, float included, yields 0 with no conversion.
    return (cv && cv->type == CVAR_TYPE_INT) ? cv->value.i : 0;
}

int CVarCount()
{
    return cvarIndex.count;
}

CVar *CVarGet(int i)
{
    // The index keeps its items in name order, so i counts in that order, not in creation order.
    if (i < 0 || i >= cvarIndex.count)
        return nullptr;
    return (CVar *)cvarIndex.items[i];
}

// A line is a set line when its first token is the (case-sensitive) command,
// read as the command reader reads it.
static bool CVarIsSetLine(std::string line)
{
    // CommandBlankNuls runs before the token is read, the same step the command reader takes on an
    // embedded NUL.
    CommandBlankNuls(line.data(), (int)line.size());
    char token[256];
    StrGetToken(line.c_str(), token, sizeof(token));
    // The match is case-sensitive: a "SET x 1" line is kept as an ordinary line.
    return strcmp(token, "set") == 0;
}

// The lines of the old file that are not set lines (bindings and other
// commands a game or player wrote) are kept, in their order, before the set
// lines of the saved variables.
static std::vector<std::string> CVarReadKeptLines(const char *fileName)
{
    std::vector<std::string> kept;
    FILE *f = fopen(fileName, "rb");
    // With no old file nothing is kept, and the new file holds only set lines.
    if (!f)
        return kept;
    std::string line;
    int c;
    // Trailing CR and LF are stripped, so a kept line comes back with exactly one CRLF when it is
    // rewritten.
    auto flush = [&]() {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!CVarIsSetLine(line))
            kept.push_back(line);
        line.clear();
    };
    // Reading byte by byte keeps NUL bytes inside the string rather than ending the line at them.
    while ((c = fgetc(f)) != EOF) {
        line.push_back((char)c);
        if (c == '\n')
            flush();
    }
    // A last line with no line break is still handled.
    if (!line.empty())
        flush();
    fclose(f);
    return kept;
}

static void CVarWriteAutoexec()
{
    const char *fileName = "autoexec.cfg";
    // The old lines are read before the write opens the file, since the write replaces the
    // content.
    std::vector<std::string> kept = CVarReadKeptLines(fileName);
    FILE *f = SafeWriteOpen(fileName, "wb");
    if (!f)
        return;
    for (const std::string &line : kept) {
        fwrite(line.data(), 1, line.size(), f);   // byte for byte, NUL bytes included
        fputs("\r\n", f);
    }
    // The walk follows the index, so set lines come out in case-insensitive name order.
    for (int i = 0; i < cvarIndex.count; i++) {
        CVar *cv = (CVar *)cvarIndex.items[i];
        if (!(cv->flags & CVAR_FLAG_SAVE))
            continue;
        if (cv->type != CVAR_TYPE_STRING) {
            fprintf(f, "set %s %s%s", cv->name, cv->text, "\r\n");
            continue;
        }
        // String values are quoted with inner quotes doubled: a"b is written as "a""b".
        fprintf(f, "set %s \"", cv->name);
        for (const char *p = cv->text; *p; p++) {
            if (*p == '"')
                fputs("\"\"", f);
            else if (*p == '\r' || *p == '\n')
                fputc(' ', f);   // a line break would split the set line in two
            else
                fputc(*p, f);
        }
        fprintf(f, "\"%s", "\r\n");
    }
    if (SafeWriteClose(f) != 0)
        LogPrintf(LOG_ERROR, "CVarUnInit: %s - the write failed, the file keeps its old content\n", fileName);
}

void CVarUnInit()
{
    // An uninit with no matching init does nothing, so the count never drops below zero.
    if (cvarRefCount <= 0 || --cvarRefCount > 0)
        return;
    // The file is written before the texts are freed, because the writer reads cv->text.
    CVarWriteAutoexec();
    for (int i = 0; i < cvarUsed; i++)
        Str256Free(cvarTable[i].text);
    cvarUsed = 0;
    IndexFree(&cvarIndex);
    LogPrintf(LOG_BOOT, "CVarUnInit: UnInitializing CVar Support\n");
}
