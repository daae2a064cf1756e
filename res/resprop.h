// ResProp: named, typed properties of resources. A descriptor maps a name to
// a field of the record (offset and size) or to get and set procedures, and
// carries the value type, default, named constants and flags. Every access
// finds the descriptor by the Adler-32 of the name in the record's type, or
// where it was found before for the same name text at the same address.
#pragma once
#include <cstdint>

#include "res/res.h"

struct XFile;
struct ResPropDesc;

// Value types (type codes); 0 ends a descriptor array.
enum {
    RESPROP_TYPE_INT = 1,
    RESPROP_TYPE_STR = 2,
    RESPROP_TYPE_STRID = 4,
    RESPROP_TYPE_RESID = 5,
    RESPROP_TYPE_BOOL = 6,
    RESPROP_TYPE_SPECIAL = 7
};

// The kind argument of a SetProc: what the value pointer points to.
enum {
    RESPROP_SET_INT = 1,      // int
    RESPROP_SET_COPY_STR = 2, // text to copy
    RESPROP_SET_RESSTR = 3,   // a ResStr to attach
    RESPROP_SET_STRID = 4,    // int
    RESPROP_SET_RESID = 5     // ResID
};

enum {
    RESPROP_FLAG_DERIVED = 0x01,       // maintained by the engine; descriptive only
    RESPROP_FLAG_STREAM = 0x02,        // read from and written to property files
    RESPROP_FLAG_ALLOW_EMBED = 0x04,   // a RESID whose target may be written inline
    RESPROP_FLAG_NO_DEFAULT = 0x08,    // the default is not applied at initialisation
    RESPROP_FLAG_CONSTANTS_ONLY = 0x10 // an INT written only as constant names
};

enum { RESPROP_NAME_SIZE = 64 };

struct ResPropConst {
    const char *pcName; // null ends a table
    int pcValue;
};

typedef int (*ResPropGetProc)(Res *r, const char *name, void *out, int arg);
typedef int (*ResPropSetProc)(Res *r, const char *name, void *value, int kind, int fromScript);
typedef int (*ResPropReadProc)(Res *r, const char *name, XFile *file, int flags);
typedef int (*ResPropWriteProc)(Res *r, ResPropDesc *desc, XFile *file, int arg);

struct ResPropDesc {
    char pdName[RESPROP_NAME_SIZE];
    int pdOffset; // from the record's start; negative for script-declared data
    int pdSize;   // bytes of the field: 4, 2, 1 for INT; 0 when procedures only
    int pdReserved;
    ResPropGetProc pdGetProc;
    ResPropSetProc pdSetProc;
    ResPropReadProc pdReadProc;   // reads the value text from a property file
    ResPropWriteProc pdWriteProc; // writes the value text; 0 is failure
    int pdType;
    const ResPropConst *pdConsts;
    int pdDefault;
    uint32_t pdFlags;
    uint32_t pdHash; // Adler-32 of the name, filled in by ResTypeCreate
};

// Adler-32 of a name's bytes exactly as written.
uint32_t ResPropHash(const char *name);
// The descriptor of a property of the type (or its ancestors), or null.
ResPropDesc *ResPropFindInType(int type, const char *name);
// A type's table of descriptors changed (or the tables went): descriptors
// remembered from earlier finds are no longer trusted.
void ResPropForgetFound();
ResPropDesc *ResPropFind(Res *r, const char *name);

int ResPropGetInt(Res *r, const char *name, int *out, int arg);
int ResPropSetInt(Res *r, const char *name, int value, int fromScript);
// The same through a descriptor found before with ResPropFind (scripts keep
// the descriptors of the names they use).
int ResPropGetIntDesc(Res *r, ResPropDesc *d, int *out, int arg);
int ResPropSetIntDesc(Res *r, ResPropDesc *d, int value, int fromScript);
// One raw get under three names: copies the field (a ResStr pointer for STR).
int ResPropGetStrID(Res *r, const char *name, int *out, int arg);
int ResPropGetResID(Res *r, const char *name, ResID *out, int arg);
int ResPropGetResStr(Res *r, const char *name, char **out, int arg);
int ResPropSetStrID(Res *r, const char *name, int value, int fromScript);
int ResPropSetResID(Res *r, const char *name, ResID value, int fromScript);
int ResPropSetResStr(Res *r, const char *name, char *str, int fromScript);
int ResPropCopyStr(Res *r, const char *name, const char *text, int fromScript);
void ResPropSetDefaults(Res *r);

int ResPropFindConstByName(const ResPropConst *consts, const char *name);
int ResPropFindConstByValue(const ResPropConst *consts, int value);

// The property constants scripts see (RESPROP_TYPE_*, RESPROP_FLAG_STREAM,
// RESPROP_FLAG_ALLOW_EMBED); part of the registration before start-up.
void ResPropRegisterConstants();

// "Uncoded case in %s:%d\n" on the error channel, for type codes nothing handles.
void ResPropUncoded(const char *file, int line);
#define RESPROP_UNCODED() ResPropUncoded(__FILE_NAME__, __LINE__)
