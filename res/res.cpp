// The resource manager: identifiers, the name tree, alias files, pools with
// their bump allocator, marks and releases, and loading by name. Identifiers
// come from one counter that never moves backwards, so an identifier held
// across a release never names a newer resource. A resource that survives a
// release never keeps memory that the release gives back: what an older
// resource is given after a mark (ResDataAllocFor) lives off the pool's block
// until a release frees the resource's own place. Everything of a block above
// its top is poisoned in sanitizer builds.
#include "res/res.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/cvar.h"
#include "core/bdeck.h"
#include "core/deck.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/path.h"
#include "core/poison.h"
#include "core/str.h"
#include "fs/ini.h"
#include "fs/xfile.h"
#include "gfx/video.h"
#include "res/rescontent.h"
#include "res/respropfile.h"
#include "res/restype.h"

int resReleaseLock;
int (*resParseEventProc)(Res *r, const char *label, uint32_t bit);

static const char resIniFile[] = "vorlo.ini";
static const char resIniKey[] = "resLargestTotalAllocWIN32";

// Memory kept for an older resource off the pool's block: the heap block's
// header, the data after it. rkLevel is the number of the pool's marks that
// the owner lies above; a release to a mark below that position frees it.
struct ResKeep {
    ResKeep *rkNext;
    size_t rkBytes; // of the heap block
    int rkLevel;
};

// An entry of the alias index: a name that had no file, and the name its
// alias file gave.
struct ResAlias {
    char raAlias[RES_ALIAS_NAME_SIZE];
    char raTarget[RES_ALIAS_NAME_SIZE];
};

static Res **resIDTable;       // RES_ID_BUCKETS buckets
static SplayTree resSplayTree; // named resources by CRC-32
static Index resAliasIndex;
static Deck resPoolDeck;
static BDeck resIteratorDeck;  // cells never move: walkers keep pointers to them
static ResPool *resPool;       // the current pool
static int resPoolNumber = -1; // its number
static int resPoolCounter;
static ResID resNextID;
static ResStats resStats;
static int resReleasing;  // a release is running its passes
static int resAliasDepth; // aliases being followed right now

// ---- names and keys ----

// The CRC-32 of names (the zlib polynomial, reflected), eight bytes a step:
// names are short and looked up all the time, and a table lookup per byte is
// most of the cost of a lookup.
struct ResCrcTables {
    uint32_t t[8][256];
};

static constexpr ResCrcTables ResCrcMakeTables()
{
    ResCrcTables tables{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][i] = c;
    }
    for (int j = 1; j < 8; j++)
        for (uint32_t i = 0; i < 256; i++)
            tables.t[j][i] = (tables.t[j - 1][i] >> 8) ^ tables.t[0][tables.t[j - 1][i] & 0xFF];
    return tables;
}

static constexpr ResCrcTables resCrc = ResCrcMakeTables();

static uint32_t ResNameHashBytes(const char *name, size_t n)
{
    const unsigned char *p = (const unsigned char *)name;
    uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo = c ^ ((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
        c = resCrc.t[7][lo & 0xFF] ^ resCrc.t[6][(lo >> 8) & 0xFF] ^ resCrc.t[5][(lo >> 16) & 0xFF] ^
            resCrc.t[4][lo >> 24] ^ resCrc.t[3][p[4]] ^ resCrc.t[2][p[5]] ^ resCrc.t[1][p[6]] ^ resCrc.t[0][p[7]];
    }
    if (n >= 4) {
        uint32_t w = c ^ ((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
        c = resCrc.t[3][w & 0xFF] ^ resCrc.t[2][(w >> 8) & 0xFF] ^ resCrc.t[1][(w >> 16) & 0xFF] ^
            resCrc.t[0][w >> 24];
        n -= 4;
        p += 4;
    }
    for (; n > 0; n--, p++)
        c = resCrc.t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

// Whether a name holds a byte that normalising may change ('\\' or ':'),
// eight bytes at a time.
static bool ResNameNeedsNormalizing(const char *name, size_t n)
{
    const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (; n >= 8; n -= 8, name += 8) {
        uint64_t w;
        memcpy(&w, name, 8);
        uint64_t back = w ^ ones * '\\', colon = w ^ ones * ':';
        if (((back - ones) & ~back & highs) | ((colon - ones) & ~colon & highs))
            return true;
    }
    for (; n > 0; n--, name++)
        if (*name == '\\' || *name == ':')
            return true;
    return false;
}

static uint32_t ResNameHash(const char *name)
{
    return ResNameHashBytes(name, strlen(name));
}

static uint32_t ResTreeKey(const void *item)
{
    return ((const Res *)item)->rNameHash;
}

static int ResAliasCompare(const void *a, const void *b)
{
    return strcmp(((const ResAlias *)a)->raAlias, ((const ResAlias *)b)->raAlias);
}

static int ResAliasCompareKey(const void *key, const void *entry)
{
    return strcmp((const char *)key, ((const ResAlias *)entry)->raAlias);
}

// ---- the content being read ----

enum { RES_CONTENT_DEPTH = 32 };

// The name is a copy: what it was taken from (a reader's buffer) may be gone
// before the entry is. A running script's entry keeps the resource's
// identifier instead, cheaper on every run, and finds its name only when a
// message needs it (the resource may have been released by then: no name).
struct ResContent {
    char name[RES_NAME_MAX + 1];
    XFile *file;
    ResID res;   // -1: the entry is the name above
};

static ResContent resContent[RES_CONTENT_DEPTH];
static int resContentDepth;

void ResContentEnter(const char *name, XFile *file)
{
    if (resContentDepth < RES_CONTENT_DEPTH) {
        ResContent &c = resContent[resContentDepth];
        size_t n = name ? strnlen(name, RES_NAME_MAX) : 0;
        memcpy(c.name, name ? name : "", n);
        c.name[n] = 0;
        c.file = file;
        c.res = -1;
    }
    resContentDepth++;
}

void ResContentEnterRes(ResID id)
{
    if (resContentDepth < RES_CONTENT_DEPTH) {
        ResContent &c = resContent[resContentDepth];
        c.file = nullptr;
        c.res = id;
    }
    resContentDepth++;
}

void ResContentLeave()
{
    if (resContentDepth > 0)
        resContentDepth--;
}

void ResContentClear()
{
    resContentDepth = 0;
}

// The innermost entry and its name ("" for none), or null when nothing is
// being read.
static const ResContent *ResContentInnermost(const char **name)
{
    if (resContentDepth <= 0)
        return nullptr;
    const ResContent &c = resContent[(resContentDepth < RES_CONTENT_DEPTH ? resContentDepth : RES_CONTENT_DEPTH) - 1];
    *name = c.name;
    if (c.res >= 0) {
        Res *r = ResByID(c.res);
        *name = r && r->rName ? r->rName : "";
    }
    return &c;
}

const char *ResContentWhere(int *line)
{
    *line = 0;
    const char *name;
    const ResContent *c = ResContentInnermost(&name);
    if (!c)
        return nullptr;
    if (c->file) {
        int n = XFileLineNumber(c->file);
        *line = n > 0 ? n : 0;
    }
    return name;
}

// The line naming the innermost entry, unless the message names it already.
static void ResContentNameIn(const char *message)
{
    const char *name;
    const ResContent *c = ResContentInnermost(&name);
    if (!c || !name[0] || (message && strstr(message, name)))
        return;
    if (c->file)
        LogPrintf(LOG_ERROR, "%s:%d: the error below comes from this file\n", name, XFileLineNumber(c->file));
    else
        LogPrintf(LOG_ERROR, "%s: the error below comes from this file\n", name);
}

void ResContentLogV(const char *fmt, va_list args)
{
    char text[4096];
    vsnprintf(text, sizeof(text), fmt, args);
    ResContentNameIn(text);
    LogPrintf(LOG_ERROR, "%s", text);
}

void ResContentLog(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ResContentLogV(fmt, args);
    va_end(args);
}

void ResContentFatal(int level, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ResContentLogV(fmt, args);
    va_end(args);
    SystemExit(level);
}

void ResFatalV(const char *fmt, va_list args)
{
    ResContentLogV(fmt, args);
    SystemExit(SYSTEM_EXIT_FATAL);
}

void ResFatal(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ResFatalV(fmt, args);
}

const char *ResNameOf(const Res *r)
{
    return r && r->rName ? r->rName : "(null)";
}

// ---- pools ----

static ResPool *ResPoolFind(int number)
{
    for (ResPool *p = (ResPool *)DeckFirst(&resPoolDeck); p; p = (ResPool *)DeckNext(p))
        if (p->rpID == number)
            return p;
    return nullptr;
}

ResPool *ResPoolCurrent()
{
    return resPool;
}

int ResPoolAlloc(const char *name, int size)
{
    if (!name)
        name = "";
    for (ResPool *p = (ResPool *)DeckFirst(&resPoolDeck); p; p = (ResPool *)DeckNext(p)) {
        if (StrICmp(p->rpName, name) != 0)
            continue;
        if (p->rpSize != size)
            LogPrintf(LOG_WARNING,
                      "ResPoolAlloc: pool '%s' already exists with size %d which does not match newly "
                      "requested size %d.\n",
                      name, p->rpSize, size);
        return p->rpID;
    }
    ResPool *pool = (ResPool *)DeckAppend(&resPoolDeck);
    if (resPoolNumber < 0) {
        resPoolNumber = resPoolCounter;
    } else if (!(resPool = ResPoolFind(resPoolNumber))) {
        ResFatal("ResPoolAlloc: Ack Pfft! resPoolCurrent got lost!!\n");
    }
    memset(pool, 0, sizeof(*pool));
    StrPrintf(pool->rpName, sizeof(pool->rpName), "%s", name);
    pool->rpID = resPoolCounter++;
    pool->rpSize = size;
    pool->rpBase = pool->rpTop = (char *)MemAlloc((size_t)size);
    PoisonRegion(pool->rpBase, (size_t)size);
    char label[sizeof(pool->rpName) + 32];
    StrPrintf(label, sizeof(label), "%s (rpAllocIndex)", pool->rpName);
    IndexInit(&pool->rpAllocIndex, 32, label, 0);
    StrPrintf(label, sizeof(label), "%s (rpMarkDArray)", pool->rpName);
    DArrayInit(&pool->rpMarkDArray, (int)sizeof(struct ResMark), label);
    if (pool->rpID == resPoolNumber)
        resPool = pool;
    LogPrintf(LOG_DEBUG, "ResPoolAlloc: Creating pool '%s'(%d) with size %d.\n", pool->rpName, pool->rpID,
              size);
    return pool->rpID;
}

int ResPoolSet(int number)
{
    int previous = resPoolNumber;
    ResPool *pool = ResPoolFind(number);
    if (!pool) {
        ResFatal("ResPoolSet: ERROR Attempt to set the current pool to NULL!\n");
    }
    resPool = pool;
    resPoolNumber = number;
    return previous;
}

// Frees the kept memory of resources that lie above more than `level` marks.
static void ResKeepFree(ResPool *pool, int level)
{
    for (ResKeep **link = &pool->rpKeep; *link;) {
        ResKeep *keep = *link;
        if (keep->rkLevel > level) {
            *link = keep->rkNext;
            MemFree(keep, (long)keep->rkBytes);
        } else {
            link = &keep->rkNext;
        }
    }
}

static void ResPoolRelease(ResPool *pool)
{
    ResKeepFree(pool, -1);
    MemFree(pool->rpBase, pool->rpSize);
    DArrayFree(&pool->rpMarkDArray);
    IndexFree(&pool->rpAllocIndex);
}

void ResPoolFree(int number)
{
    ResPool *pool = ResPoolFind(number);
    if (!pool)
        return;
    if (number == resPoolNumber) {
        LogPrintf(LOG_ERROR, "ResPoolFree: pool '%s'(%d) is the current pool and stays\n", pool->rpName,
                  number);
        return;
    }
    ResPoolRelease(pool);
    DeckRemove(&resPoolDeck, pool);
}

// The pool's fill for messages: used and free bytes.
static int ResPoolUsedBytes(const ResPool *pool)
{
    return (int)(pool->rpTop - pool->rpBase);
}

// Counts an allocation in the statistics; size 0 is fatal.
static void ResDataCount(const ResPool *pool, unsigned size)
{
    if (size == 0) {
        ResFatal("ResDataAlloc: Called with size <= 0\n");
    }
    int used = ResPoolUsedBytes(pool);
    if (size > (unsigned)resStats.biggestSingle)
        resStats.biggestSingle = size > INT_MAX ? INT_MAX : (int)size;
    if (used > resStats.biggestTotal)
        resStats.biggestTotal = used;
    resStats.totalAllocs++;
    resStats.currentAllocs++;
}

void *ResDataAlloc(unsigned size, int alignment)
{
    ResPool *pool = resPool;
    if (alignment > 0) {
        unsigned missing =
            (unsigned)((alignment - (uintptr_t)pool->rpTop % (unsigned)alignment) % (unsigned)alignment);
        if (missing)
            ResDataAlloc(missing, 0);
        size = (size + (unsigned)alignment - 1) / (unsigned)alignment * (unsigned)alignment;
    }
    ResDataCount(pool, size);
    int used = ResPoolUsedBytes(pool);
    if ((int64_t)used + size > (int64_t)pool->rpSize) {
        LogPrintf(LOG_ERROR, "ResDataAlloc: Resource data pool '%s'(%d) exhausted!\n", pool->rpName,
                  pool->rpID);
        // What the pool would have needed for this request.
        int64_t needed = (int64_t)used + size;
        IniWriteInt(resIniFile, resIniKey, needed > INT_MAX ? INT_MAX : (int)needed);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    char *p = pool->rpTop;
    pool->rpTop += size;
    UnpoisonRegion(p, size);
    return p;
}

// Gives back everything of the pool from top up: the top moves down.
static void ResPoolCut(ResPool *pool, char *top)
{
    PoisonRegion(top, (size_t)(pool->rpTop - top));
    pool->rpTop = top;
}

static struct ResMark *ResPoolMark(ResPool *pool, int i)
{
    return (struct ResMark *)DArrayGet(&pool->rpMarkDArray, i);
}

// How many of the pool's marks an address lies above: a release to any of
// them gives back what lies there. Marks are set at a rising top, so they are
// ordered by it. Outside the block an address lies above none.
static int ResPoolLevel(ResPool *pool, const void *p)
{
    const char *at = (const char *)p;
    if (at < pool->rpBase || at >= pool->rpBase + pool->rpSize)
        return 0;
    int level = 0;
    while (level < pool->rpMarkDArray.count && ResPoolMark(pool, level)->rmTop <= at)
        level++;
    return level;
}

void *ResDataAllocFor(const Res *owner, unsigned size, int alignment)
{
    ResPool *pool = resPool;
    int marks = pool->rpMarkDArray.count;
    int level = owner ? ResPoolLevel(pool, owner) : marks;
    if (level >= marks)
        return ResDataAlloc(size, alignment);
    // The pool's top would be given back before the owner: keep it off the
    // block, with the owner's level.
    ResDataCount(pool, size);
    size_t align = alignment > 1 ? (size_t)alignment : 1;
    size_t bytes = sizeof(ResKeep) + align - 1 + size;
    ResKeep *keep = (ResKeep *)MemAlloc(bytes);
    keep->rkNext = pool->rpKeep;
    keep->rkBytes = bytes;
    keep->rkLevel = level;
    pool->rpKeep = keep;
    uintptr_t data = (uintptr_t)(keep + 1);
    return (void *)((data + align - 1) / align * align);
}

Res *ResRecordAlloc(int size)
{
    Res *r = (Res *)ResDataAlloc((unsigned)size, RES_RECORD_ALIGN);
    memset(r, 0, (size_t)size);
    return r;
}

char *ResStrAlloc(int capacity)
{
    return ResStrAllocFor(nullptr, capacity);
}

char *ResStrAllocFor(const Res *owner, int capacity)
{
    if (capacity < 1 || capacity > RES_STR_MAX) {
        ResFatal("ResStrAlloc: Can not have a ResStr with a negative size\n");
    }
    char *block = (char *)ResDataAllocFor(owner, (unsigned)capacity + 4, 4);
    int32_t n = capacity;
    memcpy(block, &n, 4);
    block[4] = 0;
    return block + 4;
}

int ResStrSize(const char *str)
{
    if (!str)
        return 0;
    int32_t n;
    memcpy(&n, str - 4, 4);
    return n;
}

char *ResMemoryCurrent()
{
    if (resPool != (ResPool *)DeckFirst(&resPoolDeck))
        LogPrintf(LOG_ERROR, "ResMemoryCurrent: Script language is using pool other than 0\n");
    return resPool->rpTop;
}

int ResPoolUsed()
{
    return resPool ? ResPoolUsedBytes(resPool) : 0;
}

// ---- identifiers ----

// The identifier the next resource gets; running out is fatal.
static ResID ResIDPeek(const char *caller)
{
    if (resNextID == INT_MAX) {
        ResFatal("%s: Out of resource identifiers\n", caller);
    }
    return resNextID;
}

Res *ResByID(ResID id)
{
    if (id < 0 || !resIDTable)
        return nullptr;
    for (Res *r = resIDTable[id & (RES_ID_BUCKETS - 1)]; r; r = r->rNext)
        if (r->rID == id)
            return r;
    return nullptr;
}

// Gives the record its identifier and puts it in its bucket and the pool's list.
static void ResIndex(Res *r, const char *caller)
{
    r->rID = ResIDPeek(caller);
    resNextID++;
    Res **bucket = &resIDTable[r->rID & (RES_ID_BUCKETS - 1)];
    r->rNext = *bucket;
    *bucket = r;
    IndexAppend(&resPool->rpAllocIndex, r);
}

// A copy of the name in the pool as the record's name, entered in the name tree.
static void ResSetName(Res *r, const char *name, uint32_t hash)
{
    size_t len = strlen(name);
    r->rName = (char *)ResDataAlloc((unsigned)len + 1, 0);
    memcpy(r->rName, name, len + 1);
    r->rNameHash = hash;
    SplayTreeInsert(&resSplayTree, r);
}

// ---- loading by name ----

[[noreturn]] static void ResAllocFatal(const char *name)
{
    ResFatal("ResAlloc: Unable to load resource \"%s\"\n", name);
}

// Loads the name an alias gave, keeping the caller's quiet flag; a chain of
// aliases longer than RES_ALIAS_DEPTH_MAX counts as not found.
static Res *ResAllocAlias(const char *name, const char *target, int flags)
{
    if (resAliasDepth >= RES_ALIAS_DEPTH_MAX) {
        LogPrintf(LOG_ERROR, "ResAlloc: Aliases from '%s' nest more than %d deep - not found\n", name,
                  RES_ALIAS_DEPTH_MAX);
        if (flags & RES_LOAD_QUIET)
            return nullptr;
        ResAllocFatal(name);
    }
    resAliasDepth++;
    Res *r = ResAlloc(target, flags & RES_LOAD_QUIET);
    resAliasDepth--;
    return r;
}

// The alias file name + ".a": its first line, remembered in the alias index.
// False when there is no alias file.
static bool ResAliasRead(const char *name, char *target, int length)
{
    char aliasName[RES_WORK_NAME_MAX + 3];
    StrPrintf(aliasName, sizeof(aliasName), "%s.a", name);
    char found[1024];
    if (XFileFindPath(aliasName, found, sizeof(found)) != XFILE_STATUS_OK)
        return false;
    XFile *file = nullptr;
    if (XFileOpen(&file, aliasName, XFILE_FLAG_READ) != XFILE_STATUS_OK) {
        ResFatal("ResAlloc: XFileFindPath said that '%s' exists, but XFileOpen wont open it!\n", found);
    }
    XFileGets(file, target, length);
    StrChomp(target);
    XFileClose(&file);

    ResAlias *entry = (ResAlias *)MemAlloc(sizeof(ResAlias));
    StrPrintf(entry->raAlias, sizeof(entry->raAlias), "%s", name);
    StrPrintf(entry->raTarget, sizeof(entry->raTarget), "%s", target);
    if (!IndexInsert(&resAliasIndex, entry, ResAliasCompare))
        MemFree(entry, sizeof(ResAlias));
    return true;
}

Res *ResAlloc(const char *name, int flags)
{
    if (!name)
        name = "";
    char work[RES_WORK_NAME_MAX + 1];
    size_t length = strnlen(name, RES_WORK_NAME_MAX);
    memcpy(work, name, length);
    work[length] = 0;
    if (ResNameNeedsNormalizing(work, length))
        PathNormalize(work);
    uint32_t hash = ResNameHashBytes(work, length);
    Res *r = (Res *)SplayTreeFindKey(&resSplayTree, hash);
    if (r || (flags & RES_LOAD_FIND_ONLY))
        return r;

    if (CVarGetIntValue(sys.cvDebugResVerbose))
        LogPrintf(LOG_DEBUG, "ResByName loading: %s\n", work);
    LogPrintf(LOG_RES_LOAD, "ResByName(\"%s\");\n", work);

    if (ResAlias *alias = (ResAlias *)IndexFind(&resAliasIndex, work, ResAliasCompareKey, nullptr)) {
        char target[RES_ALIAS_NAME_SIZE];
        memcpy(target, alias->raTarget, sizeof(target));
        return ResAllocAlias(work, target, flags);
    }
    if (XFileFindPath(work, nullptr, 0) != XFILE_STATUS_OK) {
        char target[1024];
        if (ResAliasRead(work, target, sizeof(target)))
            return ResAllocAlias(work, target, flags);
    }

    // The file exists, or a type may make the resource without one.
    size_t len = length;
    if (len > RES_NAME_MAX) {
        len = RES_NAME_MAX;
        work[len] = 0;
        hash = ResNameHashBytes(work, len);
    }
    char *top = resPool->rpTop;
    char *stored = (char *)ResDataAlloc((unsigned)len + 1, 0);
    memcpy(stored, work, len + 1);

    // What the type finds wrong from here on comes from this file.
    ResContentEnter(stored, nullptr);
    int type = -1;
    r = ResTypeAllocByExt(stored, ResIDPeek("ResAlloc"), &type, flags);
    if (!r) {
        ResContentLeave();
        if (!(flags & RES_LOAD_QUIET))
            ResAllocFatal(work);
        ResPoolCut(resPool, top);
        return nullptr;
    }
    ResIndex(r, "ResAlloc");
    r->rName = stored;
    r->rNameHash = hash;
    r->rTypeID = type;
    SplayTreeInsert(&resSplayTree, r);

    ResCallInit(r, flags);
    ResContentLeave();
    r->rCreateTime = SystemGetTime();
    return r;
}

Res *ResCreateWithPropFileByTypeID(int type, int flags, const char *name, const char *propFile)
{
    Res *r = ResTypeAllocByTypeID(type, ResIDPeek("ResCreateWithPropFileByTypeID"), flags);
    if (!r) {
        ResFatal("ResCreateWithPropFileByTypeID: Unable to create resource type \"%d\"\n", type);
    }
    memset(r, 0, sizeof(Res));
    r->rFlags = RES_CREATED;
    r->rTypeID = type;
    ResIndex(r, "ResCreateWithPropFileByTypeID");
    if (name && name[0])
        ResSetName(r, name, ResNameHash(name));

    if (!propFile || !propFile[0]) {
        ResCallInit(r, flags);
        return r;
    }
    flags |= RES_LOAD_PROPS_FOLLOW;
    ResCallInit(r, flags);
    XFile *file = nullptr;
    if (XFileOpen(&file, propFile, XFILE_FLAG_READ) != XFILE_STATUS_OK) {
        ResFatal("FnResCreateWithPropFile: Could not open propFile %s\n", propFile);
    }
    r->rFlags |= RES_PROPS_READ;
    ResPropRead(r, file, flags);
    XFileClose(&file);
    return r;
}

// ---- marks and releases ----

static void ResLogMark(const char *caller, int pos, const char *label, const ResPool *pool, const char *top)
{
    int used = (int)(top - pool->rpBase);
    LogPrintf(LOG_DEBUG, "%s: [%d] Marking %s - %08x - Size: %d, Used: %d, Free: %d\n", caller, pos,
              label ? label : "", (unsigned)(uintptr_t)top, pool->rpSize, used, pool->rpSize - used);
}

int ResMark(const char *label)
{
    ResPool *pool = resPool;
    DArray *marks = &pool->rpMarkDArray;
    if (label && !label[0]) {
        // Without marks, everything kept stays until the pool goes.
        DArrayShrink(marks, 0);
        for (ResKeep *keep = pool->rpKeep; keep; keep = keep->rkNext)
            keep->rkLevel = 0;
        return -1;
    }
    for (int i = 0; label && i < marks->count; i++)
        if (StrICmp(ResPoolMark(pool, i)->rmLabel, label) == 0)
            return i;
    int pos = DArrayAdd(marks);
    struct ResMark *mark = ResPoolMark(pool, pos);
    memset(mark, 0, sizeof(*mark));
    StrPrintf(mark->rmLabel, sizeof(mark->rmLabel), "%s", label ? label : "");
    mark->rmCount = pool->rpAllocIndex.count;
    mark->rmTop = pool->rpTop;
    mark->rmAllocs = resStats.currentAllocs;
    ResLogMark("ResMark", pos, mark->rmLabel, pool, pool->rpTop);
    return pos;
}

// The mark a release goes back to: the top one for a null label, the first
// for an empty one, else the first with that label ignoring case; -1 if none.
static int ResReleaseChoose(ResPool *pool, const char *label)
{
    int count = pool->rpMarkDArray.count;
    if (!label)
        return count - 1;
    if (!label[0])
        return 0;
    for (int i = 0; i < count; i++)
        if (StrICmp(ResPoolMark(pool, i)->rmLabel, label) == 0)
            return i;
    return -1;
}

// Takes a record out of the name tree and its identifier bucket.
static void ResUnindex(Res *r)
{
    if (r->rName)
        SplayTreeDelete(&resSplayTree, r);
    int b = r->rID & (RES_ID_BUCKETS - 1);
    Res **link = &resIDTable[b];
    while (*link && *link != r)
        link = &(*link)->rNext;
    if (!*link) {
        ResFatal("ResRelease: deleting '%s' not found in hash bucket!\n", ResNameOf(r));
    }
    *link = r->rNext;
    if (CVarGetIntValue(sys.cvDebugShowRelease))
        LogPrintf(LOG_DEBUG, "ResRelease: id %d [%d] %s (%d)\n", r->rID, b, ResNameOf(r), r->rTypeID);
}

static void ResIteratorsClear(const char *from, const char *to)
{
    for (void **cell = (void **)BDeckFirst(&resIteratorDeck); cell; cell = (void **)BDeckNext(cell))
        if ((const char *)*cell >= from && (const char *)*cell < to)
            *cell = nullptr;
}

void ResRelease(const char *label)
{
    if (resReleaseLock) {
        ResFatal("ResRelease: Release's are currently prohibited %d (ie we're animating the actor list or "
                 "something similar)\n",
                 resReleaseLock);
    }
    if (resReleasing) {
        // An @unload handler: the release under way is not re-entrant.
        LogPrintf(LOG_ERROR, "ResRelease: Release to '%s' refused - a release is already under way\n",
                  label ? label : "");
        return;
    }
    ResPool *pool = resPool;
    if (pool->rpMarkDArray.count == 0)
        return;
    int pos = ResReleaseChoose(pool, label);
    if (pos < 0) {
        LogPrintf(LOG_DEBUG, "ResRelease: No such label %s\n", label);
        return;
    }
    int poolNumber = pool->rpID;
    struct ResMark mark = *ResPoolMark(pool, pos);
    ResLogMark("ResRelease", pos, label, pool, mark.rmTop);

    // The counter moves to the first released identifier's bucket, above every
    // identifier still alive, and never backwards.
    int k = mark.rmCount;
    Index *list = &pool->rpAllocIndex;
    if (list->count > k) {
        int64_t next = (int64_t)((Res *)list->items[k])->rID + RES_ID_BUCKETS;
        if (next > INT_MAX)
            next = INT_MAX;
        if (next > resNextID)
            resNextID = (ResID)next;
    }

    // The event pass completes before anything is freed, and the top stays
    // where it is until the free pass is over: what handlers allocate lands
    // above the records still waiting, and is released with them; what they
    // give a surviving resource is kept off the block (ResDataAllocFor).
    // Handlers may add pools, which moves the pool records: look the pool up
    // again after every event.
    resReleasing = 1;
    for (int i = list->count - 1; i >= k; i--) {
        ResCallEvent((Res *)list->items[i], "@unload", 0);
        pool = ResPoolFind(poolNumber);
        list = &pool->rpAllocIndex;
    }
    while (list->count > k) {
        Res *r = (Res *)list->items[--list->count];
        ResUnindex(r);
        ResCallFree(r);
    }
    char *top = pool->rpTop;
    ResPoolCut(pool, mark.rmTop);
    ResKeepFree(pool, pos);
    ResIteratorsClear(mark.rmTop, top);
    resStats.currentAllocs = mark.rmAllocs;
    if (pool->rpMarkDArray.count > pos)
        DArrayShrink(&pool->rpMarkDArray, pos);
    resReleasing = 0;
}

// ---- iterators ----

void **ResIteratorAlloc()
{
    void **cell = (void **)BDeckAppend(&resIteratorDeck);
    *cell = nullptr;
    return cell;
}

void ResIteratorFree(void **cell)
{
    if (cell)
        BDeckRemove(&resIteratorDeck, cell);
}

// ---- listings ----

ResStats ResGetStats()
{
    return resStats;
}

ResID ResNextID()
{
    return resNextID;
}

int ResNamedCount()
{
    return resSplayTree.count;
}

int ResMarkCount()
{
    return resPool ? resPool->rpMarkDArray.count : 0;
}

struct ResMark *ResMarkGet(int i)
{
    return i >= 0 && i < ResMarkCount() ? ResPoolMark(resPool, i) : nullptr;
}

Res *ResBucketFirst(int b)
{
    return resIDTable && b >= 0 && b < RES_ID_BUCKETS ? resIDTable[b] : nullptr;
}

void ResNameIteratorCreate(SplayTreeIterator *iterator)
{
    SplayTreeIteratorCreate(&resSplayTree, iterator);
}

// ---- start-up and shutdown ----

// Memory images of files read for resources, straight from the current pool.
static void *ResImageAlloc(int size)
{
    return size > 0 ? ResDataAlloc((unsigned)size, 0) : nullptr;
}

// Surface records, pixels and palettes live as long as the resource that owns
// them: from the current pool, reclaimed by the release that frees it.
static void *ResVideoAlloc(int size, int align)
{
    return ResDataAlloc((unsigned)(size > 0 ? size : 1), align);
}

void ResInit(int megabytes)
{
    LogPrintf(LOG_BOOT, "ResInit: Initializing Res Manager\n");
    LogPrintf(LOG_BOOT, "ResInit: Reserving %dM for resource allocation\n", megabytes);
    SplayTreeInitKeyed(&resSplayTree, "ResSplayTree", 0, ResTreeKey);
    IndexInit(&resAliasIndex, 512, "ResAliasIndex", 0);
    DeckInit(&resPoolDeck, "resPoolDeck", (int)sizeof(ResPool), 1024);
    BDeckInit(&resIteratorDeck, (int)sizeof(void *), 2048);
    resPool = nullptr;
    resPoolNumber = -1;
    resPoolCounter = 0;
    resNextID = 0;
    resStats = ResStats{};
    resReleasing = 0;
    resAliasDepth = 0;
    int64_t bytes = (int64_t)megabytes * 1048576;
    ResPoolSet(ResPoolAlloc("Main", bytes > INT_MAX ? INT_MAX : (int)bytes));
    resIDTable = (Res **)MemAlloc(sizeof(Res *) * RES_ID_BUCKETS);
    memset(resIDTable, 0, sizeof(Res *) * RES_ID_BUCKETS);
    xFileResourceImageAlloc = ResImageAlloc;
    videoResourceAlloc = ResVideoAlloc;
}

void ResUnInit()
{
    xFileResourceImageAlloc = nullptr;
    videoResourceAlloc = nullptr;
    resIDTable = (Res **)MemFree(resIDTable, sizeof(Res *) * RES_ID_BUCKETS);
    while (ResPool *pool = (ResPool *)DeckFirst(&resPoolDeck)) {
        ResPoolRelease(pool);
        DeckRemove(&resPoolDeck, pool);
    }
    resPool = nullptr;
    resPoolNumber = -1;
    for (int i = 0; i < resAliasIndex.count; i++)
        MemFree(resAliasIndex.items[i], sizeof(ResAlias));
    IndexFree(&resAliasIndex);
    SplayTreeFreeAll(&resSplayTree);
    DeckFree(&resPoolDeck);
    BDeckFree(&resIteratorDeck);

    IniWriteInt(resIniFile, resIniKey, resStats.biggestTotal);
    LogPrintf(LOG_BOOT, "ResUnInit: Biggest single allocation %d Bytes\n", resStats.biggestSingle);
    LogPrintf(LOG_BOOT, "ResUnInit: Biggest total allocations %d Bytes\n", resStats.biggestTotal);
    LogPrintf(LOG_BOOT, "ResUnInit: Total number of allocations %d \n", resStats.totalAllocs);
    LogPrintf(LOG_BOOT, "ResUnInit: largest number of allocations %d \n", resStats.currentAllocs);
    LogPrintf(LOG_BOOT, "ResUnInit: UnInitializing Resource Manager\n");
}
