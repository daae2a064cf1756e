// ResType: the resource type table. A type has a name, a parent (single
// inheritance rooted at "Res"), its own property descriptors, the procedures
// the manager calls to allocate, initialise, finish loading, draw and free its
// resources, and a hash table that finds any of its or its ancestors'
// properties by name. File extensions select the type of a file loaded by name.
// Scripts may declare further types during boot; their property data sits in
// front of the record of their nearest built-in ancestor.
#pragma once
#include <cstdint>

#include "core/hash.h"
#include "res/res.h"

struct ResPropDesc;
struct XFile;

enum {
    RESTYPE_VIRTUAL = 0x01, // may be created without a file
    RESTYPE_USER = 0x02     // declared by a script
};

enum {
    RESTYPE_NAME_SIZE = 128,
    RESTYPE_EXT_SIZE = 16,
    RESTYPE_HASH_SIZE = 2048,    // bytes of bucket slots: 512 buckets
    RESTYPE_USER_PROP_MAX = 1168 // properties of one script-declared type
};

typedef Res *(*ResAllocProc)(const char *name, ResID id, int flags);
typedef void (*ResFreeProc)(Res *r);
typedef void (*ResInitProc)(Res *r, int flags);
typedef void (*ResLoadedProc)(Res *r, int flags);
typedef void (*ResDrawProc)(Res *r, int x, int y, int width, int height);
typedef void (*ResCopyProc)(Res *r, const char *newName);
typedef int (*ResReadProc)(Res *r, Res *owner, XFile *file);
typedef int (*ResWriteProc)(Res *r, XFile *file);
typedef void (*ResUnInitProc)();

struct ResType {
    int rtReserved;
    char rtName[RESTYPE_NAME_SIZE];
    uint32_t rtFlags;
    ResPropDesc *rtPropList; // own descriptors, ended by type code 0; may be null
    int rtPropListBytes;     // bytes of an engine-allocated list, else 0
    ResAllocProc rtAllocProc;
    ResFreeProc rtFreeProc;
    ResInitProc rtInitProc;
    ResLoadedProc rtLoadedProc;
    ResDrawProc rtDrawProc;
    ResCopyProc rtCopyProc;
    ResReadProc rtReadProc;   // inline blocks of this type; null: the generic reader
    ResWriteProc rtWriteProc; // whole blocks of this type; null: the generic writer
    ResUnInitProc rtUnInitProc;
    int rtParentID;       // -1 only for "Res"
    int rtUserDataSize;   // script-declared types: bytes in front of the record
    HashTable rtPropHash; // Adler-32 of a name -> descriptor, ancestors included
};

struct ResTypeExt {
    char rteExt[RESTYPE_EXT_SIZE];
    int rteTypeID;
};

void ResTypeInit();
void ResTypeUnInit();

int ResTypeCreate(const char *name, uint32_t flags, ResPropDesc *props, ResAllocProc allocProc,
                  ResFreeProc freeProc, ResInitProc initProc, ResLoadedProc loadedProc, ResDrawProc drawProc,
                  ResCopyProc copyProc, int parent);
void ResTypeSetReadProc(int type, ResReadProc proc);
void ResTypeSetWriteProc(int type, ResWriteProc proc);
void ResTypeSetUnInitProc(int type, ResUnInitProc proc);
int ResTypeExtRegister(const char *ext, int type);
// The type of that name; made first when there is none yet (with no copy
// procedure), with the file extensions of the null-ended list exts (or none).
int ResTypeFindOrCreate(const char *name, uint32_t flags, ResPropDesc *props, ResAllocProc allocProc,
                        ResFreeProc freeProc, ResInitProc initProc, ResLoadedProc loadedProc, ResDrawProc drawProc,
                        int parent, const char *const *exts);

Res *ResTypeAllocByTypeID(int type, ResID id, int flags);
Res *ResTypeAllocByExt(const char *name, ResID id, int *outType, int flags);
int ResTypeFindByName(const char *name);
int ResTypeByFileName(const char *fileName);
int ResTypeIsA(int type, int base);
// The resource when it is of that type or derived from it, else null (also
// for a null resource or a type not yet registered, -1).
Res *ResOfType(Res *r, int type);
ResType *ResTypeGet(int type);
int ResTypeCount();
int ResTypeExtCount();
ResTypeExt *ResTypeExtGet(int i);

// The base type "Res", created on first use; always index 0. Its allocation
// takes a cleared header, its initialisation sets rScriptID to -1; every
// built-in InitProc starts with ResBaseInit.
int ResBaseType();
Res *ResBaseAlloc(const char *name, ResID id, int flags);
void ResBaseInit(Res *r, int flags);
// The initialisation most file types share: the base type's, then, unless a
// property block follows (RES_LOAD_PROPS_FOLLOW), the companion property
// file, whose reading ends with the load completion.
void ResCommonInit(Res *r, int flags);

// The manager's calls of the type procedures, in the order every type relies on.
void ResCallInit(Res *r, int flags);
void ResCallLoaded(Res *r, int flags);
void ResCallFree(Res *r);
void ResCallDraw(Res *r, int x, int y, int width, int height);
// Sends an event through resParseEventProc, except to a Script resource that
// is not its own script. Returns what the delivery returned, 0 when nothing
// was sent.
int ResCallEvent(Res *r, const char *label, uint32_t bit);

// Types declared by the start-up script (the engine side of the script
// functions of the same names). Every error is fatal.
void ResTypeStart(const char *parentName, const char *typeName);
void ResTypeAddProp(const char *propName, int propType, uint32_t propFlags);
void ResTypeAddExt(const char *ext);
void ResTypeEnd();
Res *ResTypeUserDefinedCreate(int type, const char *name, ResID id, int flags);

// The name of the running script for the "In %s:" line before the errors of
// the declarations above. Set by the script system; null until then, and the
// line is left out.
extern const char *(*resTypeScriptNameProc)();
