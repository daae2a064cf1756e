// BAlloc: a pool of fixed-size records carved from larger blocks, with an
// optional sorted index of the live records so the pool doubles as a lookup
// table. Records never move.
#pragma once
#include "core/index.h"

enum {
    BALLOC_FLAG_NO_DATA_INDEX = 0x100
    // the low byte is passed to the data index as its Index flags
};

typedef void (*BAllocInitFn)(void *record, const void *key);
typedef int (*BAllocCompareFn)(const void *a, const void *b);

struct BAlloc {
    Index blockList;
    Index dataIndex;
    Index freeList;
    int waste;
    int recordSize;
    int used;
    int blockSize;
    int flags;
    BAllocInitFn initFn;
    BAllocCompareFn insertCompare;
    BAllocCompareFn findCompare;
};

void BAllocInit(BAlloc *pool, const char *name, int recordSize, int blockHint, int flags,
                BAllocInitFn initFn, BAllocCompareFn insertCompare, BAllocCompareFn findCompare);
void *BAllocDataAlloc(BAlloc *pool, const void *key);
void BAllocDataFree(BAlloc *pool, void *record, int index);
void *BAllocDataFind(BAlloc *pool, const void *key, int *outIndex);
void BAllocDataFreeAll(BAlloc *pool);
void BAllocFree(BAlloc *pool);
