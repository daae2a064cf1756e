// HashTable: a fixed table of buckets mapping 32-bit keys (name checksums) to
// pointer-sized values, with chained entries from the engine-wide pool
// "hashTableEntryBAlloc". Tables never resize.
#pragma once
#include <cstdint>

struct HashTableEntry {
    uint32_t key;
    intptr_t value;
    HashTableEntry *next;   // next entry of the bucket
};

struct HashTable {
    char name[32];
    int size;               // bytes of the bucket array as allocated
    int bucketCount;        // the creator's size in bytes / 4
    HashTableEntry **buckets;
};

void HashTableEntryPoolInit();
void HashTableEntryPoolUnInit();

// size: bytes of 4-byte bucket slots, as owners count them (2048 gives 512
// buckets).
void HashTableCreate(HashTable *table, int size, const char *name);
// Puts the pair at the front of bucket key mod bucket count; an entry with
// the same key is not looked for.
void HashTableAdd(HashTable *table, uint32_t key, intptr_t value);
// The value of the first entry of the key, or 0; outEntry (if given) gets the
// entry or null.
intptr_t HashTableFind(HashTable *table, uint32_t key, HashTableEntry **outEntry = nullptr);
// Frees the buckets; the entries stay in the pool until it is released.
void HashTableFree(HashTable *table);
