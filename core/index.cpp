// Index: growable pointer arrays, either kept sorted by a caller's comparison
// (binary search lookup tables) or used as plain lists. The order of entries
// after an insert, delete or sort is part of the behaviour callers see, so the
// search and sort steps below are deliberate; do not swap in a library sort.
#include "core/index.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/system.h"

static const int INDEX_ENTRY_SIZE = (int)sizeof(void *);

void IndexInit(Index *index, int capacityBytes, const char *name, int flags)
{
    snprintf(index->name, sizeof(index->name), "%s", name ? name : "");
    index->items = nullptr;
    index->count = 0;
    index->capacity = capacityBytes;
    index->flags = flags;
    index->state = INDEX_STATE_CREATED;
}

// Makes room for one more entry at the end (growth rule) and returns its slot.
static void **IndexGrowOne(Index *index)
{
    index->count++;
    // Room for count + 1 entries already (what the growth rule asks for): no call.
    if (!index->items || (int64_t)(index->count + 1) * INDEX_ENTRY_SIZE > index->capacity)
        index->items = (void **)MemReallocDouble(index->items, INDEX_ENTRY_SIZE, index->count,
                                                 &index->capacity);
    return &index->items[index->count - 1];
}

void IndexAppend(Index *index, void *item)
{
    *IndexGrowOne(index) = item;
}

// Narrows [0, count - 1] on compare(item, entry) and returns the final mid.
// Stops early on an equal entry, or (identity set) on the item itself. The
// caller guarantees count > 0.
static int IndexSearch(Index *index, const void *item, IndexCompareFn compare, bool identity)
{
    int lo = 0;
    int hi = index->count - 1;
    int mid = hi / 2;
    while (lo < hi) {
        if (identity && index->items[mid] == item)
            break;
        int c = compare(item, index->items[mid]);
        if (c == 0)
            break;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
        mid = (lo + hi) / 2;
    }
    return mid;
}

void *IndexInsert(Index *index, void *item, IndexCompareFn compare)
{
    if (index->count == 0 || compare(item, index->items[index->count - 1]) > 0) {
        IndexAppend(index, item);
        return item;
    }

    int mid = IndexSearch(index, item, compare, false);
    int c = compare(item, index->items[mid]);
    if (c == 0) {
        if (index->flags & INDEX_FLAG_RETURN_EQUAL)
            return index->items[mid];
        if (!(index->flags & INDEX_FLAG_ALLOW_EQUAL)) {
            LogPrintf(LOG_ERROR, "Duplicate index on IndexInsert: %s\n", index->name);
            return nullptr;
        }
    }
    int pos = c > 0 ? mid + 1 : mid;

    IndexGrowOne(index);
    memmove(&index->items[pos + 1], &index->items[pos],
            sizeof(void *) * (size_t)(index->count - 1 - pos));
    index->items[pos] = item;
    return item;
}

// Removes the entry at pos: the last entry fills the gap unless the order
// matters (a sorted index, or the keep-order flag), in which case the rest
// shifts down.
static void IndexRemoveAt(Index *index, int pos, bool sorted)
{
    int last = index->count - 1;
    if (pos != last) {
        if (!sorted && !(index->flags & INDEX_FLAG_KEEP_ORDER))
            index->items[pos] = index->items[last];
        else
            memmove(&index->items[pos], &index->items[pos + 1],
                    sizeof(void *) * (size_t)(last - pos));
    }
    index->count--;
}

// Linear search for the identical pointer; -1 when absent.
static int IndexScan(Index *index, const void *item)
{
    for (int i = 0; i < index->count; i++)
        if (index->items[i] == item)
            return i;
    return -1;
}

// Position of the identical pointer in a sorted index: binary search, then a
// scan through the run of entries that compare equal, forward first.
static int IndexLocate(Index *index, void *item, IndexCompareFn compare)
{
    if (index->count == 0)
        return -1;
    int mid = IndexSearch(index, item, compare, true);
    if (index->items[mid] == item)
        return mid;
    for (int i = mid + 1; i < index->count && compare(item, index->items[i]) == 0; i++)
        if (index->items[i] == item)
            return i;
    for (int i = mid - 1; i >= 0 && compare(item, index->items[i]) == 0; i--)
        if (index->items[i] == item)
            return i;
    return -1;
}

void IndexDelete(Index *index, void *item, IndexCompareFn compare)
{
    int pos = compare ? IndexLocate(index, item, compare) : IndexScan(index, item);
    if (pos < 0) {
        LogPrintf(LOG_ERROR, "IndexDelete (%s): element not found\n", index->name);
        return;
    }
    IndexRemoveAt(index, pos, compare != nullptr);
}

void IndexDeleteElement(Index *index, int pos, bool sorted)
{
    if (pos < 0 || pos >= index->count) {
        LogPrintf(LOG_ERROR, "IndexDeleteElement (%s): element not found\n", index->name);
        return;
    }
    IndexRemoveAt(index, pos, sorted);
}

void *IndexFind(Index *index, const void *key, IndexCompareFn compare, int *outPos)
{
    if (outPos)
        *outPos = -1;
    if (!index || !index->items || index->count == 0)
        return nullptr;

    if (!compare) {
        int pos = IndexScan(index, key);
        if (pos < 0)
            return nullptr;
        if (outPos)
            *outPos = pos;
        return index->items[pos];
    }

    int lo = 0;
    int hi = index->count - 1;
    int mid = 0;
    while (hi >= lo) {
        mid = (lo + hi) / 2;
        int c = compare(key, index->items[mid]);
        if (c < 0)
            hi = mid - 1;
        else if (c == 0)
            break;
        else
            lo = mid + 1;
    }
    void *entry = index->items[mid];
    if (!entry || compare(key, entry) != 0)
        return nullptr;
    if (outPos)
        *outPos = mid;
    return entry;
}

void IndexReserve(Index *index, int n)
{
    index->items = (void **)MemReallocDouble(index->items, INDEX_ENTRY_SIZE, n, &index->capacity);
}

void IndexClear(Index *index)
{
    if (index)
        index->count = 0;
}

static void IndexSwap(void **items, int i, int j)
{
    void *t = items[i];
    items[i] = items[j];
    items[j] = t;
}

// Short ranges: compare every position with every later one, swapping when
// the earlier is greater.
static void IndexSortExchange(void **items, int lo, int hi, IndexCompareFn compare)
{
    for (int i = lo; i < hi; i++)
        for (int j = i + 1; j <= hi; j++)
            if (compare(items[i], items[j]) > 0)
                IndexSwap(items, i, j);
}

// Hoare partition of [lo, hi] around the value of items[lo]; returns the last
// position of the lower part (lo <= result < hi).
static int IndexPartition(void **items, int lo, int hi, IndexCompareFn compare)
{
    void *pivot = items[lo];
    int i = lo - 1;
    int j = hi + 1;
    for (;;) {
        do
            j--;
        while (compare(items[j], pivot) > 0);
        do
            i++;
        while (compare(items[i], pivot) < 0);
        if (i >= j)
            return j;
        IndexSwap(items, i, j);
    }
}

// The lower part recurses, the upper part loops.
static void IndexSortRange(void **items, int lo, int hi, IndexCompareFn compare)
{
    while (hi - lo + 1 > 5) {
        int split = IndexPartition(items, lo, hi, compare);
        IndexSortRange(items, lo, split, compare);
        lo = split + 1;
    }
    IndexSortExchange(items, lo, hi, compare);
}

void IndexSort(Index *index, IndexCompareFn compare)
{
    if (index->count < 2)
        return;
    IndexSortRange(index->items, 0, index->count - 1, compare);
}

void IndexFree(Index *index)
{
    if (index->state == INDEX_STATE_FREED) {
        LogPrintf(LOG_ERROR, "IndexFree: Freeing an index that has already been freed\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (index->state != INDEX_STATE_CREATED) {
        LogPrintf(LOG_ERROR, "IndexFree: Freeing an index that has never been allocated\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (index->items)
        index->items = (void **)MemFree(index->items, index->capacity);
    index->count = 0;
    index->state = INDEX_STATE_FREED;
}
