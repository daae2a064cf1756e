// Shared strings. Public headers sit in 8192 hash buckets, newest first;
// headers come from the pool "sstrHeaderBAlloc" and their texts from the heap.
// A header's 32-bit handle is its position in the pool (block by block), so
// compiled code can hold a reference in four bytes on any machine. A header
// in the pool keeps its handle and its freed mark readable (freed handles are
// looked up and checked); the rest of a free header is poisoned.
#include "script/sstr.h"

#include <climits>
#include <cstring>
#include <vector>

#include "core/balloc.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/poison.h"
#include "core/system.h"
#include "script/bytecode.h"

static SStr *sstrHash[SSTR_HASH_SIZE];
static BAlloc sstrHeaderBAlloc;
static int sstrPerBlock;        // headers carved from one pool block
static int sstrStampedBlocks;   // pool blocks whose headers carry their handles
static SStr *sstrEmpty;
static std::vector<SStr *> sstrByHandle; // every stamped header, at its handle - 1

// The bucket of a text: a hash over all of its bytes, with the high bits
// folded down so the low ones that pick the bucket depend on every byte. The
// empty text hashes to bucket 0.
static uint32_t SStrBucket(const char *text, int length)
{
    uint32_t h = 0;
    for (int i = 0; i < length; i++)
        h = (h ^ (uint8_t)text[i]) * 0x01000193u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h & (SSTR_HASH_SIZE - 1);
}

// The fields of a header that stay readable while it waits in the pool.
static void SStrStampKeep(SStr *s)
{
    UnpoisonRegion(&s->sNum, sizeof(s->sNum));
    UnpoisonRegion(&s->sHandle, sizeof(s->sHandle));
}

// Writes each new pool block's handles into its headers; a header keeps its
// handle through every later free and reuse.
static void SStrStampBlocks()
{
    while (sstrStampedBlocks < sstrHeaderBAlloc.blockList.count) {
        char *block = (char *)sstrHeaderBAlloc.blockList.items[sstrStampedBlocks];
        for (int r = 0; r < sstrPerBlock; r++) {
            SStr *s = (SStr *)(block + r * sstrHeaderBAlloc.recordSize);
            SStrStampKeep(s);
            s->sHandle = (uint32_t)(sstrStampedBlocks * sstrPerBlock + r + 1);
            s->sNum = SSTR_FREED;
            sstrByHandle.push_back(s);
        }
        sstrStampedBlocks++;
    }
}

uint32_t SStrGetHandle(const SStr *s)
{
    return s ? s->sHandle : 0;
}

SStr *SStrFromHandle(uint32_t handle)
{
    // Handle 0 wraps to the largest index, which no table reaches.
    uint32_t index = handle - 1;
    return index < sstrByHandle.size() ? sstrByHandle[index] : nullptr;
}

void SStrInit()
{
    LogPrintf(LOG_BOOT, "Current SSTR size [%d]\n", (int)sizeof(SStr));
    memset(sstrHash, 0, sizeof(sstrHash));
    BAllocInit(&sstrHeaderBAlloc, "sstrHeaderBAlloc", (int)sizeof(SStr), 4096,
               BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    sstrPerBlock = (sstrHeaderBAlloc.blockSize - 1) / sstrHeaderBAlloc.recordSize;
    sstrStampedBlocks = 0;
    sstrByHandle.clear();
    sstrEmpty = SStrCreate("", 0, 1);
}

void SStrUnInit()
{
    sstrEmpty = SStrFree(sstrEmpty);
    // Texts of strings still referenced go with the pool.
    for (SStr *&bucket : sstrHash) {
        for (SStr *s = bucket; s; s = s->sNext)
            MemFree(s->sText, s->sLength + 1);
        bucket = nullptr;
    }
    BAllocFree(&sstrHeaderBAlloc);
    std::vector<SStr *>().swap(sstrByHandle);
    sstrPerBlock = 0;
    sstrStampedBlocks = 0;
    LogPrintf(LOG_BOOT, "SStrUnInit: UnInitialization complete\n");
}

SStr *SStrEmpty()
{
    return sstrEmpty;
}

// Line ends become '\n' and '~' disappears; out has room for strlen(in) + 1.
// Returns the length written.
static int SStrNormalise(const char *in, char *out)
{
    char *o = out;
    for (; *in; in++) {
        char c = *in;
        if (c == '~')
            continue;
        if ((c == '\r' && in[1] == '\n') || (c == '\n' && in[1] == '\r'))
            in++;
        *o++ = c == '\r' ? '\n' : c;
    }
    *o = 0;
    return (int)(o - out);
}

static SStr *SStrHashFind(const char *text, int length, uint32_t bucket)
{
    for (SStr *s = sstrHash[bucket]; s; s = s->sNext)
        if (s->sLength == length && memcmp(s->sText, text, (size_t)length) == 0)
            return s;
    return nullptr;
}

static SStr *SStrMake(const char *text, int length, int isPublic)
{
    uint32_t bucket = 0;
    if (isPublic) {
        bucket = SStrBucket(text, length);
        if (SStr *found = SStrHashFind(text, length, bucket)) {
            found->sNum++;
            return found;
        }
    }
    SStr *s = (SStr *)BAllocDataAlloc(&sstrHeaderBAlloc, nullptr);
    SStrStampBlocks();
    s->sText = (char *)MemAlloc((size_t)length + 1);
    memcpy(s->sText, text, (size_t)length);
    s->sText[length] = 0;
    s->sLength = length;
    s->sNext = nullptr;
    if (isPublic) {
        s->sNum = 1;
        s->sNext = sstrHash[bucket];
        sstrHash[bucket] = s;
    } else {
        s->sNum = SSTR_PRIVATE;
    }
    return s;
}

SStr *SStrCreate(const char *text, int length, int isPublic)
{
    if (!text)
        text = "";
    if (length >= 0)
        return SStrMake(text, length, isPublic);
    size_t plain = strcspn(text, "\r~");
    if (!text[plain])
        return SStrMake(text, (int)plain, isPublic);
    size_t size = plain + strlen(text + plain) + 1;
    char *copy = (char *)MemAlloc(size);
    SStr *s = SStrMake(copy, SStrNormalise(text, copy), isPublic);
    MemFree(copy, (long)size);
    return s;
}

SStr *SStrAlloc(SStr *s)
{
    if (!s)
        return nullptr;
    if (s->sNum == SSTR_PRIVATE)
        return SStrCreate(s->sText, s->sLength, 0);
    if (s->sNum == INT32_MAX) {
        LogPrintf(LOG_ERROR, "SStrAlloc: struct sNum overflow, going down....\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (s->sNum++ == 0)
        LogPrintf(LOG_ERROR, "SStrAlloc: sNum==1, shouldnt be possible!\n");
    return s;
}

// Unlinks a header from its bucket; false when it is not there.
static bool SStrHashUnlink(SStr *s)
{
    SStr **link = &sstrHash[SStrBucket(s->sText, s->sLength)];
    while (*link && *link != s)
        link = &(*link)->sNext;
    if (!*link)
        return false;
    *link = s->sNext;
    return true;
}

// Takes a public header out of its bucket.
static void SStrHashFree(SStr *s)
{
    if (s->sNum == SSTR_PRIVATE)
        return;
    if (s->sNum < 0) {
        LogPrintf(LOG_ERROR, "SStrHashFree: AGH!, negative sNum\n");
        return;
    }
    if (!SStrHashUnlink(s)) {
        LogPrintf(LOG_ERROR, "SStrHashFree: argh! no hash entry for\n");
        LogPrintf(LOG_ERROR, "%s\n", s->sText);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
}

static void SStrHeaderFree(SStr *s)
{
    s->sText = (char *)MemFree(s->sText, s->sLength + 1);
    s->sNum = SSTR_FREED;
    BAllocDataFree(&sstrHeaderBAlloc, s, -1);
    SStrStampKeep(s);
}

SStr *SStrFree(SStr *s)
{
    if (!s) {
        LogPrintf(LOG_ERROR, "SStrFree passed Null Pointer\n");
        return nullptr;
    }
    if (s->sNum == 0) {
        // Not a state any operation leaves; the header is dropped all the same.
        LogPrintf(LOG_ERROR, "SStrFree passed a SStr->sNum==0\n");
        SStrHashUnlink(s);
        SStrHeaderFree(s);
        return nullptr;
    }
    if (s->sNum == SSTR_FREED) {
        LogPrintf(LOG_ERROR, "SStrFree: Attempt to free invalid SSTR.\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if ((s->sNum > 0 && --s->sNum == 0) || s->sNum == SSTR_PRIVATE) {
        CodeReleaseConstants(s);   // a compiled program lets go of its string constants
        SStrHashFree(s);
        SStrHeaderFree(s);
    }
    return nullptr;
}
