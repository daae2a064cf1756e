// The script function registry. The table below is the whole list of script
// functions in registry order; each entry's position is what compiled code
// calls it by, so entries are only ever appended.
#include "script/registry.h"

#include <strings.h>

#include <cstdio>

namespace {

constexpr uint8_t N = FN_TYPE_NONE;
constexpr uint8_t I = FN_TYPE_INT;
constexpr uint8_t S = FN_TYPE_STR;
constexpr uint8_t R = FN_TYPE_RESID;
constexpr uint8_t ETC = FN_TYPE_ETC;

}  // namespace

const FunctionDef FunctionRegistry[] = {
    {"Version", nullptr, I, 0, {}, {}},
    {"LogLocalTable", nullptr, N, 0, {}, {}},
    {"LogCallStack", nullptr, N, 0, {}, {}},
    {"Trace", nullptr, N, 0, {I}, {"traceOnOff"}},
    {"QzVersion", nullptr, I, 0, {}, {}},
    {"BrowserOpenURL", nullptr, I, 0, {S}, {"url"}},
    {"Return", nullptr, I, 0, {ETC}, {"returnValueList"}},
    {"ReturnInt", nullptr, I, 0, {I}, {"returnValueNum"}},
    {"ReturnStr", nullptr, S, 0, {I}, {"returnValueNum"}},
    {"ReturnResID", nullptr, R, 0, {I}, {"returnValueNum"}},
    {"ParamInt", nullptr, I, 0, {I}, {"paramNum"}},
    {"ParamStr", nullptr, S, 0, {I}, {"paramNum"}},
    {"ParamResID", nullptr, R, 0, {I}, {"paramNum"}},
    {"Random", nullptr, I, 0, {I, I}, {"min", "max"}},
    {"RandomDeckShuffle", nullptr, N, 0, {I}, {"cardCount"}},
    {"RandomDeckGetCard", nullptr, I, 0, {}, {}},
    {"Dice", nullptr, I, 0, {I, I}, {"numDice", "dieSize"}},
    {"Bound", nullptr, I, 0, {I, I, I}, {"min", "value", "max"}},
    {"Max", nullptr, I, 0, {I, I}, {"valueA", "valueB"}},
    {"Min", nullptr, I, 0, {I, I}, {"valueA", "valueB"}},
    {"IntToStr", nullptr, S, 0, {I}, {"int"}},
    {"IntToCommaStr", nullptr, S, 0, {I}, {"int"}},
    {"IntToDecimalStr", nullptr, S, 0, {I, I}, {"int", "precision"}},
    {"StrCat", nullptr, S, 0, {S, S}, {"str", "strAdd"}},
    {"StrFormatStr", nullptr, S, 0, {S, ETC}, {"formatStr", "variableList"}},
    {"StrCmp", nullptr, I, 0, {S, S}, {"str1", "str2"}},
    {"StrICmp", nullptr, I, 0, {S, S}, {"str1", "str2"}},
    {"StrNCmp", nullptr, I, 0, {S, S, I}, {"str1", "str2", "numToCompare"}},
    {"StrNICmp", nullptr, I, 0, {S, S, I}, {"str1", "str2", "numToCompare"}},
    {"StrLen", nullptr, I, 0, {S}, {"str"}},
    {"StrIn", nullptr, I, 0, {S, ETC}, {"str", "substr ..."}},
    {"StrAt", nullptr, I, 0, {S, S, I}, {"substr", "str", "position"}},
    {"StrAtExact", nullptr, I, 0, {S, S, I}, {"substr", "str", "position"}},
    {"StrExact", nullptr, I, 0, {S, S}, {"str1", "str2"}},
    {"StrGetChar", nullptr, I, 0, {S, I}, {"str", "position"}},
    {"StrToInt", nullptr, I, 0, {S}, {"str"}},
    {"StrToLower", nullptr, S, 0, {S}, {"str"}},
    {"StrToUpper", nullptr, S, 0, {S}, {"str"}},
    {"StrCapFirst", nullptr, S, 0, {S}, {"str"}},
    {"StrToFilename", nullptr, S, 0, {S}, {"str"}},
    {"StrLeft", nullptr, S, 0, {S, I}, {"str", "num"}},
    {"StrRight", nullptr, S, 0, {S, I}, {"str", "num"}},
    {"StrMid", nullptr, S, 0, {S, I, I}, {"str", "start", "num"}},
    {"MangleLoadTable", nullptr, N, 0, {S}, {"str"}},
    {"MangleStrToStr", nullptr, S, 0, {S}, {"str"}},
    {"MangleSIDToStr", nullptr, S, 0, {I}, {"strID"}},
    {"MangleStrToSID", nullptr, I, 0, {S}, {"str"}},
    {"MangleSIDToSID", nullptr, I, 0, {I}, {"strID"}},
    {"TimeGetYear", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetMonth", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetWeekday", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetDay", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetHour", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetMinute", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetSecond", nullptr, I, 0, {I}, {"time"}},
    {"TimeGetNow", nullptr, I, 0, {}, {}},
    {"TimeMakeTime", nullptr, I, 0, {I, I, I, I, I, I}, {"yy", "mm", "dd", "h", "m", "s"}},
    {"TimeGetMonthStr", nullptr, S, 0, {I}, {"time"}},
    {"TimeGetWeekdayStr", nullptr, S, 0, {I}, {"time"}},
    {"TimeGetClock24Str", nullptr, S, 0, {I}, {"time"}},
    {"TimeGetClock12Str", nullptr, S, 0, {I}, {"time"}},
    {"TimeGetSunSetRise", nullptr, I, 0, {I, I, I, I, I, I}, {"yy", "mm", "dd", "lat", "long", "setRise"}},
    {"TimeAddTime", nullptr, I, 0, {I, I, I, I, I, I, I}, {"time", "yy", "mm", "dd", "h", "m", "s"}},
    {"Log", nullptr, N, 0, {I, S}, {"logChannel", "str"}},
    {"LogStr", nullptr, N, 0, {I, S, ETC}, {"logChannel", "formatStr", "variableList"}},
    {"AddGamePath", nullptr, I, 0, {S}, {"path"}},
    {"ResSaveAsAbs", nullptr, I, 0, {R, S}, {"resID", "fileName"}},
    {"ResSaveAs", nullptr, I, 0, {R, S}, {"resID", "fileName"}},
    {"ResLoadAs", nullptr, I, 0, {S, S, S}, {"resTypeName", "resName", "fileName"}},
    {"ResCreate", nullptr, R, 0, {S, S}, {"typeName", "resName"}},
    {"ResCreateWithPropFile", nullptr, R, 0, {S, S, S}, {"typeName", "resName", "propFile"}},
    {"ResValid", nullptr, I, 0, {R}, {"resID"}},
    {"ResExist", nullptr, I, 0, {S}, {"resName"}},
    {"ResByName", nullptr, R, 0, {S}, {"resName"}},
    {"ResByNameFallbackID", nullptr, R, 0, {S, R}, {"resName", "resid"}},
    {"ResDraw", nullptr, N, 0, {R, I, I}, {"resID", "x", "y"}},
    {"ResParseEvent", nullptr, N, 0, {R, ETC}, {"resID", "eventName"}},
    {"ResActive", nullptr, I, 0, {R}, {"resID"}},
    {"UniqueName", nullptr, S, 0, {S}, {"prefix"}},
    {"GuiMoveForward", nullptr, R, 0, {R}, {"guiID"}},
    {"GuiMoveBackward", nullptr, R, 0, {R}, {"guiID"}},
    {"GuiMoveFrontOf", nullptr, N, 0, {R, R}, {"guiID", "guiID"}},
    {"GuiMoveBackOf", nullptr, N, 0, {R, R}, {"guiID", "guiID"}},
    {"GuiToFront", nullptr, N, 0, {R}, {"guiID"}},
    {"GuiToBack", nullptr, N, 0, {R}, {"guiID"}},
    {"GuiParent", nullptr, R, 0, {R}, {"guiID"}},
    {"GuiChild", nullptr, R, 0, {R}, {"guiID"}},
    {"GuiNext", nullptr, R, 0, {R}, {"guiID"}},
    {"GuiPrev", nullptr, R, 0, {R}, {"guiID"}},
    {"GuiSiblingByName", nullptr, R, 0, {S}, {"siblingName"}},
    {"GuiUncleByName", nullptr, R, 0, {S}, {"uncleName"}},
    {"GuiChildByName", nullptr, R, 0, {R, S}, {"parentID", "childName"}},
    {"GuiAppendChild", nullptr, R, 0, {R, R}, {"parentID", "childDC"}},
    {"StrListClear", nullptr, N, 0, {R}, {"StrList"}},
    {"StrListAppend", nullptr, I, 0, {R, S}, {"StrList", "string"}},
    {"StrListAt", nullptr, S, 0, {R, I}, {"StrList", "offset"}},
    {"StrListDelete", nullptr, N, 0, {R, S}, {"StrList", "str"}},
    {"StrListToFile", nullptr, I, 0, {R, S}, {"StrList", "abs_path_to_filename"}},
    {"StrListLoadDir", nullptr, N, 0, {R, S}, {"StrList", "dir"}},
    {"StrListLoadDirFiltered", nullptr, N, 0, {R, S, S}, {"StrList", "dir", "filter"}},
    {"StrListLoadCSVColumn", nullptr, N, 0, {R, R, S}, {"StrList", "csvID", "columnName"}},
    {"GuiListboxAt", nullptr, S, 0, {R, I}, {"guiListbox", "offset"}},
    {"GuiListboxClear", nullptr, N, 0, {R}, {"guiListbox"}},
    {"GuiListboxAppend", nullptr, N, 0, {R, S}, {"guiListbox", "string"}},
    {"GuiListboxGetSelectedIndex", nullptr, I, 0, {R}, {"guiListbox"}},
    {"GuiListboxSetSelectedIndex", nullptr, N, 0, {R, I}, {"guiListbox", "index"}},
    {"GuiListboxGetSelected", nullptr, S, 0, {R}, {"guiListbox"}},
    {"GuiListboxSetSelected", nullptr, N, 0, {R, S}, {"guiListbox", "string"}},
    {"GuiDirListboxLoadDir", nullptr, N, 0, {R, S}, {"guiDirListbox", "dir"}},
    {"GuiListboxLoadDir", nullptr, N, 0, {R, S}, {"guiListbox", "dir"}},
    {"GuiListboxLoadDirFiltered", nullptr, N, 0, {R, S, S}, {"guiListbox", "dir", "filter"}},
    {"GuiListboxLoadCSVColumn", nullptr, N, 0, {R, R, S}, {"guiListboxID", "csvID", "columnName"}},
    {"ResPropGetInt", nullptr, I, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetInt", nullptr, I, 0, {R, S, I}, {"resID", "propName", "intValue"}},
    {"ResPropGetSID", nullptr, I, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetSID", nullptr, I, 0, {R, S, I}, {"resID", "propName", "sidValue"}},
    {"ResPropGetStr", nullptr, S, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetStr", nullptr, I, 0, {R, S, S}, {"resID", "propName", "strValue"}},
    {"ResPropGetResID", nullptr, R, 0, {R, S}, {"resID", "propName"}},
    {"ResPropSetResID", nullptr, I, 0, {R, S, R}, {"resID", "propName", "resIDValue"}},
    {"ResPropAlias", nullptr, I, 0, {R, S, S}, {"resPropName", "localName", nullptr}},
    {"ResTypeStart", nullptr, I, 0, {S, S}, {"parentName", "typeName"}},
    {"ResTypeAddProp", nullptr, I, 0, {S, I, I}, {"propName", "propType", "propFlags"}},
    {"ResTypeAddExt", nullptr, I, 0, {S}, {"fileExtension"}},
    {"ResTypeEnd", nullptr, I, 0, {}, {}},
    {"ResName", nullptr, S, 0, {R}, {"resID"}},
    {"Mark", nullptr, N, 0, {S}, {nullptr}},
    {"Release", nullptr, N, 0, {S}, {nullptr}},
    {"DrawLine", nullptr, N, 0, {I, I, I, I, I, I}, {"x", "y", "w", "h", "color", "thickness"}},
    {"DrawRect", nullptr, N, 0, {I, I, I, I, I, I, I}, {"x", "y", "w", "h", "fillColor", "borderColor", "borderThickness"}},
    {"DrawTextStr", nullptr, N, 0, {R, I, I, S, ETC}, {"textfontID", "x", "y", "formatStr", "variableList"}},
    {"DrawTextRectStr", nullptr, N, 0, {R, I, I, I, I, S, ETC}, {"textfontID", "x", "y", "w", "h", "formatStr", "variableList"}},
    {"TextfontGetHeight", nullptr, I, 0, {R, S}, {"textfontID", "str"}},
    {"TextfontGetWidth", nullptr, I, 0, {R, S}, {"textfontID", "str"}},
    {"CSVGetStr", nullptr, S, 0, {R, S, I}, {"cvsResID", "columnName", "rowNumber"}},
    {"CSVGetInt", nullptr, I, 0, {R, S, I}, {"cvsResID", "columnName", "rowNumber"}},
    {"CSVSearch", nullptr, I, 0, {R, S, S}, {"cvsResID", "columnName", "rowKey"}},
    {"CSVGetRowCount", nullptr, I, 0, {R}, {"cvsResID"}},
    {"CVarGetStr", nullptr, S, 0, {S}, {"name"}},
    {"CVarSetStr", nullptr, N, 0, {S, S}, {"name", "value"}},
    {"CVarGetInt", nullptr, I, 0, {S}, {"name"}},
    {"CVarSetInt", nullptr, N, 0, {S, I}, {"name", "value"}},
    {"CVarAlias", nullptr, I, 0, {S, S}, {"cvarName", "localName"}},
    {"Command", nullptr, N, 0, {S}, {"consoleCommand"}},
    {"CommandPublishCVar", nullptr, N, 0, {S}, {"cvarName"}},
    {"InputKeyCheck", nullptr, I, 0, {I}, {"key"}},
    {"AudioPlay", nullptr, I, 0, {R}, {"soundResID"}},
    {"AudioPlayLooped", nullptr, I, 0, {R}, {"soundResID"}},
    {"AudioStop", nullptr, N, 0, {I}, {"soundID"}},
    {"AudioIsPlaying", nullptr, I, 0, {I}, {"soundID"}},
    {"AudioGroupBegin", nullptr, I, 0, {}, {}},
    {"AudioGroupEnd", nullptr, N, 0, {}, {}},
    {"AudioSetVolume", nullptr, N, 0, {I}, {"Volume_UINT16"}},
    {"FileExist", nullptr, I, 0, {S}, {"fileName"}},
    {"RequestStart", nullptr, N, 0, {R}, {"requestResID"}},
    {"RequestStop", nullptr, N, 0, {R}, {"requestResID"}},
    {"RequestFinish", nullptr, N, 0, {R}, {"requestResID"}},
    {"ActorRemoveFromTileMap", nullptr, N, 0, {R, R}, {"actorID", "tileMapID"}},
    {"ActorAddToTileMap", nullptr, N, 0, {R, R}, {"actorID", "tileMapID"}},
    {"ActorSetMXMY", nullptr, N, 0, {R, I, I}, {"actorID", "milliX", "milliY"}},
    {"ActorMoveToFront", nullptr, N, 0, {R}, {"actorID"}},
    {"ActorBroadcastEvent", nullptr, N, 0, {R, S}, {"tileMapID", "label"}},
    {"TileMapClear", nullptr, N, 0, {R}, {"tileMapID"}},
    {"TileMapCopy", nullptr, N, 0, {R, R}, {"dstID", "srcID"}},
    {"TileMapAddTile", nullptr, I, 0, {R, R}, {"tileMapID", "tileID"}},
    {"TileMapAddTileSet", nullptr, I, 0, {R, R}, {"tileMapID", "tileSetID"}},
    {"TileMapSetTile", nullptr, N, 0, {R, I, I, I}, {"tileMapID", "row", "col", "tileNumber"}},
    {"TileMapGetTileResID", nullptr, R, 0, {R, I}, {"tileMapID", "tileNumber"}},
    {"TileMapGetTileNumberByName", nullptr, I, 0, {R, S}, {"tileMapID", "tileName"}},
    {"TileMapGetTileNumberByRowCol", nullptr, I, 0, {R, I, I}, {"tileMapID", "row", "col"}},
    {"TileMapGetTileIDByMXMY", nullptr, R, 0, {R, I, I}, {"tileMapID", "mx", "my"}},
    {"GuiTileMapGetRow", nullptr, I, 0, {R, I, I}, {"guiTileMapID", "x", "y"}},
    {"GuiTileMapGetCol", nullptr, I, 0, {R, I, I}, {"guiTileMapID", "x", "y"}},
    {nullptr, nullptr, N, 0, {}, {}},
};

static_assert(sizeof(FunctionRegistry) / sizeof(FunctionRegistry[0]) == FUNCTION_COUNT + 1);
static_assert(FUNCTION_COUNT < FUNCTION_REGISTRY_SIZE);

// Case-insensitive lookup table over the names, built on first use: open
// addressing, each slot 1 + a registry index; the first of equal names wins.
enum { FUNCTION_LOOKUP_SIZE = 512 };
static short functionLookup[FUNCTION_LOOKUP_SIZE];
static bool functionLookupBuilt;

static unsigned FunctionNameHash(const char *name)
{
    unsigned h = 2166136261u;
    for (; *name; name++)
        h = (h ^ (unsigned char)(*name | 0x20)) * 16777619u;   // folds ASCII letters to lower case
    return h ^ (h >> 15);
}

static void FunctionLookupBuild()
{
    for (int i = 0; i < FUNCTION_COUNT; i++) {
        unsigned slot = FunctionNameHash(FunctionRegistry[i].fdName) % FUNCTION_LOOKUP_SIZE;
        while (functionLookup[slot] &&
               strcasecmp(FunctionRegistry[functionLookup[slot] - 1].fdName, FunctionRegistry[i].fdName))
            slot = (slot + 1) % FUNCTION_LOOKUP_SIZE;
        if (!functionLookup[slot])
            functionLookup[slot] = (short)(i + 1);
    }
    functionLookupBuilt = true;
}

int FunctionFind(const char *name)
{
    if (!functionLookupBuilt)
        FunctionLookupBuild();
    unsigned slot = FunctionNameHash(name) % FUNCTION_LOOKUP_SIZE;
    for (; functionLookup[slot]; slot = (slot + 1) % FUNCTION_LOOKUP_SIZE)
        if (strcasecmp(FunctionRegistry[functionLookup[slot] - 1].fdName, name) == 0)
            return functionLookup[slot] - 1;
    return -1;
}

const FunctionDef *FunctionGet(int index)
{
    return index >= 0 && index < FUNCTION_COUNT ? &FunctionRegistry[index] : nullptr;
}

int FunctionParamCount(const FunctionDef *fn)
{
    int n = 0;
    while (n < FUNCTION_PARAM_MAX && fn->fdParamTypes[n])
        n++;
    return n;
}

const char *FunctionTypeName(int type)
{
    static const char *const fixed[] = {"NULL", "INT", "STR", "THING", "RESID"};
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
