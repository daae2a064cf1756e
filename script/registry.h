// The script function registry: every function a script can call, in the
// fixed order whose position is the index compiled into `execr`, with its
// return and parameter types and its handler. Also the bookkeeping every run
// carries for the handlers: temporary strings, aliases of locals to
// properties and console variables, parameters and return values passed
// between scripts, and the format language of the string-building functions.
#pragma once
#include <cstdint>
#include <vector>

#include "script/interp.h"

struct Res;
struct SStr;
struct InterpState;

// Type codes of returns and parameters.
enum {
    FN_TYPE_NONE = 0,
    FN_TYPE_INT = 1,
    FN_TYPE_STR = 2,
    FN_TYPE_THING = 3,
    FN_TYPE_RESID = 4,
    FN_TYPE_EXIT = 5,
    FN_TYPE_ETC = 31     // any number of further arguments of any type; always last
};

enum {
    FUNCTION_PARAM_MAX = 22,        // parameter types, ended by the first 0
    FUNCTION_PARAM_NAME_MAX = 20,
    FUNCTION_REGISTRY_SIZE = 256,   // room in the registry
    FUNCTION_COUNT = 173            // functions registered
};

typedef void (*FunctionHandler)(InterpStackEntry *result, CodeValue *args);

// Declares or defines a script function's handler.
#define FN_HANDLER(name) void name(InterpStackEntry *result, CodeValue *args)

struct FunctionDef {
    const char *fdName;                                 // matched ignoring case
    FunctionHandler fdHandler;                          // what a call runs
    uint8_t fdReturnType;
    uint8_t fdReserved;
    uint8_t fdParamTypes[FUNCTION_PARAM_MAX];
    const char *fdParamNames[FUNCTION_PARAM_NAME_MAX];  // for the console's list; null when unnamed
};

// The registry records, ended by a record with a null name.
extern const FunctionDef FunctionRegistry[];

// Index of the first function whose name matches ignoring case, or -1.
int FunctionFind(const char *name);
// The record at an index, or null outside the registry.
const FunctionDef *FunctionGet(int index);
int FunctionParamCount(const FunctionDef *fn);
// "NULL", "INT", "STR", "THING", "RESID", "UNDEF5" .. "UNDEF30", "ETC".
const char *FunctionTypeName(int type);

// ---- the bookkeeping of runs ----

enum { FN_TEXT_MAX = 8191 };   // bytes of a text result

void FunctionInit();
void FunctionUnInit();
// Called at the start and the end of every run.
void FunctionBegin(InterpState *st);
void FunctionEnd(InterpState *st);

// A temporary string of the running script (text null: the empty text; a
// length of 0 or less: the text's length). It lives until the run ends.
SStr *FnStrAlloc(const char *text, int length);
// Hands a temporary string of the running script to its caller.
void FnStrKeep(SStr *s);

// Arguments: the text of a str argument (null for a null string or another
// type), the resource of a resid argument (null when there is none).
const char *FnArgText(const CodeValue *arg);
Res *FnArgRes(const CodeValue *arg);
// A str result: a temporary copy of at most FN_TEXT_MAX bytes of the text.
void FnResultText(InterpStackEntry *result, const char *text, int length = -1);
// The text of a STR property (the empty text when it has no buffer); false
// when the resource has no STR property of that name.
bool FnPropGetText(Res *r, const char *name, const char **text);
// Copies the text (null: the empty text) into a STR property; false when the
// resource has none of that name or it refuses.
bool FnPropSetText(Res *r, const char *name, const char *text, int notify);
// "In %s:\n" with the running script's name, on the channel.
void FnLogWhere(int channel);

// A copy of a call's arguments that survives the parameter area moving (a
// nested run may grow it); small lists need no heap.
struct FnArgsCopy {
    int count;
    CodeValue *values;
    CodeValue small[16];
    std::vector<CodeValue> big;
};
void FnArgsSave(FnArgsCopy *copy, const CodeValue *args, int count);

// Every alias of the run stores its local into its target, or loads it again.
void FnAliasStoreAll(InterpState *st);
void FnAliasLoadAll(InterpState *st);

// Copies the format into out (capacity bytes with the terminator), replacing
// %c %d %i %s with the arguments in turn and %{name} with a local or a console
// variable; a backslash takes the next byte literally. Returns out.
char *FnProcessStrSubstitute(char *out, int capacity, const char *format, const CodeValue *args);
enum { FN_SUBSTITUTE_SIZE = 8192 };   // room the string-building functions give it

FN_HANDLER(FnReturn);
FN_HANDLER(FnReturnInt);
FN_HANDLER(FnReturnStr);
FN_HANDLER(FnReturnResID);
FN_HANDLER(FnParamInt);
FN_HANDLER(FnParamStr);
FN_HANDLER(FnParamResID);
FN_HANDLER(FnResPropAlias);
FN_HANDLER(FnCVarAlias);
