// BAlloc: block sizing and carving, free list reuse, the keyed data index
// (equal keys, refused duplicates, lookups), freeing by position or search,
// and the poison on free records in sanitizer builds.
#include <cstring>
#include <set>

#include "core/balloc.h"
#include "core/mem.h"
#include "core/poison.h"
#include "log_fixture.h"

namespace {

struct Rec {
    int key;
    char payload[12];
};
static_assert(sizeof(Rec) == 16);

void InitRec(void *record, const void *key)
{
    ((Rec *)record)->key = *(const int *)key;
}

int CompareRecs(const void *a, const void *b)
{
    return ((const Rec *)a)->key - ((const Rec *)b)->key;
}

int CompareKeyToRec(const void *key, const void *rec)
{
    return *(const int *)key - ((const Rec *)rec)->key;
}

bool FilledWith(const void *p, int size, unsigned char byte)
{
    for (int i = 0; i < size; i++)
        if (((const unsigned char *)p)[i] != byte)
            return false;
    return true;
}

// The bytes of a record on the free list, read through its poison.
bool FreeFilledWith(void *p, int size, unsigned char byte)
{
    EXPECT_EQ(PoisonedAt(p), poisonEnabled);
    UnpoisonRegion(p, (size_t)size);
    bool filled = FilledWith(p, size, byte);
    PoisonRegion(p, (size_t)size);
    return filled;
}

bool OnFreeList(BAlloc *pool, void *record)
{
    for (int i = 0; i < pool->freeList.count; i++)
        if (pool->freeList.items[i] == record)
            return true;
    return false;
}

class BAllocTest : public LogDirTest {
protected:
    void TearDown() override
    {
        if (pool.blockList.state == INDEX_STATE_CREATED)
            BAllocFree(&pool);
        LogDirTest::TearDown();
    }

    // A pool of Rec keyed by Rec::key.
    void InitKeyed(int flags)
    {
        BAllocInit(&pool, "keyed", sizeof(Rec), 4096, flags, InitRec, CompareRecs,
                   CompareKeyToRec);
    }

    Rec *Alloc(int key)
    {
        return (Rec *)BAllocDataAlloc(&pool, &key);
    }

    BAlloc pool{};
};

TEST_F(BAllocTest, BlockSizeIsEightRecordsUnlessHintIsPassed)
{
    struct Case {
        int recordSize;
        int hint;
        int blockSize;
    } cases[] = {
        {16, 4096, 128},
        {164, 1024, 2048},
        {131072, 131072, 262144},
        {16, 50, 64},
        {100, 4096, 1024},
    };
    for (const Case &c : cases) {
        BAllocInit(&pool, "sizes", c.recordSize, c.hint, BALLOC_FLAG_NO_DATA_INDEX, nullptr,
                   nullptr, nullptr);
        EXPECT_EQ(pool.blockSize, c.blockSize) << c.recordSize << "/" << c.hint;
        EXPECT_EQ(pool.blockList.items, nullptr);
        BAllocFree(&pool);
    }
}

// 128-byte blocks of 16-byte records: a record is carved only while it ends
// before the block's end, so each block yields 7 and wastes 16 bytes.
TEST_F(BAllocTest, CarvesBlocksLosingTheLastExactFit)
{
    BAllocInit(&pool, "small", 16, 4096, BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    int64_t before = MemTotal();
    std::set<char *> records;
    for (int i = 0; i < 7; i++) {
        char *r = (char *)BAllocDataAlloc(&pool, nullptr);
        EXPECT_TRUE(FilledWith(r, 16, 0xDF));
        records.insert(r);
    }
    EXPECT_EQ(pool.blockList.count, 1);
    EXPECT_EQ(pool.waste, 16);
    EXPECT_EQ(pool.used, 7);
    char *block = (char *)pool.blockList.items[0];
    EXPECT_EQ(*records.begin(), block);
    EXPECT_EQ(*records.rbegin(), block + 96);
    EXPECT_EQ(records.size(), 7u);

    BAllocDataAlloc(&pool, nullptr);
    EXPECT_EQ(pool.blockList.count, 2);
    EXPECT_EQ(pool.waste, 32);
    EXPECT_EQ(pool.freeList.count, 6);

    BAllocFree(&pool);
    EXPECT_EQ(MemTotal(), before);
    EXPECT_EQ(pool.blockSize, 0);
}

// The first free record is taken and the last one moves into its place, and
// freed records go to the end of the free list.
TEST_F(BAllocTest, FreeListTakesFirstAndMovesLastIntoGap)
{
    BAllocInit(&pool, "small", 16, 4096, BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    char *first = (char *)BAllocDataAlloc(&pool, nullptr);
    char *block = (char *)pool.blockList.items[0];
    EXPECT_EQ(first, block);
    EXPECT_EQ(BAllocDataAlloc(&pool, nullptr), block + 96);
    EXPECT_EQ(BAllocDataAlloc(&pool, nullptr), block + 80);

    memset(first, 0x11, 16);
    BAllocDataFree(&pool, first, -1);
    EXPECT_EQ(pool.used, 2);
    EXPECT_EQ(pool.freeList.items[pool.freeList.count - 1], first);
    EXPECT_TRUE(FreeFilledWith(first, 16, 0x11));  // freed records are not filled
}

TEST_F(BAllocTest, RecordLargerThanBlockYieldsNull)
{
    BAllocInit(&pool, "huge", 1000, 100, BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    EXPECT_EQ(pool.blockSize, 128);
    EXPECT_EQ(BAllocDataAlloc(&pool, nullptr), nullptr);
    EXPECT_EQ(pool.waste, 128);
    EXPECT_EQ(pool.used, 0);
}

TEST_F(BAllocTest, KeyedPoolIsSortedLookupTable)
{
    InitKeyed(0);
    Rec *r30 = Alloc(30);
    Rec *r10 = Alloc(10);
    Rec *r20 = Alloc(20);
    EXPECT_EQ(r30->key, 30);
    EXPECT_EQ(pool.used, 3);
    ASSERT_EQ(pool.dataIndex.count, 3);
    EXPECT_EQ(pool.dataIndex.items[0], r10);
    EXPECT_EQ(pool.dataIndex.items[2], r30);
    EXPECT_STREQ(pool.dataIndex.name, "keyed.DataIndex");

    int key = 20;
    int pos = -2;
    EXPECT_EQ(BAllocDataFind(&pool, &key, &pos), r20);
    EXPECT_EQ(pos, 1);
    key = 15;
    EXPECT_EQ(BAllocDataFind(&pool, &key, &pos), nullptr);
    EXPECT_EQ(pos, -1);

    BAllocDataFree(&pool, r10, -1);
    BAllocDataFree(&pool, r30, 1);
    EXPECT_EQ(pool.used, 1);
    ASSERT_EQ(pool.dataIndex.count, 1);
    EXPECT_EQ(pool.dataIndex.items[0], r20);
    EXPECT_TRUE(OnFreeList(&pool, r10));
    EXPECT_TRUE(OnFreeList(&pool, r30));
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(BAllocTest, EqualKeyWithFlag4ReturnsPresentRecord)
{
    InitKeyed(INDEX_FLAG_RETURN_EQUAL);
    Rec *first = Alloc(5);
    int freeBefore = pool.freeList.count;
    EXPECT_EQ(Alloc(5), first);
    EXPECT_EQ(pool.used, 1);
    EXPECT_EQ(pool.freeList.count, freeBefore);
    // The record taken for the attempt went back, refilled.
    void *back = pool.freeList.items[pool.freeList.count - 1];
    EXPECT_NE(back, first);
    EXPECT_TRUE(FreeFilledWith(back, sizeof(Rec), 0xDF));
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(BAllocTest, RefusedDuplicateIsReturnedUnindexed)
{
    InitKeyed(0);
    Rec *first = Alloc(5);
    Rec *second = Alloc(5);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->key, 5);
    EXPECT_EQ(pool.used, 1);
    EXPECT_EQ(pool.dataIndex.count, 1);
    EXPECT_FALSE(OnFreeList(&pool, second));
    EXPECT_EQ(ErrorLog(), "err: Duplicate index on IndexInsert: keyed.DataIndex\n");
}

TEST_F(BAllocTest, FreeOfUnknownRecordLogsAndStillFrees)
{
    InitKeyed(0);
    Alloc(1);
    Rec *unindexed = Alloc(1);  // refused duplicate, never indexed
    Rec *r2 = Alloc(2);
    std::string expected = "err: Duplicate index on IndexInsert: keyed.DataIndex\n";

    BAllocDataFree(&pool, unindexed, -1);
    expected += "err: IndexDelete (keyed.DataIndex): element not found\n";
    EXPECT_EQ(ErrorLog(), expected);
    EXPECT_TRUE(OnFreeList(&pool, unindexed));
    EXPECT_EQ(pool.dataIndex.count, 2);

    BAllocDataFree(&pool, r2, 2);
    expected += "err: IndexDeleteElement (keyed.DataIndex): element not found\n";
    EXPECT_EQ(ErrorLog(), expected);
    EXPECT_TRUE(OnFreeList(&pool, r2));
    EXPECT_EQ(pool.dataIndex.count, 2);
}

// Without an insert comparison the data index is a list in allocation order;
// freeing at a position moves the last entry into the gap unless flag 2.
TEST_F(BAllocTest, UnsortedDataIndexRemoval)
{
    struct Case {
        int flags;
        int expected[3];
    } cases[] = {
        {0, {0, 3, 2}},
        {INDEX_FLAG_KEEP_ORDER, {0, 2, 3}},
    };
    for (const Case &c : cases) {
        BAllocInit(&pool, "list", 16, 4096, c.flags, nullptr, nullptr, nullptr);
        void *recs[4];
        for (void *&r : recs)
            r = BAllocDataAlloc(&pool, nullptr);
        EXPECT_EQ(pool.dataIndex.items[1], recs[1]);
        BAllocDataFree(&pool, recs[1], 1);
        ASSERT_EQ(pool.dataIndex.count, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(pool.dataIndex.items[i], recs[c.expected[i]]) << c.flags << " " << i;
        EXPECT_EQ(pool.used, 3);
        BAllocFree(&pool);
    }
}

TEST_F(BAllocTest, FreeAllReleasesEveryRecordLastFirst)
{
    InitKeyed(0);
    Rec *r1 = Alloc(1);
    Rec *r2 = Alloc(2);
    Rec *r3 = Alloc(3);
    int freeBefore = pool.freeList.count;
    BAllocDataFreeAll(&pool);
    EXPECT_EQ(pool.used, 0);
    EXPECT_EQ(pool.dataIndex.count, 0);
    ASSERT_EQ(pool.freeList.count, freeBefore + 3);
    EXPECT_EQ(pool.freeList.items[freeBefore], r3);
    EXPECT_EQ(pool.freeList.items[freeBefore + 1], r2);
    EXPECT_EQ(pool.freeList.items[freeBefore + 2], r1);
}

TEST_F(BAllocTest, FreeAllWithoutDataIndexRecoversEveryRecord)
{
    BAllocInit(&pool, "small", 16, 4096, BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    for (int i = 0; i < 10; i++)
        BAllocDataAlloc(&pool, nullptr);
    int key = 0;
    EXPECT_EQ(BAllocDataFind(&pool, &key, nullptr), nullptr);
    BAllocDataFreeAll(&pool);
    EXPECT_EQ(pool.used, 0);
    EXPECT_EQ(pool.freeList.count, 14);
    std::set<void *> distinct(pool.freeList.items, pool.freeList.items + 14);
    EXPECT_EQ(distinct.size(), 14u);
}

// In sanitizer builds every byte the pool holds unused is poisoned: carved
// records on the free list, the waste at a block's end, records freed one by
// one or all at once; a record handed out is usable in full.
TEST_F(BAllocTest, UnusedRecordsArePoisoned)
{
    if (!poisonEnabled)
        GTEST_SKIP() << "poisoning needs AddressSanitizer";
    BAllocInit(&pool, "small", 16, 4096, BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    char *r = (char *)BAllocDataAlloc(&pool, nullptr);
    char *block = (char *)pool.blockList.items[0];
    EXPECT_FALSE(PoisonedAt(r) || PoisonedAt(r + 15));
    EXPECT_TRUE(PoisonedAt(block + 16));    // carved, still free
    EXPECT_TRUE(PoisonedAt(block + 127));   // waste
    BAllocDataFree(&pool, r, -1);
    EXPECT_TRUE(PoisonedAt(r) && PoisonedAt(r + 15));

    std::set<char *> live;
    for (int i = 0; i < 7; i++)
        live.insert((char *)BAllocDataAlloc(&pool, nullptr));
    for (char *p : live)
        EXPECT_FALSE(PoisonedAt(p) || PoisonedAt(p + 15));
    BAllocDataFreeAll(&pool);
    for (char *p : live)
        EXPECT_TRUE(PoisonedAt(p) && PoisonedAt(p + 15));
}

}  // namespace
