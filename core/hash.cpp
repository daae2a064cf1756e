// HashTable: bucket chains of entries taken from one shared pool. A table
// frees only its bucket array; its entries go back when the pool is released
// at shutdown.
#include "core/hash.h"

#include <cstring>

#include "core/balloc.h"
#include "core/mem.h"

// Every table draws its entries from this one pool, and no entry is ever handed back on its own,
// so HashTableFree leaves a table's entries here until HashTableEntryPoolUnInit releases the whole
// pool.
static BAlloc hashTableEntryPool;
static bool hashTableEntryPoolReady;

void HashTableEntryPoolInit()
{
    // Tables created during the registration before start-up started it already.
    if (hashTableEntryPoolReady)
        return;
    BAllocInit(&hashTableEntryPool, "hashTableEntryBAlloc", (int)sizeof(HashTableEntry), 4096,
               BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    hashTableEntryPoolReady = true;
}

void HashTableEntryPoolUnInit()
{
    if (hashTableEntryPoolReady)
        BAllocFree(&hashTableEntryPool);
    // The flag is cleared even when the pool was never started, so a later HashTableCreate starts
    // a fresh pool.
    hashTableEntryPoolReady = false;
}

void HashTableCreate(HashTable *table, int size, const char *name)
{
    // Starting the pool here lets tables be created before start-up calls HashTableEntryPoolInit,
    // which then returns early.
    if (!hashTableEntryPoolReady)
        HashTableEntryPoolInit();
    memset(table, 0, sizeof(*table));
    strncpy(table->name, name ? name : "", sizeof(table->name) - 1);
    // Caller bytes / 4, at least one bucket: size 100 gives 25 buckets, and any size below 8 gives
    // 1.
    table->bucketCount = size / 4 > 0 ? size / 4 : 1;
    // Records the bytes actually allocated (bucket count times the pointer size, 200 for 25
    // buckets with 8-byte pointers), so HashTableFree subtracts the same amount from the heap
    // total.
    table->size = table->bucketCount * (int)sizeof(HashTableEntry *);
    table->buckets = (HashTableEntry **)MemAlloc((size_t)table->size);
    memset(table->buckets, 0, (size_t)table->size);
}

static HashTableEntry **HashTableBucket(HashTable *table, uint32_t key)
{
    // Key 1027 with 512 buckets lands in bucket 3.
    return &table->buckets[key % (uint32_t)table->bucketCount];
}

void HashTableAdd(HashTable *table, uint32_t key, intptr_t value)
{
    HashTableEntry *entry = (HashTableEntry *)BAllocDataAlloc(&hashTableEntryPool, nullptr);
    HashTableEntry **bucket = HashTableBucket(table, key);
    entry->key = key;
    entry->value = value;
    // A later add of a key already present shadows the earlier entry in HashTableFind.
    entry->next = *bucket;
    *bucket = entry;
}

intptr_t HashTableFind(HashTable *table, uint32_t key, HashTableEntry **outEntry)
{
    HashTableEntry *entry = nullptr;
    // A null or freed table finds nothing and yields 0.
    if (table && table->buckets)
        for (entry = *HashTableBucket(table, key); entry && entry->key != key;)
            entry = entry->next;
    if (outEntry)
        *outEntry = entry;
    // A stored value of 0 looks the same as a missing key unless outEntry is checked.
    return entry ? entry->value : 0;
}

void HashTableFree(HashTable *table)
{
    if (table->buckets)
        MemFree(table->buckets, table->size);
    // With the buckets null, a second free does nothing and lookups report not found.
    table->buckets = nullptr;
    table->size = 0;
    table->bucketCount = 0;
}
