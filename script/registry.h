// The script function registry: every function a script can call, in the
// fixed order whose position is the index compiled into `execr`, with its
// return and parameter types. The handlers join with the function library.
#pragma once
#include <cstdint>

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

struct CodeValue;
struct InterpStackEntry;
typedef void (*FunctionHandler)(InterpStackEntry *result, CodeValue *args);

struct FunctionDef {
    const char *fdName;                                 // matched ignoring case
    FunctionHandler fdHandler;                          // null until the library provides it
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
