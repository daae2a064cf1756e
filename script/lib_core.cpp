// Script functions of the engine itself. Random numbers are the C library
// generator's, taken as 15-bit values; one card deck serves the whole engine.
#include "script/lib_core.h"

#include <cstdlib>
#include <cstring>

#include "console/command.h"
#include "console/cvar.h"
#include "core/log.h"
#include "core/system.h"
#include "input/input.h"
#include "platform/sys_plat.h"
#include "res/rescontent.h"
#include "script/interp.h"
#include "script/sstr.h"

// FN_DECK_MAX caps the card deck: FnRandomDeckShuffle stops the engine for 1024 cards or more, so
// a deck holds at most 1023.
enum {
    QZ_ENGINE_VERSION = 260,
    QZ_LANGUAGE_VERSION = 265,
    FN_DECK_MAX = 1024
};

// Position 0 is never used, so fnDeckTop is both the card count and the index of the next card
// dealt; 0 means the deck is empty.
static int fnDeck[FN_DECK_MAX + 1];   // cards at positions 1 .. fnDeckTop
static int fnDeckTop;

int FnRandomValue()
{
    // Masking keeps every value in 0 .. 32767 whatever the C library's RAND_MAX is.
    return rand() & 0x7FFF;
}

FN_HANDLER(FnVersion)
{
    result->value = QZ_ENGINE_VERSION;
}

FN_HANDLER(FnQzVersion)
{
    result->value = QZ_LANGUAGE_VERSION;
}

FN_HANDLER(FnLogLocalTable)
{
    FnLogWhere(LOG_DEBUG);
    InterpLogLocalTable(LOG_DEBUG);
}

FN_HANDLER(FnLogCallStack)
{
    FnLogWhere(LOG_DEBUG);
    InterpLogCallStack(LOG_DEBUG);
}

FN_HANDLER(FnTrace)
{
    InterpState *st = iState;
    if (args[0].value) {
        LogPrintf(LOG_DEBUG, "Starting trace on %s\n", st->name);
        // interpSnoopDepth counts the states being traced; the snoop flag keeps a repeated start
        // or stop on one state from counting twice.
        if (!st->snoop) {
            interpSnoopDepth++;
            st->snoop = 1;
        }
    } else {
        LogPrintf(LOG_DEBUG, "Stopping trace on %s\n", st->name);
        if (st->snoop) {
            interpSnoopDepth--;
            st->snoop = 0;
        }
    }
}

FN_HANDLER(FnBrowserOpenURL)
{
    const char *url = FnArgText(&args[0]);
    if (!url)
        return;
    LogPrintf(LOG_DEBUG, "FnBrowserOpenURL: Spawning browser with %s open\n", url);
    result->value = SysPlatBrowserOpenURL(url);
}

// ---- random numbers ----

FN_HANDLER(FnRandom)
{
    // The range is taken in 64 bits so that max - min + 1 cannot overflow. Arguments 3 and 5 give
    // range 3, offset 0 .. 2 and a result of 3 .. 5.
    int64_t range = (int64_t)args[1].value - args[0].value + 1;
    // A range of 0 (max one below min) gives min itself. With max further below min the range is
    // negative, and the remainder takes the dividend's sign: min 10, max 5 gives range -4 and a
    // result of 10 .. 13.
    int64_t offset = range ? FnRandomValue() % range : 0;
    result->value = (int32_t)(uint32_t)((int64_t)args[0].value + offset);
}

FN_HANDLER(FnRandomDeckShuffle)
{
    int count = args[0].value;
    if (count >= FN_DECK_MAX)
        ResContentFatal(SYSTEM_EXIT_FATAL, "FnRandomDeckShuffle: deck size of %d exceeded (asked for %d)\n",
                        FN_DECK_MAX, count);
    // A count of zero or less empties the deck, so the next draw gives -1.
    if (count <= 0) {
        fnDeckTop = 0;
        return;
    }
    // Cards 0 .. count-1 start in order at positions 1 .. count.
    for (int i = 0; i < count; i++)
        fnDeck[i + 1] = i;
    // Each position j+1 swaps with a random position from j+1 to count. The last position has no
    // choice left, which is why the loop stops at count - 2. With count 3, j = 0 picks from 1..3
    // and j = 1 from 2..3.
    for (int j = 0; j <= count - 2; j++) {
        int k = j + 1 + FnRandomValue() % (count - j);
        int card = fnDeck[j + 1];
        fnDeck[j + 1] = fnDeck[k];
        fnDeck[k] = card;
    }
    fnDeckTop = count;
}

FN_HANDLER(FnRandomDeckGetCard)
{
    // Cards are dealt from the top position down, each once, and -1 is returned from then on until
    // the next shuffle.
    result->value = fnDeckTop > 0 ? fnDeck[fnDeckTop--] : -1;
}

FN_HANDLER(FnDice)
{
    // At least one die and at most 255 are rolled, each with at least two sides. For example, 0
    // dice of size 1 become one roll of 1 .. 2.
    int dice = args[0].value <= 0 ? 1 : args[0].value > 254 ? 255 : args[0].value;
    int size = args[1].value < 2 ? 2 : args[1].value;
    int sum = 0;
    for (int i = 0; i < dice; i++)
        sum += FnRandomValue() % size + 1;
    result->value = sum;
}

FN_HANDLER(FnBound)
{
    int value = args[1].value;
    // The arguments are low, value and high. The high bound is applied last, so when low exceeds
    // high the result is high: low 5, value 3, high 2 gives 2.
    if (value < args[0].value)
        value = args[0].value;
    if (value > args[2].value)
        value = args[2].value;
    result->value = value;
}

FN_HANDLER(FnMax)
{
    result->value = args[0].value > args[1].value ? args[0].value : args[1].value;
}

FN_HANDLER(FnMin)
{
    result->value = args[0].value < args[1].value ? args[0].value : args[1].value;
}

// ---- logging ----

// Script text is written as text, never used as a format.
FN_HANDLER(FnLog)
{
    const char *text = FnArgText(&args[1]);
    if (text)
        LogPrintf(args[0].value, "%s", text);
}

FN_HANDLER(FnLogStr)
{
    const char *format = FnArgText(&args[1]);
    if (!format)
        return;
    char text[FN_SUBSTITUTE_SIZE];
    // The script's arguments from the third on fill the format.
    FnProcessStrSubstitute(text, sizeof(text), format, &args[2]);
    LogPrintf(args[0].value, "%s", text);
}

// ---- the console ----

FN_HANDLER(FnCVarGetStr)
{
    const char *name = FnArgText(&args[0]);
    CVar *cv = name ? CVarFind(name) : nullptr;
    FnResultText(result, cv ? CVarGetText(cv) : "");
}

FN_HANDLER(FnCVarGetInt)
{
    const char *name = FnArgText(&args[0]);
    CVar *cv = name ? CVarFind(name) : nullptr;
    result->value = cv ? CVarGetIntValue(cv) : 0;
}

// The variable of that name, created with the empty text when it is new.
static CVar *FnCVarMake(const char *name)
{
    if (!name)
        return nullptr;
    CVar *cv = CVarFind(name);
    // CVarSet with the empty text creates the variable, so a set on a new name succeeds.
    return cv ? cv : CVarSet(name, "");
}

FN_HANDLER(FnCVarSetStr)
{
    const char *value = FnArgText(&args[1]);
    CVarSetString(FnCVarMake(FnArgText(&args[0])), value ? value : "");
}

FN_HANDLER(FnCVarSetInt)
{
    CVarSetInt(FnCVarMake(FnArgText(&args[0])), args[1].value);
}

FN_HANDLER(FnCommand)
{
    if (const char *line = FnArgText(&args[0]))
        CommandExecute(line);
}

FN_HANDLER(FnCommandPublishCVar)
{
    if (const char *name = FnArgText(&args[0]))
        CommandPublishCVar(name);
}

FN_HANDLER(FnInputKeyCheck)
{
    result->value = InputKeyCheck(args[0].value);
}

FN_HANDLER(FnActorMoveToFront)
{
    LogPrintf(LOG_ERROR, "FnActorMoveToFront: This function is defunct\n");
}

// ---- functions still to come ----

// Functions whose documented default is -1 although they return an int.
static const char *const fnMinusOneDefaults[] = {
    "GuiListboxGetSelectedIndex", "AudioPlay", "AudioPlayLooped", "CSVSearch",
    "TileMapGetTileNumberByName", "TileMapGetTileNumberByRowCol",
};

FN_HANDLER(FnNotAvailable)
{
    const FunctionDef *fn = FunctionGet(interpFunctionIndex);
    const char *name = fn ? fn->fdName : "?";
    LogPrintf(LOG_ERROR, "%s: not available yet\n", name);
    // The default follows the function's declared result type. Strings get the handle of the empty
    // string, resids get -1, and other types get 0, unless the name is in fnMinusOneDefaults.
    switch (result->type) {
    case CODE_TYPE_STR:
        result->value = (int32_t)SStrGetHandle(SStrEmpty());
        break;
    case CODE_TYPE_RESID:
        result->value = -1;
        break;
    default:
        result->value = 0;
        // The exact function name is matched against each entry of the list.
        for (const char *minusOne : fnMinusOneDefaults)
            if (strcmp(minusOne, name) == 0)
                result->value = -1;
        break;
    }
}
