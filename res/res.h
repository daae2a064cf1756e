// Res: the resource manager. Every game object is a record that begins with
// the header Res, followed by the fields of its type. Records, their names and
// their strings live in named pools served by a bump allocator; nothing is
// freed one by one: a mark remembers a pool's top, and a release to it frees
// everything allocated since, newest first.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "core/darray.h"
#include "core/index.h"
#include "core/splay.h"
#include "core/system.h"

// Record flags (rFlags).
enum {
    RES_CREATED = 0x02,        // made without a file of its own
    RES_EDITOR_IGNORE = 0x04,  // the editor's picking skips it
    RES_SCRIPT_CREATED = 0x08, // made by a script at run time
    RES_PROPS_READ = 0x20,     // a property block has been read into it
    RES_EMBEDDED = 0x40,       // declared inline in another resource's block
    RES_LOADED = 0x80          // load completion has run
};

// Load flags of ResAlloc, ResCreateWithPropFileByTypeID and the type
// procedures; other bits pass through to the procedures unchanged.
enum { RES_LOAD_FIND_ONLY = 0x01, RES_LOAD_PROPS_FOLLOW = 0x04, RES_LOAD_QUIET = 0x08 };

enum {
    RES_ID_BUCKETS = 16384,   // identifier table; bucket = id & 0x3FFF
    RES_NAME_MAX = 1023,      // characters of a stored name
    RES_WORK_NAME_MAX = 4091, // characters of a name as asked for
    RES_POOL_NAME_SIZE = 64,
    RES_MARK_LABEL_SIZE = 64,
    RES_ALIAS_NAME_SIZE = 128,
    RES_ALIAS_DEPTH_MAX = 16, // aliases naming aliases before the name counts as not found
    RES_STR_MAX = 65535,      // largest ResStr capacity
    RES_RECORD_ALIGN = 8      // every record starts on this boundary
};

struct Res {
    ResID rID;
    Res *rNext;         // next record of the same identifier bucket
    uint32_t rNameHash; // CRC-32 of the name, 0 when unnamed
    char *rName;        // in the pool; null when unnamed
    int rTypeID;
    uint32_t rFlags;
    ResID rScriptID; // the Script resource serving its events, -1 for none
    int rCreateTime; // SystemGetTime when loaded by name, else 0
};

struct ResMark {
    char rmLabel[RES_MARK_LABEL_SIZE]; // empty for an unlabelled mark
    int rmCount;                       // entries of rpAllocIndex when set
    char *rmTop;                       // rpTop when set
    int rmAllocs;                      // current number of allocations when set
};

struct ResKeep;

struct ResPool {
    char rpName[RES_POOL_NAME_SIZE];
    int rpID;
    int rpSize;
    char *rpTop;
    char *rpBase;
    Index rpAllocIndex;  // every resource of the pool, oldest first
    DArray rpMarkDArray; // the mark stack (ResMark)
    ResKeep *rpKeep;     // memory of older resources, off the block (see ResDataAllocFor)
};

struct ResStats {
    int biggestSingle; // largest size passed to ResDataAlloc
    int biggestTotal;  // most bytes in use in the current pool before an allocation
    int totalAllocs;
    int currentAllocs; // set back to a mark's value by a release
};

// Nonzero while a module walks resources in a way a release would break.
extern int resReleaseLock;

// Delivery of a script event to a resource ("@LOADED" after a load,
// "@unload" before a release). Set by the script system; null until then,
// and events are simply not sent.
extern int (*resParseEventProc)(Res *r, const char *label, uint32_t bit);

// Logs the message on the error channel and ends the program (level 314):
// the end of every error the resource system cannot go on from.
[[noreturn]] void ResFatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ResFatalV(const char *fmt, va_list args);

void ResInit(int megabytes);
void ResUnInit();

int ResPoolAlloc(const char *name, int size);
int ResPoolSet(int number);
void ResPoolFree(int number);
ResPool *ResPoolCurrent();

void *ResDataAlloc(unsigned size, int alignment);
// Memory that the resource owner keeps (a string, a list entry). It comes from
// the pool's top while no release can give that back before the owner's own
// release; for an owner that lives below the top mark (an older resource
// given a string later, or one that an "@unload" handler writes to) it comes
// from outside the block, and goes with the first release that frees the
// owner's place in the pool. A null owner is the plain pool top.
void *ResDataAllocFor(const Res *owner, unsigned size, int alignment);
// A cleared record of size bytes on the record boundary: what every type's
// allocation procedure takes from the pool.
Res *ResRecordAlloc(int size);
char *ResStrAlloc(int capacity);
// A ResStr that the owner keeps, placed as by ResDataAllocFor.
char *ResStrAllocFor(const Res *owner, int capacity);
int ResStrSize(const char *str);

Res *ResByID(ResID id);
Res *ResAlloc(const char *name, int flags);
Res *ResCreateWithPropFileByTypeID(int type, int flags, const char *name, const char *propFile);
// The name for messages and listings: "(null)" for an unnamed resource.
const char *ResNameOf(const Res *r);

int ResMark(const char *label);
void ResRelease(const char *label);
char *ResMemoryCurrent();
int ResPoolUsed();

void **ResIteratorAlloc();
void ResIteratorFree(void **cell);

// For listings and statistics.
ResStats ResGetStats();
ResID ResNextID();
int ResNamedCount();
int ResMarkCount();
struct ResMark *ResMarkGet(int i);
// First record of identifier bucket b (0 .. RES_ID_BUCKETS - 1), or null.
Res *ResBucketFirst(int b);
// Named resources in the order of the name tree's iterator (walk it with
// SplayTreeIteratorNext, then SplayTreeIteratorFree).
void ResNameIteratorCreate(SplayTreeIterator *iterator);
