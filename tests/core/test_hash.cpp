// HashTable: buckets chosen by unsigned key mod bucket count, newest entry
// first in its bucket, pointer-sized values, and 0 for an absent key.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/hash.h"

namespace {

class HashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HashTableEntryPoolInit();
        HashTableCreate(&table, 2048, "Image.propHash.with.a.longer.name");
    }

    void TearDown() override
    {
        HashTableFree(&table);
        HashTableEntryPoolUnInit();
    }

    HashTable table;
};

TEST_F(HashTest, CreateSizesBucketsFromFourByteSlots)
{
    EXPECT_EQ(table.bucketCount, 512);
    EXPECT_EQ(std::string(table.name), "Image.propHash.with.a.longer.na");   // 31 characters kept
    for (int i = 0; i < table.bucketCount; i++)
        ASSERT_EQ(table.buckets[i], nullptr);
}

TEST_F(HashTest, KeysSharingABucketAreBothFound)
{
    int first, second;
    HashTableAdd(&table, 5, (intptr_t)&first);
    HashTableAdd(&table, 5 + 512, (intptr_t)&second);
    HashTableEntry *entry = nullptr;
    EXPECT_EQ(HashTableFind(&table, 5, &entry), (intptr_t)&first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, 5u);
    EXPECT_EQ(HashTableFind(&table, 517), (intptr_t)&second);
    // the newer entry sits at the front of the shared bucket
    ASSERT_NE(table.buckets[5], nullptr);
    EXPECT_EQ(table.buckets[5]->key, 517u);
    EXPECT_EQ(table.buckets[5]->next->key, 5u);
}

TEST_F(HashTest, KeysAreUnsigned)
{
    intptr_t big = (intptr_t)0x7edcba9876543210LL;   // every bit of the value is kept
    HashTableAdd(&table, 0xFFFFFFFFu, big);
    HashTableAdd(&table, 0x80000000u, 3);
    ASSERT_NE(table.buckets[511], nullptr);   // 0xFFFFFFFF mod 512
    EXPECT_EQ(table.buckets[511]->key, 0xFFFFFFFFu);
    EXPECT_EQ(HashTableFind(&table, 0xFFFFFFFFu), big);
    EXPECT_EQ(HashTableFind(&table, 0x80000000u), 3);
}

TEST_F(HashTest, AbsentKeysGiveZero)
{
    HashTableAdd(&table, 7, 70);
    HashTableAdd(&table, 7, 71);   // not checked: the later one shadows the earlier
    HashTableEntry *entry = (HashTableEntry *)&table;
    EXPECT_EQ(HashTableFind(&table, 7 + 512, &entry), 0);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(HashTableFind(&table, 8), 0);
    EXPECT_EQ(HashTableFind(&table, 7), 71);
    HashTable tiny;
    HashTableCreate(&tiny, 2, "tiny");   // below one slot: still one bucket
    HashTableAdd(&tiny, 12345, 6);
    EXPECT_EQ(HashTableFind(&tiny, 12345), 6);
    HashTableFree(&tiny);
    EXPECT_EQ(HashTableFind(&tiny, 12345), 0);
}

}  // namespace
