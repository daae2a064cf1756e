// Index: a named, growable array of pointers, kept sorted by a caller's
// comparison (a lookup table with binary search) or used as a plain list.
#pragma once

// compare(a, b): a is the item inserted or the key searched for, b an entry.
typedef int (*IndexCompareFn)(const void *a, const void *b);

enum {
    INDEX_FLAG_ALLOW_EQUAL = 1,   // equal keys may be inserted
    INDEX_FLAG_KEEP_ORDER = 2,    // deletion keeps order even when unsorted
    INDEX_FLAG_RETURN_EQUAL = 4   // inserting an equal key yields the entry present
};

enum { INDEX_STATE_CREATED = 1, INDEX_STATE_FREED = 2 };

struct Index {
    char name[128];
    void **items;    // null until first growth
    int count;
    int capacity;    // bytes of the pointer array
    int flags;
    int state;
};

void IndexInit(Index *index, int capacityBytes, const char *name, int flags);
void *IndexInsert(Index *index, void *item, IndexCompareFn compare);
void IndexAppend(Index *index, void *item);
void IndexDelete(Index *index, void *item, IndexCompareFn compare);
// Removes the entry at pos (used by BAllocDataFree with a known position).
// sorted: the index is ordered by a comparison, so entries shift down.
void IndexDeleteElement(Index *index, int pos, bool sorted);
void *IndexFind(Index *index, const void *key, IndexCompareFn compare, int *outPos);
void IndexReserve(Index *index, int n);
void IndexClear(Index *index);
void IndexSort(Index *index, IndexCompareFn compare);
void IndexFree(Index *index);
