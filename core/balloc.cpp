// BAlloc: pools of fixed-size records carved in bulk from larger blocks and
// recycled through a free list. A pool may also keep its live records in a
// data index, sorted by a key, and so serve as a lookup table. Blocks go back
// to the heap only when the whole pool is freed; records never move. A record
// on the free list is poisoned in sanitizer builds (the free list is kept
// outside the records, so nothing of a free record needs to stay readable).
#include "core/balloc.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/poison.h"

static const int BALLOC_INDEX_CAPACITY = 4096;
static const unsigned char BALLOC_FILL = 0xDF;

static void BAllocIndexInit(Index *index, const char *poolName, const char *suffix, int flags)
{
    char name[sizeof(index->name)];
    snprintf(name, sizeof(name), "%s.%s", poolName, suffix);
    IndexInit(index, BALLOC_INDEX_CAPACITY, name, flags);
}

static bool BAllocHasDataIndex(const BAlloc *pool)
{
    return !(pool->flags & BALLOC_FLAG_NO_DATA_INDEX);
}

void BAllocInit(BAlloc *pool, const char *name, int recordSize, int blockHint, int flags,
                BAllocInitFn initFn, BAllocCompareFn insertCompare, BAllocCompareFn findCompare)
{
    memset(pool, 0, sizeof(*pool));
    pool->recordSize = recordSize;
    pool->flags = flags;
    pool->initFn = initFn;
    pool->insertCompare = insertCompare;
    pool->findCompare = findCompare;

    // Room for eight records, unless the doubling passes the hint first.
    pool->blockSize = 1;
    while (pool->blockSize < 8 * recordSize && pool->blockSize <= blockHint)
        pool->blockSize *= 2;

    BAllocIndexInit(&pool->blockList, name, "BlockIndex", 0);
    if (BAllocHasDataIndex(pool))
        BAllocIndexInit(&pool->dataIndex, name, "DataIndex", flags & 0xff);
    BAllocIndexInit(&pool->freeList, name, "FreeIndex", 0);
}

// Carves one new block into records. A record is carved at offset o only
// while o + recordSize < blockSize, so an exact fit loses its last record.
static void BAllocGrow(BAlloc *pool)
{
    char *block = (char *)MemAlloc((size_t)pool->blockSize);
    IndexAppend(&pool->blockList, block);
    int o = 0;
    for (; o + pool->recordSize < pool->blockSize; o += pool->recordSize) {
        memset(block + o, BALLOC_FILL, (size_t)pool->recordSize);
        IndexAppend(&pool->freeList, block + o);
    }
    pool->waste += pool->blockSize - o;
    PoisonRegion(block, (size_t)pool->blockSize);
}

// Puts a record on the free list; its bytes are not to be touched until it is
// handed out again.
static void BAllocFreeListAdd(BAlloc *pool, void *record)
{
    IndexAppend(&pool->freeList, record);
    PoisonRegion(record, (size_t)pool->recordSize);
}

void *BAllocDataAlloc(BAlloc *pool, const void *key)
{
    if (pool->freeList.count == 0)
        BAllocGrow(pool);
    if (pool->freeList.count == 0)
        return nullptr;

    void *record = pool->freeList.items[0];
    IndexDeleteElement(&pool->freeList, 0, false);
    UnpoisonRegion(record, (size_t)pool->recordSize);

    if (!BAllocHasDataIndex(pool)) {
        pool->used++;
        return record;
    }

    if (pool->insertCompare) {
        if (pool->initFn)
            pool->initFn(record, key);
        void *entry = IndexInsert(&pool->dataIndex, record, pool->insertCompare);
        if (entry && entry != record) {
            // The key is present already: hand out that record instead.
            memset(record, BALLOC_FILL, (size_t)pool->recordSize);
            BAllocFreeListAdd(pool, record);
            return entry;
        }
        // A refused duplicate (null) has been logged; the record is still
        // returned, unindexed.
    } else {
        IndexAppend(&pool->dataIndex, record);
    }
    pool->used = pool->dataIndex.count;
    return record;
}

void BAllocDataFree(BAlloc *pool, void *record, int index)
{
    if (BAllocHasDataIndex(pool)) {
        if (index < 0)
            IndexDelete(&pool->dataIndex, record, pool->insertCompare);
        else
            IndexDeleteElement(&pool->dataIndex, index, pool->insertCompare != nullptr);
    }
    BAllocFreeListAdd(pool, record);
    pool->used--;
}

void *BAllocDataFind(BAlloc *pool, const void *key, int *outIndex)
{
    if (!BAllocHasDataIndex(pool)) {
        if (outIndex)
            *outIndex = -1;
        return nullptr;
    }
    return IndexFind(&pool->dataIndex, key, pool->findCompare, outIndex);
}

void BAllocDataFreeAll(BAlloc *pool)
{
    if (BAllocHasDataIndex(pool)) {
        for (int i = pool->dataIndex.count - 1; i >= 0; i--)
            BAllocDataFree(pool, pool->dataIndex.items[i], i);
        return;
    }
    // Without a data index the live records are not known one by one, so the
    // free list is rebuilt from every carved record, last first.
    IndexClear(&pool->freeList);
    for (int b = pool->blockList.count - 1; b >= 0; b--) {
        char *block = (char *)pool->blockList.items[b];
        int records = (pool->blockSize - 1) / pool->recordSize;
        for (int r = records - 1; r >= 0; r--)
            BAllocFreeListAdd(pool, block + r * pool->recordSize);
    }
    pool->used = 0;
}

void BAllocFree(BAlloc *pool)
{
    for (int i = 0; i < pool->blockList.count; i++)
        MemFree(pool->blockList.items[i], pool->blockSize);
    IndexFree(&pool->blockList);
    if (BAllocHasDataIndex(pool))
        IndexFree(&pool->dataIndex);
    IndexFree(&pool->freeList);
    memset(pool, 0, sizeof(*pool));
}
