// The script function registry and the bookkeeping of runs. The table below
// is the whole list of script functions in registry order; each entry's
// position is what compiled code calls it by, so entries are only ever
// appended. An entry may point at the placeholder FnNotAvailable until its
// handler is written; the table as shipped has none.
#include "script/registry.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/cvar.h"
#include "core/darray.h"
#include "core/index.h"
#include "core/log.h"
#include "core/system.h"
#include "res/res.h"
#include "res/resprop.h"
#include "script/interp.h"
#include "script/lex.h"
#include "script/lib_audio.h"
#include "script/lib_core.h"
#include "script/lib_draw.h"
#include "script/lib_gui.h"
#include "script/lib_list.h"
#include "script/lib_world.h"
#include "script/lib_request.h"
#include "script/lib_res.h"
#include "script/lib_str.h"
#include "script/lib_time.h"
#include "script/sstr.h"

namespace {

// These are shorthands for the type codes in the table's return-type and parameter-type columns.
constexpr uint8_t N = FN_TYPE_NONE;
constexpr uint8_t I = FN_TYPE_INT;
constexpr uint8_t S = FN_TYPE_STR;
constexpr uint8_t R = FN_TYPE_RESID;
constexpr uint8_t ETC = FN_TYPE_ETC;

}  // namespace

// Each row holds the script name, the handler, the return type, a field left at 0, the parameter
// types and the parameter names. Unused parameter types are zero-filled by the braces, and that is
// where FunctionParamCount stops. ETC stands for a trailing list of any length. Some rows share a
// handler, such as GuiListboxLoadDir with FnStrListLoadDir. The final row with a null name ends
// the table for FunctionInit's count.
const FunctionDef FunctionRegistry[] = {
    {"Version", FnVersion, I, 0, {}, {}},
    {"LogLocalTable", FnLogLocalTable, N, 0, {}, {}},
    {"LogCallStack", FnLogCallStack, N, 0, {}, {}},
    {"Trace", FnTrace, N, 0, {I}, {"traceOnOff"}},
    {"QzVersion", FnQzVersion, I, 0, {}, {}},
    {"BrowserOpenURL", FnBrowserOpenURL, I, 0, {S}, {"url"}},
    {"Return", FnReturn, I, 0, {ETC}, {"returnValueList"}},
    {"ReturnInt", FnReturnInt, I, 0, {I}, {"returnValueNum"}},
    {"ReturnStr", FnReturnStr, S, 0, {I}, {"returnValueNum"}},
    {"ReturnResID", FnReturnResID, R, 0, {I}, {"returnValueNum"}},
    {"ParamInt", FnParamInt, I, 0, {I}, {"paramNum"}},
    {"ParamStr", FnParamStr, S, 0, {I}, {"paramNum"}},
    {"ParamResID", FnParamResID, R, 0, {I}, {"paramNum"}},
    {"Random", FnRandom, I, 0, {I, I}, {"min", "max"}},
    {"RandomDeckShuffle", FnRandomDeckShuffle, N, 0, {I}, {"cardCount"}},
    {"RandomDeckGetCard", FnRandomDeckGetCard, I, 0, {}, {}},
    {"Dice", FnDice, I, 0, {I, I}, {"numDice", "dieSize"}},
    {"Bound", FnBound, I, 0, {I, I, I}, {"min", "value", "max"}},
    {"Max", FnMax, I, 0, {I, I}, {"valueA", "valueB"}},
    {"Min", FnMin, I, 0, {I, I}, {"valueA", "valueB"}},
    {"IntToStr", FnIntToStr, S, 0, {I}, {"int"}},
    {"IntToCommaStr", FnIntToCommaStr, S, 0, {I}, {"int"}},
    {"IntToDecimalStr", FnIntToDecimalStr, S, 0, {I, I}, {"int", "precision"}},
    {"StrCat", FnStrCat, S, 0, {S, S}, {"str", "strAdd"}},
    {"StrFormatStr", FnStrFormatStr, S, 0, {S, ETC}, {"formatStr", "variableList"}},
    {"StrCmp", FnStrCmp, I, 0, {S, S}, {"str1", "str2"}},
    {"StrICmp", FnStrICmp, I, 0, {S, S}, {"str1", "str2"}},
    {"StrNCmp", FnStrNCmp, I, 0, {S, S, I}, {"str1", "str2", "numToCompare"}},
    {"StrNICmp", FnStrNICmp, I, 0, {S, S, I}, {"str1", "str2", "numToCompare"}},
    {"StrLen", FnStrLen, I, 0, {S}, {"str"}},
    {"StrIn", FnStrIn, I, 0, {S, ETC}, {"str", "substr ..."}},
    {"StrAt", FnStrAt, I, 0, {S, S, I}, {"substr", "str", "position"}},
    {"StrAtExact", FnStrAtExact, I, 0, {S, S, I}, {"substr", "str", "position"}},
    {"StrExact", FnStrExact, I, 0, {S, S}, {"str1", "str2"}},
    {"StrGetChar", FnStrGetChar, I, 0, {S, I}, {"str", "position"}},
    {"StrToInt", FnStrToInt, I, 0, {S}, {"str"}},
    {"StrToLower", FnStrToLower, S, 0, {S}, {"str"}},
    {"StrToUpper", FnStrToUpper, S, 0, {S}, {"str"}},
    {"StrCapFirst", FnStrCapFirst, S, 0, {S}, {"str"}},
    {"StrToFilename", FnStrToFilename, S, 0, {S}, {"str"}},
    {"StrLeft", FnStrLeft, S, 0, {S, I}, {"str", "num"}},
    {"StrRight", FnStrRight, S, 0, {S, I}, {"str", "num"}},
    {"StrMid", FnStrMid, S, 0, {S, I, I}, {"str", "start", "num"}},
    {"MangleLoadTable", FnMangleLoadTable, N, 0, {S}, {"str"}},
    {"MangleStrToStr", FnMangleStrToStr, S, 0, {S}, {"str"}},
    {"MangleSIDToStr", FnMangleSIDToStr, S, 0, {I}, {"strID"}},
    {"MangleStrToSID", FnMangleStrToSID, I, 0, {S}, {"str"}},
    {"MangleSIDToSID", FnMangleStrToStr, I, 0, {I}, {"strID"}},
    {"TimeGetYear", FnTimeGetYear, I, 0, {I}, {"time"}},
    {"TimeGetMonth", FnTimeGetMonth, I, 0, {I}, {"time"}},
    {"TimeGetWeekday", FnTimeGetWeekday, I, 0, {I}, {"time"}},
    {"TimeGetDay", FnTimeGetDay, I, 0, {I}, {"time"}},
    {"TimeGetHour", FnTimeGetHour, I, 0, {I}, {"time"}},
    {"TimeGetMinute", FnTimeGetMinute, I, 0, {I}, {"time"}},
    {"TimeGetSecond", FnTimeGetSecond, I, 0, {I}, {"time"}},
    {"TimeGetNow", FnTimeGetNow, I, 0, {}, {}},
    {"TimeMakeTime", FnTimeMakeTime, I, 0, {I, I, I, I, I, I}, {"yy", "mm", "dd", "h", "m", "s"}},
    {"TimeGetMonthStr", FnTimeGetMonthStr, S, 0, {I}, {"time"}},
    {"TimeGetWeekdayStr", FnTimeGetWeekdayStr, S, 0, {I}, {"time"}},
    {"TimeGetClock24Str", FnTimeGetClock24Str, S, 0, {I}, {"time"}},
    {"TimeGetClock12Str", FnTimeGetClock12Str, S, 0, {I}, {"time"}},
    {"TimeGetSunSetRise", FnTimeGetSunSetRise, I, 0, {I, I, I, I, I, I}, {"yy", "mm", "dd", "lat", "long", "setRise"}},
    {"TimeAddTime", FnTimeAddTime, I, 0, {I, I, I, I, I, I, I}, {"time", "yy", "mm", "dd", "h", "m", "s"}},
    {"Log", FnLog, N, 0, {I, S}, {"logChannel", "str"}},
    {"LogStr", FnLogStr, N, 0, {I, S, ETC}, {"logChannel", "formatStr", "variableList"}},
    {"AddGamePath", FnAddGamePath, I, 0, {S}, {"path"}},
    {"ResSaveAsAbs", FnResSaveAsAbs, I, 0, {R, S}, {"resID", "fileName"}},
    {"ResSaveAs", FnResSaveAs, I, 0, {R, S}, {"resID", "fileName"}},
    {"ResLoadAs", FnResLoadAs, I, 0, {S, S, S}, {"resTypeName", "resName", "fileName"}},
    {"ResCreate", FnResCreate, R, 0, {S, S}, {"typeName", "resName"}},
    {"ResCreateWithPropFile", FnResCreateWithPropFile, R, 0, {S, S, S}, {"typeName", "resName", "propFile"}},
    {"ResValid", FnResValid, I, 0, {R}, {"resID"}},
    {"ResExist", FnResExist, I, 0, {S}, {"resName"}},
    {"ResByName", FnResByName, R, 0, {S}, {"resName"}},
    {"ResByNameFallbackID", FnResByNameFallbackID, R, 0, {S, R}, {"resName", "resid"}},
    {"ResDraw", FnResDraw, N, 0, {R, I, I}, {"resID", "x", "y"}},
    {"ResParseEvent", FnResParseEvent, N, 0, {R, ETC}, {"resID", "eventName"}},
    {"ResActive", FnResActive, I, 0, {R}, {"resID"}},
    {"UniqueName", FnUniqueName, S, 0, {S}, {"prefix"}},
    {"GuiMoveForward", FnGuiMoveForward, R, 0, {R}, {"guiID"}},
    {"GuiMoveBackward", FnGuiMoveBackward, R, 0, {R}, {"guiID"}},
    {"GuiMoveFrontOf", FnGuiMoveFrontOf, N, 0, {R, R}, {"guiID", "guiID"}},
    {"GuiMoveBackOf", FnGuiMoveBackOf, N, 0, {R, R}, {"guiID", "guiID"}},
    {"GuiToFront", FnGuiToFront, N, 0, {R}, {"guiID"}},
    {"GuiToBack", FnGuiToBack, N, 0, {R}, {"guiID"}},
    {"GuiParent", FnGuiParent, R, 0, {R}, {"guiID"}},
    {"GuiChild", FnGuiChild, R, 0, {R}, {"guiID"}},
    {"GuiNext", FnGuiNext, R, 0, {R}, {"guiID"}},
    {"GuiPrev", FnGuiPrev, R, 0, {R}, {"guiID"}},
    {"GuiSiblingByName", FnGuiSiblingByName, R, 0, {S}, {"siblingName"}},
    {"GuiUncleByName", FnGuiUncleByName, R, 0, {S}, {"uncleName"}},
    {"GuiChildByName", FnGuiChildByName, R, 0, {R, S}, {"parentID", "childName"}},
    {"GuiAppendChild", FnGuiAppendChild, R, 0, {R, R}, {"parentID", "childDC"}},
    {"StrListClear", FnStrListClear, N, 0, {R}, {"StrList"}},
    {"StrListAppend", FnStrListAppend, I, 0, {R, S}, {"StrList", "string"}},
    {"StrListAt", FnStrListAt, S, 0, {R, I}, {"StrList", "offset"}},
    {"StrListDelete", FnStrListDelete, N, 0, {R, S}, {"StrList", "str"}},
    {"StrListToFile", FnStrListToFile, I, 0, {R, S}, {"StrList", "abs_path_to_filename"}},
    {"StrListLoadDir", FnStrListLoadDir, N, 0, {R, S}, {"StrList", "dir"}},
    {"StrListLoadDirFiltered", FnStrListLoadDirFiltered, N, 0, {R, S, S}, {"StrList", "dir", "filter"}},
    {"StrListLoadCSVColumn", FnStrListLoadCSVColumn, N, 0, {R, R, S}, {"StrList", "csvID", "columnName"}},
    {"GuiListboxAt", FnGuiListboxAt, S, 0, {R, I}, {"guiListbox", "offset"}},
    {"GuiListboxClear", FnGuiListboxClear, N, 0, {R}, {"guiListbox"}},
    {"GuiListboxAppend", FnGuiListboxAppend, N, 0, {R, S}, {"guiListbox", "string"}},
    {"GuiListboxGetSelectedIndex", FnGuiListboxGetSelectedIndex, I, 0, {R}, {"guiListbox"}},
    {"GuiListboxSetSelectedIndex", FnGuiListboxSetSelectedIndex, N, 0, {R, I}, {"guiListbox", "index"}},
    {"GuiListboxGetSelected", FnGuiListboxGetSelected, S, 0, {R}, {"guiListbox"}},
    {"GuiListboxSetSelected", FnGuiListboxSetSelected, N, 0, {R, S}, {"guiListbox", "string"}},
    {"GuiDirListboxLoadDir", FnGuiDirListboxLoadDir, N, 0, {R, S}, {"guiDirListbox", "dir"}},
    {"GuiListboxLoadDir", FnStrListLoadDir, N, 0, {R, S}, {"guiListbox", "dir"}},
    {"GuiListboxLoadDirFiltered", FnStrListLoadDirFiltered, N, 0, {R, S, S}, {"guiListbox", "dir", "filter"}},
    {"GuiListboxLoadCSVColumn", FnStrListLoadCSVColumn, N, 0, {R, R, S}, {"guiListboxID", "csvID", "columnName"}},
    {"ResPropGetInt", FnResPropGetInt, I, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetInt", FnResPropSetInt, I, 0, {R, S, I}, {"resID", "propName", "intValue"}},
    {"ResPropGetSID", FnResPropGetSID, I, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetSID", FnResPropSetSID, I, 0, {R, S, I}, {"resID", "propName", "sidValue"}},
    {"ResPropGetStr", FnResPropGetStr, S, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetStr", FnResPropSetStr, I, 0, {R, S, S}, {"resID", "propName", "strValue"}},
    {"ResPropGetResID", FnResPropGetResID, R, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetResID", FnResPropSetResID, I, 0, {R, S, R}, {"resID", "propName", "resIDValue"}},
    {"ResPropAlias", FnResPropAlias, I, 0, {R, S, S}, {"resPropName", "localName", nullptr}},
    {"ResTypeStart", FnResTypeStart, I, 0, {S, S}, {"parentName", "typeName"}},
    {"ResTypeAddProp", FnResTypeAddProp, I, 0, {S, I, I}, {"propName", "propType", "propFlags"}},
    {"ResTypeAddExt", FnResTypeAddExt, I, 0, {S}, {"fileExtension"}},
    {"ResTypeEnd", FnResTypeEnd, I, 0, {}, {}},
    {"ResName", FnResName, S, 0, {R}, {"resID"}},
    {"Mark", FnMark, N, 0, {S}, {nullptr}},
    {"Release", FnRelease, N, 0, {S}, {nullptr}},
    {"DrawLine", FnDrawLine, N, 0, {I, I, I, I, I, I}, {"x", "y", "w", "h", "color", "thickness"}},
    {"DrawRect", FnDrawRect, N, 0, {I, I, I, I, I, I, I}, {"x", "y", "w", "h", "fillColor", "borderColor", "borderThickness"}},
    {"DrawTextStr", FnDrawTextStr, N, 0, {R, I, I, S, ETC}, {"textfontID", "x", "y", "formatStr", "variableList"}},
    {"DrawTextRectStr", FnDrawTextRectStr, N, 0, {R, I, I, I, I, S, ETC}, {"textfontID", "x", "y", "w", "h", "formatStr", "variableList"}},
    {"TextfontGetHeight", FnTextfontGetHeight, I, 0, {R, S}, {"textfontID", "str"}},
    {"TextfontGetWidth", FnTextfontGetWidth, I, 0, {R, S}, {"textfontID", "str"}},
    {"CSVGetStr", FnCSVGetStr, S, 0, {R, S, I}, {"cvsResID", "columnName", "rowNumber"}},
    {"CSVGetInt", FnCSVGetInt, I, 0, {R, S, I}, {"cvsResID", "columnName", "rowNumber"}},
    {"CSVSearch", FnCSVSearch, I, 0, {R, S, S}, {"cvsResID", "columnName", "rowKey"}},
    {"CSVGetRowCount", FnCSVGetRowCount, I, 0, {R}, {"cvsResID"}},
    {"CVarGetStr", FnCVarGetStr, S, 0, {S}, {"name"}},
    {"CVarSetStr", FnCVarSetStr, N, 0, {S, S}, {"name", "value"}},
    {"CVarGetInt", FnCVarGetInt, I, 0, {S}, {"name"}},
    {"CVarSetInt", FnCVarSetInt, N, 0, {S, I}, {"name", "value"}},
    {"CVarAlias", FnCVarAlias, I, 0, {S, S}, {"cvarName", "localName"}},
    {"Command", FnCommand, N, 0, {S}, {"consoleCommand"}},
    {"CommandPublishCVar", FnCommandPublishCVar, N, 0, {S}, {"cvarName"}},
    {"InputKeyCheck", FnInputKeyCheck, I, 0, {I}, {"key"}},
    {"AudioPlay", FnAudioPlay, I, 0, {R}, {"soundResID"}},
    {"AudioPlayLooped", FnAudioPlayLooped, I, 0, {R}, {"soundResID"}},
    {"AudioStop", FnAudioStop, N, 0, {I}, {"soundID"}},
    {"AudioIsPlaying", FnAudioIsPlaying, I, 0, {I}, {"soundID"}},
    {"AudioGroupBegin", FnAudioGroupBegin, I, 0, {}, {}},
    {"AudioGroupEnd", FnAudioGroupEnd, N, 0, {}, {}},
    {"AudioSetVolume", FnAudioSetVolume, N, 0, {I}, {"Volume_UINT16"}},
    {"FileExist", FnFileExist, I, 0, {S}, {"fileName"}},
    {"RequestStart", FnRequestStart, N, 0, {R}, {"requestResID"}},
    {"RequestStop", FnRequestStop, N, 0, {R}, {"requestResID"}},
    {"RequestFinish", FnRequestFinish, N, 0, {R}, {"requestResID"}},
    {"ActorRemoveFromTileMap", FnActorRemoveFromTileMap, N, 0, {R, R}, {"actorID", "tileMapID"}},
    {"ActorAddToTileMap", FnActorAddToTileMap, N, 0, {R, R}, {"actorID", "tileMapID"}},
    {"ActorSetMXMY", FnActorSetMXMY, N, 0, {R, I, I}, {"actorID", "milliX", "milliY"}},
    {"ActorMoveToFront", FnActorMoveToFront, N, 0, {R}, {"actorID"}},
    {"ActorBroadcastEvent", FnActorBroadcastEvent, N, 0, {R, S}, {"tileMapID", "label"}},
    {"TileMapClear", FnTileMapClear, N, 0, {R}, {"tileMapID"}},
    {"TileMapCopy", FnTileMapCopy, N, 0, {R, R}, {"dstID", "srcID"}},
    {"TileMapAddTile", FnTileMapAddTile, I, 0, {R, R}, {"tileMapID", "tileID"}},
    {"TileMapAddTileSet", FnTileMapAddTileSet, I, 0, {R, R}, {"tileMapID", "tileSetID"}},
    {"TileMapSetTile", FnTileMapSetTile, N, 0, {R, I, I, I}, {"tileMapID", "row", "col", "tileNumber"}},
    {"TileMapGetTileResID", FnTileMapGetTileResID, R, 0, {R, I}, {"tileMapID", "tileNumber"}},
    {"TileMapGetTileNumberByName", FnTileMapGetTileNumberByName, I, 0, {R, S}, {"tileMapID", "tileName"}},
    {"TileMapGetTileNumberByRowCol", FnTileMapGetTileNumberByRowCol, I, 0, {R, I, I}, {"tileMapID", "row", "col"}},
    {"TileMapGetTileIDByMXMY", FnTileMapGetTileIDByMXMY, R, 0, {R, I, I}, {"tileMapID", "mx", "my"}},
    {"GuiTileMapGetRow", FnGuiTileMapGetRow, I, 0, {R, I, I}, {"guiTileMapID", "x", "y"}},
    {"GuiTileMapGetCol", FnGuiTileMapGetCol, I, 0, {R, I, I}, {"guiTileMapID", "x", "y"}},
    {nullptr, nullptr, N, 0, {}, {}},
};

// The table must hold exactly FUNCTION_COUNT functions plus the terminating row, so appending a
// row means raising FUNCTION_COUNT as well.
static_assert(sizeof(FunctionRegistry) / sizeof(FunctionRegistry[0]) == FUNCTION_COUNT + 1);
static_assert(FUNCTION_COUNT < FUNCTION_REGISTRY_SIZE);

// Case-insensitive lookup table over the names, built on first use: open
// addressing, each slot 1 + a registry index; the first of equal names wins.
enum { FUNCTION_LOOKUP_SIZE = 512 };
// Zero marks an empty slot, which is why the stored value is the registry index plus one.
static short functionLookup[FUNCTION_LOOKUP_SIZE];
// This is set once by FunctionLookupBuild and the table is never rebuilt, since the registry is
// constant.
static bool functionLookupBuilt;

static unsigned FunctionNameHash(const char *name)
{
    // FNV-1a style: start from the offset basis, xor in each byte, then multiply by the prime.
    // OR-ing 0x20 makes upper- and lower-case letters hash alike; it also merges some punctuation
    // pairs, which only adds collisions that strcasecmp then settles. The final xor folds high
    // bits into the low bits the modulo keeps.
    unsigned h = 2166136261u;
    for (; *name; name++)
        h = (h ^ (unsigned char)(*name | 0x20)) * 16777619u;   // folds ASCII letters to lower case
    return h ^ (h >> 15);
}

static void FunctionLookupBuild()
{
    for (int i = 0; i < FUNCTION_COUNT; i++) {
        // Linear probing steps one slot at a time, wrapping, until it finds an empty slot or one
        // holding the same name ignoring case. Example: a name hashing to 511 that finds 511 taken
        // tries slot 0 next.
        unsigned slot = FunctionNameHash(FunctionRegistry[i].fdName) % FUNCTION_LOOKUP_SIZE;
        while (functionLookup[slot] &&
               strcasecmp(FunctionRegistry[functionLookup[slot] - 1].fdName, FunctionRegistry[i].fdName))
            slot = (slot + 1) % FUNCTION_LOOKUP_SIZE;
        // When an equal name already occupies the slot, the earlier registry row stays and this
        // one cannot be found by name.
        if (!functionLookup[slot])
            functionLookup[slot] = (short)(i + 1);
    }
    functionLookupBuilt = true;
}

int FunctionFind(const char *name)
{
    // The table is built on the first lookup, so FunctionFind also works before FunctionInit.
    if (!functionLookupBuilt)
        FunctionLookupBuild();
    unsigned slot = FunctionNameHash(name) % FUNCTION_LOOKUP_SIZE;
    // A probe ends only at a matching name or at an empty slot. Reaching an empty slot means the
    // name is unknown, and -1 is returned.
    for (; functionLookup[slot]; slot = (slot + 1) % FUNCTION_LOOKUP_SIZE)
        if (strcasecmp(FunctionRegistry[functionLookup[slot] - 1].fdName, name) == 0)
            return functionLookup[slot] - 1;
    return -1;
}

const FunctionDef *FunctionGet(int index)
{
    // Indices out of range give null, and that includes FUNCTION_COUNT, the terminating row.
    return index >= 0 && index < FUNCTION_COUNT ? &FunctionRegistry[index] : nullptr;
}

int FunctionParamCount(const FunctionDef *fn)
{
    int n = 0;
    // Counting stops at the first zero type or at FUNCTION_PARAM_MAX, and ETC counts as one
    // parameter. Example: the types {S, ETC} count 2.
    while (n < FUNCTION_PARAM_MAX && fn->fdParamTypes[n])
        n++;
    return n;
}

const char *FunctionTypeName(int type)
{
    // Codes 0 through FN_TYPE_RESID index straight into this array.
    static const char *const fixed[] = {"NULL", "INT", "STR", "THING", "RESID"};
    // A code between FN_TYPE_RESID and FN_TYPE_ETC gets "UNDEF" followed by its number, written
    // here on first request and reused afterwards. Negative or larger codes give an empty string.
    static char undefined[32][8];
    if (type >= 0 && type <= FN_TYPE_RESID)
        return fixed[type];
    if (type == FN_TYPE_ETC)
        return "ETC";
    if (type < 0 || type > FN_TYPE_ETC)
        return "";
    if (!undefined[type][0])
        snprintf(undefined[type], sizeof(undefined[type]), "UNDEF%d", type);
    return undefined[type];
}

// ---- the bookkeeping of runs ----

// A local bound to a resource property or a console variable for the rest
// of the run: loaded when made, stored back when the run ends or calls
// another script.
struct FunctionAlias {
    int faSlot;                 // the local's slot in the variable array
    ResID faTarget;             // the resource of a property alias
    CVar *faCVar;               // the variable of a console-variable alias
    ResPropDesc *faProp;        // the property, or null
    // This is FnAliasProp or FnAliasCVar, called with FN_ALIAS_LOAD or FN_ALIAS_STORE.
    void (*faProc)(FunctionAlias *alias, int direction);
};

// These are the direction argument of an alias procedure.
enum { FN_ALIAS_LOAD = 0, FN_ALIAS_STORE = 1 };

static Index fnStrIndex;        // "Function SSTR Alias List": temporary strings
// It holds the live aliases of all nested runs; each run's aliases start at its aliasStart.
static DArray fnAliasDArray;
// It counts FunctionBegin calls not yet matched by a FunctionEnd.
static int fnNesting;
static bool fnReady;

void FunctionInit()
{
    // A repeated call does nothing, so FunctionBegin can call this whenever setup has not
    // happened.
    if (fnReady)
        return;
    IndexInit(&fnStrIndex, 32 * (int)sizeof(void *), "Function SSTR Alias List", 0);
    DArrayInit(&fnAliasDArray, (int)sizeof(FunctionAlias), "fnAliasDArray");
    fnNesting = 0;
    // This counts the rows before the null terminator, which the static_assert makes equal to
    // FUNCTION_COUNT.
    int n = 0;
    while (FunctionRegistry[n].fdName)
        n++;
    LogPrintf(LOG_BOOT, "FunctionInit: %d / %d functions implemented\n", n, FUNCTION_REGISTRY_SIZE);
    fnReady = true;
}

void FunctionUnInit()
{
    if (!fnReady)
        return;
    // Every string still listed is freed, whichever run made it, before the index itself is
    // released.
    for (int i = 0; i < fnStrIndex.count; i++)
        SStrFree((SStr *)fnStrIndex.items[i]);
    IndexFree(&fnStrIndex);
    DArrayFree(&fnAliasDArray);
    fnReady = false;
    LogPrintf(LOG_BOOT, "FunctionUnInit: UnInitializing\n");
}

void FunctionBegin(InterpState *st)
{
    if (!fnReady)
        FunctionInit();
    // Each run records where its aliases and strings begin, so that FunctionEnd releases only its
    // own and leaves the enclosing run's. Example: a caller holding 4 strings starts a callee
    // whose stringStart is 4.
    fnNesting++;
    st->aliasStart = fnAliasDArray.count;
    st->stringStart = fnStrIndex.count;
}

static FunctionAlias *FnAliasAt(int i)
{
    return (FunctionAlias *)DArrayGet(&fnAliasDArray, i);
}

// Aliases may run script events when stored (a property's set procedure):
// the array is looked at again for every alias.
static void FnAliasEach(InterpState *st, int direction)
{
    // The bound is read again on each pass, so aliases added by events during the loop are visited
    // too.
    for (int i = st->aliasStart; i < fnAliasDArray.count; i++)
        FnAliasAt(i)->faProc(FnAliasAt(i), direction);
}

void FnAliasStoreAll(InterpState *st)
{
    FnAliasEach(st, FN_ALIAS_STORE);
}

void FnAliasLoadAll(InterpState *st)
{
    FnAliasEach(st, FN_ALIAS_LOAD);
}

void FunctionEnd(InterpState *st)
{
    // An end without a matching begin is fatal, and it is caught before anything is released.
    if (--fnNesting < 0) {
        LogPrintf(LOG_ERROR, "In %s:\n", st->name);
        LogPrintf(LOG_ERROR, "FunctionEnd: mismatched begin/end bailing\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    // Aliases are stored back first, while this run's strings are still alive for string locals to
    // be read from.
    FnAliasStoreAll(st);
    // Entries below stringStart are left alone: they belong to enclosing runs or were moved there
    // by FnStrKeep.
    for (int i = st->stringStart; i < fnStrIndex.count; i++)
        SStrFree((SStr *)fnStrIndex.items[i]);
    // The index is cut back to the run's start. Nothing changes when the run made no strings.
    if (fnStrIndex.count > st->stringStart)
        fnStrIndex.count = st->stringStart;
    if (fnAliasDArray.count > st->aliasStart)
        DArrayShrink(&fnAliasDArray, st->aliasStart);
    // Once the outermost run has ended, no temporary string may remain. Any that is left stops the
    // program.
    if (fnNesting == 0 && fnStrIndex.count) {
        LogPrintf(LOG_ERROR, "FunctionEnd: Widowed aliases, not good - bailing\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
}

// ---- temporary strings ----

static SStr *FnStrRecord(SStr *s)
{
    // The string is listed under the running run, so FunctionEnd frees it.
    IndexAppend(&fnStrIndex, s);
    return s;
}

SStr *FnStrAlloc(const char *text, int length)
{
    if (!text)
        text = "";
    // A zero or negative length means the whole text. FnResultText instead treats 0 as an empty
    // string.
    if (length <= 0)
        length = (int)strlen(text);
    return FnStrRecord(SStrCreate(text, length, 1));
}

void FnStrKeep(SStr *s)
{
    // Without a running state there is no boundary to move.
    if (!s || !iState)
        return;
    int start = iState->stringStart;
    for (int i = start; i < fnStrIndex.count; i++) {
        if (fnStrIndex.items[i] != s)
            continue;
        // The string swaps places with the run's first entry, and the boundary moves past it.
        // Example: with stringStart 5 and the string found at 8, items 5 and 8 swap and
        // stringStart becomes 6. This run's FunctionEnd then frees from 6 on, leaving the string
        // to the caller, whose own start is lower.
        fnStrIndex.items[i] = fnStrIndex.items[start];
        fnStrIndex.items[start] = s;
        iState->stringStart++;
        return;
    }
}

// ---- helpers of the handlers ----

const char *FnArgText(const CodeValue *arg)
{
    // Only values typed as strings are read. An int or a resid gives null even if its number
    // happens to be a valid handle.
    if (!arg || arg->type != CODE_TYPE_STR)
        return nullptr;
    SStr *s = SStrFromHandle((uint32_t)arg->value);
    return s ? s->sText : nullptr;
}

Res *FnArgRes(const CodeValue *arg)
{
    // This is null for a missing argument or one not typed as a resid.
    return arg && arg->type == CODE_TYPE_RESID ? ResByID(arg->value) : nullptr;
}

void FnResultText(InterpStackEntry *result, const char *text, int length)
{
    if (!text)
        text = "";
    // Only a negative length means the whole text; a length of 0 makes an empty string.
    if (length < 0)
        length = (int)strlen(text);
    // Longer text is cut to FN_TEXT_MAX bytes.
    if (length > FN_TEXT_MAX)
        length = FN_TEXT_MAX;
    // The result carries the new string's handle, and the string is listed for freeing when the
    // run ends.
    result->value = (int32_t)SStrGetHandle(FnStrRecord(SStrCreate(text, length, 1)));
}

void FnLogWhere(int channel)
{
    LogPrintf(channel, "In %s:\n", InterpStateName());
}

void FnArgsSave(FnArgsCopy *copy, const CodeValue *args, int count)
{
    copy->count = count;
    // Up to the size of the inline array, the values go there. A larger count goes to the vector,
    // whose storage lives as long as the copy.
    if (count <= (int)(sizeof(copy->small) / sizeof(copy->small[0]))) {
        copy->values = copy->small;
    } else {
        copy->big.resize((size_t)count);
        copy->values = copy->big.data();
    }
    // FnReturn reads from this copy while it writes into the caller's parameter area.
    memcpy(copy->values, args, sizeof(CodeValue) * (size_t)count);
}

// ---- parameters and return values between scripts ----

// The state that started the current run with a call, or null for a run
// started by the engine outside any script.
static InterpState *FnCaller()
{
    // A previous state without a program does not count as a caller.
    return iOldState && iOldState->program ? iOldState : nullptr;
}

// The parameter n of the running script, checked against the type; null
// after a message.
static const CodeValue *FnParamEntry(const char *fn, int n, int type, const char *typeWord)
{
    const char *name = InterpStateName();
    // Parameters live in the caller's area, so a run with no previous state has none.
    if (!iOldState) {
        LogPrintf(LOG_ERROR, "%s: %s - this script wasnt called by another, no parms possible (NULL iOldState)\n",
                  fn, name);
        return nullptr;
    }
    if (n < 0) {
        LogPrintf(LOG_ERROR, "%s: %s - no parms #%d is possible\n", fn, name, n);
        return nullptr;
    }
    // Parameter n sits two slots past the caller's base, and the callee's base bounds the area
    // from above. This is worked out in 64 bits so a huge n cannot wrap. Example: with caller base
    // 10 and callee base 14, parameters 0 and 1 are slots 12 and 13, while n = 2 reaches 14 and is
    // refused.
    int64_t at = (int64_t)iOldState->paramBase + n + 2;
    if (at >= iState->paramBase) {
        LogPrintf(LOG_ERROR, "%s: %s - too few arguments passed to script\n", fn, name);
        return nullptr;
    }
    const CodeValue *v = InterpParams(0) + at;
    // The type must match exactly. The message reports the slot number, not n.
    if (v->type != type) {
        LogPrintf(LOG_ERROR, "%s: %s - param %d is not %s\n", fn, name, (int)at, typeWord);
        return nullptr;
    }
    return v;
}

FN_HANDLER(FnParamInt)
{
    const CodeValue *v = FnParamEntry("FnParamInt", args[0].value, CODE_TYPE_INT, "an int");
    // The result is 0 on any failure.
    result->value = v ? v->value : 0;
}

FN_HANDLER(FnParamStr)
{
    const CodeValue *v = FnParamEntry("FnParamStr", args[0].value, CODE_TYPE_STR, "a str");
    // A failure gives the handle of the empty string.
    result->value = v ? v->value : (int32_t)SStrGetHandle(SStrEmpty());
}

FN_HANDLER(FnParamResID)
{
    const CodeValue *v = FnParamEntry("FnParamResID", args[0].value, CODE_TYPE_RESID, "a resid");
    // The result is -1 on any failure.
    result->value = v ? v->value : -1;
}

// Writes the values into the caller's parameter area after its target and
// label, hands their strings to the caller and ends the run. A run started by
// the engine has no caller to give anything to: it only ends.
FN_HANDLER(FnReturn)
{
    InterpState *st = iState;
    InterpState *caller = FnCaller();
    // This is the value count of this call. interpReturnCount is reset first, so a run that
    // returns nothing to a caller leaves 0 for ReturnInt and the others.
    int n = interpArgCount;
    interpReturnCount = 0;
    // With no caller or no values, nothing is written and the run still ends.
    if (caller && n > 0) {
        FnArgsCopy values;
        FnArgsSave(&values, args, n);
        // The area is asked to reach one past the last slot written before its address is used.
        // Example: with caller base 10 and 3 values, slots 12, 13 and 14 are written.
        CodeValue *params = InterpParams(caller->paramBase + 2 + n + 1);
        for (int i = 0; i < n; i++) {
            params[caller->paramBase + 2 + i] = values.values[i];
            // A returned string must outlive this run, so it is moved into the share of temporary
            // strings that the caller frees.
            if (values.values[i].type == CODE_TYPE_STR)
                FnStrKeep(SStrFromHandle((uint32_t)values.values[i].value));
        }
        interpReturnCount = n;
    }
    // Moving the position to the end finishes the script after this call.
    st->position = st->end;
    result->value = 0;
}

// The returned value n of the last called script, checked against the type.
static const CodeValue *FnReturnEntry(const char *fn, int n, int type, const char *typeWord)
{
    const char *name = InterpStateName();
    if (n < 0) {
        LogPrintf(LOG_ERROR, "%s: %s - no rc #%d is possible\n", fn, name, n);
        return nullptr;
    }
    // Only the values of the last FnReturn can be read, and interpReturnCount says how many there
    // were.
    if (n >= interpReturnCount) {
        LogPrintf(LOG_ERROR, "%s: %s - no rc #%d is possible (There were only %d)\n", fn, name, n,
                  interpReturnCount);
        return nullptr;
    }
    // The values sit in this run's own area two slots past its base, where the called script's
    // FnReturn wrote them. Example: base 10 and n = 1 give slot 13.
    int at = iState->paramBase + n + 2;
    const CodeValue *v = InterpParams(at + 1) + at;
    if (v->type != type) {
        LogPrintf(LOG_ERROR, "%s: %s - param %d is not %s\n", fn, name, at, typeWord);
        return nullptr;
    }
    return v;
}

FN_HANDLER(FnReturnInt)
{
    const CodeValue *v = FnReturnEntry("FnReturnInt", args[0].value, CODE_TYPE_INT, "an int");
    // FnReturnInt, FnReturnStr and FnReturnResID all give 0 on any failure.
    result->value = v ? v->value : 0;
}

FN_HANDLER(FnReturnStr)
{
    const CodeValue *v = FnReturnEntry("FnReturnStr", args[0].value, CODE_TYPE_STR, "a str");
    result->value = v ? v->value : 0;
}

FN_HANDLER(FnReturnResID)
{
    const CodeValue *v = FnReturnEntry("FnReturnResID", args[0].value, CODE_TYPE_RESID, "a resid");
    result->value = v ? v->value : 0;
}

// ---- aliases ----

bool FnPropGetText(Res *r, const char *name, const char **text)
{
    ResPropDesc *d = ResPropFind(r, name);
    char *str = nullptr;
    // This is false unless the property exists, holds a string and reads successfully. A null
    // string reads as empty.
    if (!d || d->pdType != RESPROP_TYPE_STR || !ResPropGetResStr(r, name, &str, 0))
        return false;
    *text = str ? str : "";
    return true;
}

bool FnPropSetText(Res *r, const char *name, const char *text, int notify)
{
    ResPropDesc *d = ResPropFind(r, name);
    // Only string properties are written, and null text writes an empty string.
    return d && d->pdType == RESPROP_TYPE_STR && ResPropCopyStr(r, name, text ? text : "", notify);
}

static void FnAliasTrace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

static void FnAliasTrace(const char *fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    // The text is indented by the interpreter's trace depth, and text past 2047 bytes is cut.
    CodePrint(1, "%*s%s", interpTraceIndent, "", text);
}

static void FnAliasProp(FunctionAlias *alias, int direction)
{
    Res *r = ResByID(alias->faTarget);
    CodeValue *v = InterpVar(alias->faSlot);
    // A resource gone since the alias was made, or a missing local, makes the call do nothing.
    if (!r || !v)
        return;
    const char *prop = alias->faProp->pdName;
    const char *local = InterpLocalName(alias->faSlot);
    char value[1100];
    if (direction == FN_ALIAS_LOAD) {
        switch (v->type) {
        // An int local keeps its earlier value when the property cannot be read.
        case CODE_TYPE_INT: {
            int x = 0;
            if (ResPropGetIntDesc(r, alias->faProp, &x, 0))
                v->value = x;
            break;
        }
        case CODE_TYPE_STR: {
            // A string local always gets a new temporary string. It is empty when the property is
            // missing or holds no string.
            const char *text = "";
            FnPropGetText(r, prop, &text);
            v->value = (int32_t)SStrGetHandle(FnStrAlloc(text, 0));
            break;
        }
        case CODE_TYPE_RESID: {
            ResID id;
            if (ResPropGetResID(r, prop, &id, 0))
                v->value = id;
            break;
        }
        default:
            break;
        }
        // Loads and stores are traced only while interpSnoopDepth is positive.
        if (interpSnoopDepth > 0) {
            InterpFormatValue(value, sizeof(value), v->type, v->value);
            FnAliasTrace("RESPROPALIAS: Local %s = %s.%s (%s)\n", local, ResNameOf(r), prop, value);
        }
        return;
    }
    if (interpSnoopDepth > 0) {
        InterpFormatValue(value, sizeof(value), v->type, v->value);
        FnAliasTrace("RESPROPALIAS: %s.%s = Local %s (%s)\n", ResNameOf(r), prop, local, value);
    }
    const char *state = InterpStateName();
    // The setter is chosen by the local's type, not the property's. Failures are logged only at
    // debug level.
    switch (v->type) {
    case CODE_TYPE_INT:
        if (!ResPropSetIntDesc(r, alias->faProp, v->value, 0))
            LogPrintf(LOG_DEBUG, "ResPropSetInt: %s %s cant set property %s from local %s\n", state, ResNameOf(r),
                      prop, local);
        break;
    case CODE_TYPE_STR: {
        const char *text = FnArgText(v);
        if (!FnPropSetText(r, prop, text, 0))
            LogPrintf(LOG_DEBUG, "ResPropSetStr: %s %s cant set property %s\n from local %s", state, ResNameOf(r),
                      prop, local);
        break;
    }
    case CODE_TYPE_RESID:
        if (!ResPropSetResID(r, prop, v->value, 0))
            LogPrintf(LOG_DEBUG, "ResPropSetResID: %s %s cant set property %s\n", state, ResNameOf(r), prop);
        break;
    default:
        break;
    }
}

static void FnAliasCVar(FunctionAlias *alias, int direction)
{
    CodeValue *v = InterpVar(alias->faSlot);
    CVar *cv = alias->faCVar;
    if (!v || !cv)
        return;
    const char *local = InterpLocalName(alias->faSlot);
    char value[1100];
    // Resid locals are handled as integers in both directions. Locals of any other type are
    // neither loaded nor stored.
    bool isInt = v->type == CODE_TYPE_INT || v->type == CODE_TYPE_RESID;
    if (direction == FN_ALIAS_LOAD) {
        if (isInt)
            v->value = CVarGetIntValue(cv);
        else if (v->type == CODE_TYPE_STR)
            v->value = (int32_t)SStrGetHandle(FnStrAlloc(CVarGetText(cv), 0));
        if (interpSnoopDepth > 0) {
            InterpFormatValue(value, sizeof(value), v->type, v->value);
            FnAliasTrace("CVARALIAS: Local %s = %s (%s)\n", local, cv->name, value);
        }
        return;
    }
    if (interpSnoopDepth > 0) {
        InterpFormatValue(value, sizeof(value), v->type, v->value);
        FnAliasTrace("CVARALIAS: %s = Local %s (%s)\n", cv->name, local, value);
    }
    if (isInt) {
        CVarSetInt(cv, v->value);
    } else if (v->type == CODE_TYPE_STR) {
        const char *text = FnArgText(v);
        CVarSetString(cv, text ? text : "");
    }
}

static void FnAliasRegister(int slot, void (*proc)(FunctionAlias *, int), ResID target, CVar *cv,
                            ResPropDesc *prop)
{
    // DArrayAdd gives the new index, and the element is fetched through it afterwards.
    int i = DArrayAdd(&fnAliasDArray);
    FunctionAlias *alias = FnAliasAt(i);
    *alias = FunctionAlias{slot, target, cv, prop, proc};
    // The local is zeroed before the first load, so a load that assigns nothing leaves 0 rather
    // than the local's earlier value.
    InterpVar(slot)->value = 0;
    // The first load happens at once, so the local holds the current value as soon as the alias
    // call returns.
    proc(alias, FN_ALIAS_LOAD);
}

FN_HANDLER(FnResPropAlias)
{
    result->value = 0;
    Res *r = FnArgRes(&args[0]);
    if (!r)
        return;
    const char *prop = FnArgText(&args[1]);
    const char *local = FnArgText(&args[2]);
    // A missing name or property logs a message and leaves the result at 0.
    ResPropDesc *d = prop ? ResPropFind(r, prop) : nullptr;
    if (!d) {
        FnLogWhere(LOG_DEBUG);
        LogPrintf(LOG_DEBUG, "FnResPropAlias: No such property %s\n", prop ? prop : "");
        return;
    }
    // The local is looked up by name among the running script's locals.
    int slot = local ? InterpLocalFind(local) : -1;
    if (slot < 0) {
        LogPrintf(LOG_DEBUG, "FnResPropAlias: No such local %s\n", local ? local : "");
        return;
    }
    // The alias keeps the resource's id rather than the pointer, so every load and store looks the
    // resource up again.
    FnAliasRegister(slot, FnAliasProp, r->rID, nullptr, d);
    result->value = 1;
}

FN_HANDLER(FnCVarAlias)
{
    result->value = 0;
    const char *name = FnArgText(&args[0]);
    const char *local = FnArgText(&args[1]);
    if (!name)
        return;
    CVar *cv = CVarFind(name);
    if (!cv) {
        FnLogWhere(LOG_DEBUG);
        LogPrintf(LOG_DEBUG, "FnCVarAlias: creating cvar %s\n", name);
    }
    int slot = local ? InterpLocalFind(local) : -1;
    if (slot < 0) {
        LogPrintf(LOG_DEBUG, "FnCVarAlias: No such local %s\n", local ? local : "");
        return;
    }
    // A missing variable is created only now, once the local is known. Its first text suits the
    // local's type: empty for strings, "0" otherwise.
    if (!cv)
        cv = CVarSet(name, InterpVar(slot)->type == CODE_TYPE_STR ? "" : "0");
    // A console-variable alias has no resource, so its target is -1.
    FnAliasRegister(slot, FnAliasCVar, -1, cv, nullptr);
    result->value = 1;
}

// ---- the format language ----

// The output of a substitution: never more than capacity - 1 bytes.
struct FnOut {
    // This is the caller's buffer. One byte always stays free for the terminator that
    // FnProcessStrSubstitute writes.
    char *text;
    int capacity;
    int used;

    void Put(char c)
    {
        // Characters past the limit are dropped without notice. Example: capacity 4 keeps at most
        // 3 characters.
        if (used < capacity - 1)
            text[used++] = c;
    }

    void Put(const char *s)
    {
        // A null string writes nothing.
        for (; s && *s; s++)
            Put(*s);
    }
};

// "In %s:" and then one message of the substitution.
static void FnSubstituteMessage(int channel, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

static void FnSubstituteMessage(int channel, const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    // The running script's name is logged first, on the same channel.
    FnLogWhere(channel);
    LogPrintf(channel, "%s", text);
}

// %{name}: a local of the running script, else a console variable.
static void FnSubstituteName(FnOut &out, const char *name)
{
    char number[16];
    int slot = InterpLocalFind(name);
    // A local of that name hides a console variable with the same name.
    if (slot >= 0) {
        CodeValue *v = InterpVar(slot);
        // Int and resid locals print in decimal, and locals of other types print nothing.
        if (v->type == CODE_TYPE_INT || v->type == CODE_TYPE_RESID) {
            snprintf(number, sizeof(number), "%d", v->value);
            out.Put(number);
        } else if (v->type == CODE_TYPE_STR) {
            out.Put(FnArgText(v));
        }
        return;
    }
    if (CVar *cv = CVarFind(name)) {
        out.Put(CVarGetText(cv));
        return;
    }
    // An unknown name adds nothing to the output.
    FnSubstituteMessage(LOG_DEBUG, "FnProcessStrSubstitute: No such local or cvar %s\n", name);
}

char *FnProcessStrSubstitute(char *output, int capacity, const char *format, const CodeValue *args)
{
    FnOut out{output, capacity, 0};
    // With no room, not even the terminator is written, and the buffer comes back untouched.
    if (capacity <= 0)
        return output;
    // A null argument list reads as already ended, so every % code logs a missing parameter.
    static const CodeValue endMarker = {CODE_TYPE_NONE, 0};
    const CodeValue *arg = args ? args : &endMarker;
    // Parameter numbers in messages count from 1.
    int number = 1;
    const char *p = format ? format : "";
    while (*p) {
        char c = *p++;
        // A backslash copies the next character literally, including a %. A trailing backslash is
        // dropped.
        if (c == '\\') {
            if (*p)
                out.Put(*p++);
            continue;
        }
        if (c != '%') {
            out.Put(c);
            continue;
        }
        // A % at the very end of the format stops the scan.
        if (!*p)
            break;
        // A missing parameter is logged but the code is still processed. The end marker then fails
        // the type checks of %c, %d and %s.
        if (arg->type == CODE_TYPE_NONE)
            FnSubstituteMessage(LOG_ERROR,
                                "FnProcessStrSubstitute: Too few parameters passed to function - no such param %d\n",
                                number);
        char code = *p;
        char text[16];
        switch (code) {
        case 'c':
            p++;
            // %c takes an int argument and writes its low byte.
            if (arg->type == CODE_TYPE_INT)
                out.Put((char)arg->value);
            else
                FnSubstituteMessage(LOG_ERROR, "FnProcessStrSubstitute: Param %d - not a CHAR type (type%d)\n",
                                    number, arg->type);
            break;
        case 'd':
        case 'i':
            p++;
            // A resid argument prints as its number.
            if (arg->type == CODE_TYPE_INT || arg->type == CODE_TYPE_RESID) {
                snprintf(text, sizeof(text), "%d", arg->value);
                out.Put(text);
            } else {
                FnSubstituteMessage(LOG_ERROR, "FnProcessStrSubstitute: Param %d - not an INT type (type%d)\n",
                                    number, arg->type);
            }
            break;
        case 's': {
            p++;
            const char *s = FnArgText(arg);
            if (s)
                out.Put(s);
            else
                FnSubstituteMessage(LOG_ERROR, "FnProcessStrSubstitute: Param %d - not a STR type (type%d)\n",
                                    number, arg->type);
            break;
        }
        case '{': {
            p++;
            char name[256];
            int n = 0;
            // The name runs to the next }. Characters beyond 255 are skipped rather than kept.
            while (*p && *p != '}') {
                if (n < (int)sizeof(name) - 1)
                    name[n++] = *p;
                p++;
            }
            name[n] = 0;
            // Without a closing }, the rest of the format has been consumed, so the scan ends
            // after the message.
            if (!*p) {
                FnSubstituteMessage(LOG_ERROR, "FnProcessStrSubstitute: no matching } to %%{%s\n", name);
                break;
            }
            p++;
            FnSubstituteName(out, name);
            break;
        }
        default:
            // The character is then read again as ordinary text.
            FnSubstituteMessage(LOG_ERROR,
                                "FnProcessStrSubstitute: format entry %%%c - unknown format (skipping parm %d type%d)\n",
                                code, number, arg->type);
            break;
        }
        // Every % code, including %{...} and unknown codes, moves on to the next argument unless
        // the list has already ended.
        if (arg->type != CODE_TYPE_NONE) {
            arg++;
            number++;
        }
    }
    // The text is terminated at the count used, which is at most capacity - 1.
    output[out.used] = 0;
    return output;
}
