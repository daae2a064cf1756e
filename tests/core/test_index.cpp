// Index and DArray: sorted insert and search, the position rules for equal
// keys, deletion by identity, the sort's exact order, growth and misuse.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/darray.h"
#include "core/index.h"
#include "core/mem.h"
#include "log_fixture.h"

namespace {

// An entry with a sort key and a tag telling equal keys apart.
struct Item {
    // Only the key takes part in CompareItems, so two Items with equal keys compare equal while
    // still being different pointers; the tests rely on this to tell comparison from identity.
    int key;
    // Zero means untagged, and Dump then prints the bare key, as in "3".
    char tag;
};

// A three-way comparison of keys in the qsort style. It uses explicit comparisons rather than ka -
// kb, which could overflow for keys of opposite sign near the int limits.
int CompareItems(const void *a, const void *b)
{
    int ka = ((const Item *)a)->key;
    int kb = ((const Item *)b)->key;
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Entries as "key+tag" words, e.g. "2a 2b 3".
std::string Dump(void *const *entries, int count)
{
    std::string out;
    for (int i = 0; i < count; i++) {
        // Every entry must point at an Item, because the void pointers are read back as Items.
        const Item *item = (const Item *)entries[i];
        if (i)
            out += ' ';
        out += std::to_string(item->key);
        if (item->tag)
            out += item->tag;
    }
    return out;
}

std::string Dump(const Index &index)
{
    // Reads items and count directly, so it shows the stored order exactly as the index holds it.
    return Dump(index.items, index.count);
}

// Parses "3 1 2b" into items (stable storage for the pointers).
std::vector<Item> Items(const std::string &words)
{
    std::vector<Item> items;
    size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ' ') {
            i++;
            continue;
        }
        // A word is decimal digits followed by an optional single tag character: "12b" gives key
        // 12 and tag 'b', and a word with no digits gets key 0.
        Item item{0, 0};
        // Digits accumulate decimally: "12" gives 1 and then 1*10 + 2 = 12.
        while (i < words.size() && isdigit((unsigned char)words[i]))
            item.key = item.key * 10 + (words[i++] - '0');
        if (i < words.size() && words[i] != ' ')
            item.tag = words[i++];
        items.push_back(item);
    }
    // The index keeps pointers into this vector, so the vector must outlive the index and must not
    // grow after entries are added, since reallocation would leave those pointers dangling.
    return items;
}

class IndexTest : public LogDirTest {
protected:
    void TearDown() override
    {
        // Tests that already called IndexFree leave the state FREED and are skipped here. A second
        // IndexFree is fatal, as FreeMisuseIsFatal shows.
        if (index.state == INDEX_STATE_CREATED)
            IndexFree(&index);
        LogDirTest::TearDown();
    }

    // capacityBytes counts bytes, not entries. The default of 64 gives 64 / sizeof(void *) pointer
    // slots, which is 8 with 8-byte pointers.
    void Init(int flags, int capacityBytes = 64)
    {
        IndexInit(&index, capacityBytes, "testIndex", flags);
    }

    // Takes the vector by reference so the index stores the addresses of its elements, not of
    // copies.
    void InsertAll(std::vector<Item> &items)
    {
        for (Item &item : items)
            IndexInsert(&index, &item, CompareItems);
    }

    void AppendAll(std::vector<Item> &items)
    {
        for (Item &item : items)
            IndexAppend(&index, &item);
    }

    // Zeroed, which IndexFree treats as never allocated, as FreeMisuseIsFatal shows.
    Index index{};
};

TEST_F(IndexTest, InsertKeepsKeysSorted)
{
    struct Case {
        const char *inserted;
        const char *expected;
    } cases[] = {
        {"3 1 2", "1 2 3"},
        {"1 2 3 4 5", "1 2 3 4 5"},
        {"9 8 7 6 5 4 3 2 1 0", "0 1 2 3 4 5 6 7 8 9"},
        {"5 1 9 3 7 2 8 4 6 0", "0 1 2 3 4 5 6 7 8 9"},
    };
    for (const Case &c : cases) {
        Init(0);
        std::vector<Item> items = Items(c.inserted);
        InsertAll(items);
        EXPECT_EQ(Dump(index), c.expected) << c.inserted;
        // Each case frees before the next Init. This relies on an index being re-created after a
        // free, as FreeReleasesStorageAndMayBeCreatedAgain checks.
        IndexFree(&index);
    }
}

TEST_F(IndexTest, DuplicateWithoutFlagsIsRefusedAndLogged)
{
    Init(0);
    std::vector<Item> items = Items("1 2a 3 2b");
    for (int i = 0; i < 3; i++)
        IndexInsert(&index, &items[i], CompareItems);
    // With no flags, an equal key is refused: null comes back, the index is unchanged and the
    // error names the index.
    EXPECT_EQ(IndexInsert(&index, &items[3], CompareItems), nullptr);
    EXPECT_EQ(Dump(index), "1 2a 3");
    EXPECT_EQ(ErrorLog(), "err: Duplicate index on IndexInsert: testIndex\n");
}

TEST_F(IndexTest, DuplicateWithReturnEqualYieldsStoredEntry)
{
    Init(INDEX_FLAG_RETURN_EQUAL);
    std::vector<Item> items = Items("1 2a 3 2b");
    for (int i = 0; i < 3; i++)
        IndexInsert(&index, &items[i], CompareItems);
    // With RETURN_EQUAL, the entry already stored (2a) comes back instead of the new one, and
    // nothing is logged.
    EXPECT_EQ(IndexInsert(&index, &items[3], CompareItems), &items[1]);
    EXPECT_EQ(Dump(index), "1 2a 3");
    EXPECT_EQ(ErrorLog(), "");
}

// With equal keys allowed the new entry goes in front of the equal entry the
// binary search lands on, which is not necessarily the first of the run.
TEST_F(IndexTest, AllowEqualInsertsInFrontOfEntryFound)
{
    struct Case {
        // Appending skips the search, so each case lists these entries in key order already.
        const char *present;  // appended as they stand
        const char *inserted;
        const char *expected;
    } cases[] = {
        {"2a", "2b", "2b 2a"},
        {"1 2a 3", "2b", "1 2b 2a 3"},
        // equal to the last entry is not greater: it is searched, not appended
        {"1 2a", "2b", "1 2b 2a"},
        // the search stops at the middle entry 2c
        {"2a 2b 2c 2d 5", "2e", "2a 2b 2e 2c 2d 5"},
        {"1 2a 2b 2c 2d 2e 2f", "2g", "1 2a 2b 2g 2c 2d 2e 2f"},
        {"0 1 2a 2b 2c 2d 3", "2e", "0 1 2a 2e 2b 2c 2d 3"},
    };
    // For example, in "1 2a 2b 2c 2d 2e 2f" the new 2g lands at position 3, in front of 2c, not at
    // position 1 in front of 2a.
    for (const Case &c : cases) {
        Init(INDEX_FLAG_ALLOW_EQUAL);
        std::vector<Item> items = Items(c.present);
        AppendAll(items);
        // A local copy, so its address stays valid for the whole iteration.
        Item item = Items(c.inserted)[0];
        // With ALLOW_EQUAL, Insert returns the new entry itself and never refuses it.
        EXPECT_EQ(IndexInsert(&index, &item, CompareItems), &item);
        EXPECT_EQ(Dump(index), c.expected) << c.present << " + " << c.inserted;
        IndexFree(&index);
    }

    // Inserted one after another, equal keys come out newest first.
    Init(INDEX_FLAG_ALLOW_EQUAL);
    std::vector<Item> items = Items("2a 2b 2c");
    InsertAll(items);
    // Each new 2x went in front of the earlier equal one, which reverses the insertion order.
    EXPECT_EQ(Dump(index), "2c 2b 2a");
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(IndexTest, FindBySearchAndByIdentity)
{
    Init(0);
    std::vector<Item> items = Items("10 20 30 40 50 60 70");
    AppendAll(items);
    for (int i = 0; i < (int)items.size(); i++) {
        Item key{items[i].key, 0};
        // -2 is neither a position nor the -1 miss marker, so a passing check proves that
        // IndexFind wrote pos.
        int pos = -2;
        EXPECT_EQ(IndexFind(&index, &key, CompareItems, &pos), &items[i]);
        EXPECT_EQ(pos, i);
        pos = -2;
        // With a null comparison the match is by pointer identity, and pos still reports where the
        // entry sits.
        EXPECT_EQ(IndexFind(&index, &items[i], nullptr, &pos), &items[i]);
        EXPECT_EQ(pos, i);
    }
    // Below the first key, between two keys and above the last key, so the search misses at both
    // ends and in a gap.
    for (int missing : {5, 35, 75}) {
        Item key{missing, 0};
        int pos = 0;
        EXPECT_EQ(IndexFind(&index, &key, CompareItems, &pos), nullptr) << missing;
        EXPECT_EQ(pos, -1);
    }
    Item stranger{10, 0};
    // The key equals items[0]'s key but the address differs, so the identity search rejects it. A
    // null pos is accepted.
    EXPECT_EQ(IndexFind(&index, &stranger, nullptr, nullptr), nullptr);
}

TEST_F(IndexTest, FindOnEmptyOrNullIndexYieldsNull)
{
    Init(0);
    Item key{1, 0};
    int pos = 0;
    EXPECT_EQ(IndexFind(&index, &key, CompareItems, &pos), nullptr);
    EXPECT_EQ(pos, -1);
    pos = 0;
    // A null index behaves like an empty one: null result and pos -1.
    EXPECT_EQ(IndexFind(nullptr, &key, CompareItems, &pos), nullptr);
    EXPECT_EQ(pos, -1);
}

// Deleting with a comparison removes the identical pointer wherever it sits
// in a run of equal keys, and keeps the order.
TEST_F(IndexTest, DeleteFindsIdenticalEntryAmongEqualKeys)
{
    // The victim takes each position from 0 to 6: both ends and every place inside the run of
    // equal 2s.
    for (int victim = 0; victim < 7; victim++) {
        Init(INDEX_FLAG_ALLOW_EQUAL);
        std::vector<Item> items = Items("1 2a 2b 2c 2d 2e 3");
        AppendAll(items);
        // rest keeps the original order minus the victim, so the comparison also checks that the
        // order is kept.
        std::vector<void *> rest;
        for (Item &item : items)
            if (&item != &items[victim])
                rest.push_back(&item);
        IndexDelete(&index, &items[victim], CompareItems);
        EXPECT_EQ(Dump(index), Dump(rest.data(), (int)rest.size())) << "victim " << victim;
        IndexFree(&index);
    }
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(IndexTest, DeleteAtFrontBehindEqualEntries)
{
    Init(INDEX_FLAG_ALLOW_EQUAL);
    std::vector<Item> items = Items("2a 2b 2c 2d 2e");
    AppendAll(items);
    IndexDelete(&index, &items[0], CompareItems);
    EXPECT_EQ(Dump(index), "2b 2c 2d 2e");
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(IndexTest, DeleteMissingEntryLogsAndChangesNothing)
{
    Init(0);
    std::vector<Item> items = Items("1 2 3");
    AppendAll(items);
    // The equal key reaches the run in the comparison delete and the identity delete both, but
    // neither removes the stored 2; each logs once.
    Item twin{2, 'x'};  // equal key, different pointer
    IndexDelete(&index, &twin, CompareItems);
    IndexDelete(&index, &twin, nullptr);
    EXPECT_EQ(Dump(index), "1 2 3");
    EXPECT_EQ(ErrorLog(), "err: IndexDelete (testIndex): element not found\n"
                          "err: IndexDelete (testIndex): element not found\n");

    Index empty{};
    IndexInit(&empty, 64, "empty", 0);
    // Deleting from an empty index leaves the count at 0.
    IndexDelete(&empty, &twin, CompareItems);
    EXPECT_EQ(empty.count, 0);
    IndexFree(&empty);
}

// Without a comparison the last entry fills the gap unless order is kept.
TEST_F(IndexTest, DeleteFromUnsortedList)
{
    struct Case {
        int flags;
        int victim;
        const char *expected;
    } cases[] = {
        {0, 1, "1a 4d 3c"},
        {INDEX_FLAG_KEEP_ORDER, 1, "1a 3c 4d"},
        {0, 0, "4d 2b 3c"},
        {0, 3, "1a 2b 3c"},
        {INDEX_FLAG_KEEP_ORDER, 3, "1a 2b 3c"},
    };
    for (const Case &c : cases) {
        Init(c.flags);
        std::vector<Item> items = Items("1a 2b 3c 4d");
        AppendAll(items);
        // Without KEEP_ORDER the last entry moves into the gap: deleting 2b from "1a 2b 3c 4d"
        // gives "1a 4d 3c". Deleting the last entry just drops it.
        IndexDelete(&index, &items[c.victim], nullptr);
        EXPECT_EQ(Dump(index), c.expected) << c.flags << " " << c.victim;
        IndexFree(&index);
    }
}

TEST_F(IndexTest, DeleteElementByPosition)
{
    struct Case {
        bool sorted;
        int flags;
        int pos;
        const char *expected;
    } cases[] = {
        {false, 0, 0, "4d 2b 3c"},
        {false, INDEX_FLAG_KEEP_ORDER, 0, "2b 3c 4d"},
        {true, 0, 1, "1a 3c 4d"},
        {true, 0, 3, "1a 2b 3c"},
    };
    for (const Case &c : cases) {
        Init(c.flags);
        std::vector<Item> items = Items("1a 2b 3c 4d");
        AppendAll(items);
        // sorted true shifts the tail down. sorted false moves the last entry into the gap, unless
        // KEEP_ORDER is set.
        IndexDeleteElement(&index, c.pos, c.sorted);
        EXPECT_EQ(Dump(index), c.expected);
        IndexFree(&index);
    }
    EXPECT_EQ(ErrorLog(), "");

    Init(0);
    std::vector<Item> items = Items("1 2");
    AppendAll(items);
    // Position 2 equals the count, so it is out of range: the call logs and the index stays as it
    // was.
    IndexDeleteElement(&index, 2, true);
    EXPECT_EQ(Dump(index), "1 2");
    EXPECT_EQ(ErrorLog(), "err: IndexDeleteElement (testIndex): element not found\n");
}

// The order of equal keys after a sort is part of the behaviour: short ranges
// are exchange-sorted, longer ones partitioned around their first entry.
TEST_F(IndexTest, SortOrdersEqualKeysExactly)
{
    struct Case {
        const char *entries;
        const char *expected;
    } cases[] = {
        {"", ""},
        {"1", "1"},
        {"2a 1 2b 0", "0 1 2b 2a"},
        {"3a 1 3b 0 3c 2", "0 1 2 3c 3b 3a"},
        {"3a 1a 2 1b 1c 3b", "1a 1b 1c 2 3b 3a"},
        {"0 3 2a 2b 1a 1b 1c", "0 1c 1a 1b 2a 2b 3"},
        {"5 4 3 2 1 0", "0 1 2 3 4 5"},
    };
    for (const Case &c : cases) {
        Init(INDEX_FLAG_ALLOW_EQUAL);
        std::vector<Item> items = Items(c.entries);
        AppendAll(items);
        IndexSort(&index, CompareItems);
        // A stable sort would give "0 1 2a 2b" for "2a 1 2b 0". The expected "0 1 2b 2a" pins the
        // exact algorithm, so any change to it fails here.
        EXPECT_EQ(Dump(index), c.expected) << c.entries;
        IndexFree(&index);
    }
}

TEST_F(IndexTest, SortYieldsAscendingPermutation)
{
    // A fixed seed makes any failure reproducible.
    std::mt19937 rng(7);
    // n runs from 0 to 20 one by one, then 57, 94, 131 and 168. Range 3 yields long runs of
    // duplicates, and range 1000 yields mostly distinct keys.
    for (int n = 0; n <= 200; n += (n < 20 ? 1 : 37)) {
        for (int range : {3, 1000}) {
            std::vector<Item> items(n);
            for (int i = 0; i < n; i++)
                items[i] = Item{(int)(rng() % range), 0};
            Init(0);
            AppendAll(items);
            IndexSort(&index, CompareItems);
            ASSERT_EQ(index.count, n);
            std::vector<void *> seen(index.items, index.items + n);
            for (int i = 1; i < n; i++)
                ASSERT_LE(((Item *)seen[i - 1])->key, ((Item *)seen[i])->key) << n;
            // A vector's elements lie at ascending addresses, so after sorting the pointers,
            // matching &items[i] one to one proves that every entry appears exactly once.
            std::sort(seen.begin(), seen.end());
            for (int i = 0; i < n; i++)
                ASSERT_EQ(seen[i], &items[i]);
            IndexFree(&index);
        }
    }
}

// The pointer array is taken on the first entry and doubles when an append
// fills its last slot.
TEST_F(IndexTest, GrowsLazilyByDoubling)
{
    // 8 slots with 8-byte pointers.
    const int slots = 64 / (int)sizeof(void *);
    Init(0, 64);
    EXPECT_EQ(index.items, nullptr);
    std::vector<Item> items(slots);
    for (int i = 0; i < slots - 1; i++)
        IndexAppend(&index, &items[i]);
    // With 8 slots, 7 appends still fit in 64 bytes, and the 8th append, which fills the last
    // slot, doubles the capacity to 128.
    EXPECT_EQ(index.capacity, 64);
    IndexAppend(&index, &items[slots - 1]);
    EXPECT_EQ(index.capacity, 128);
    for (int i = 0; i < slots; i++)
        EXPECT_EQ(index.items[i], &items[i]);

    IndexReserve(&index, 40);
    EXPECT_EQ(index.count, slots);
    // Reserve counts entries, not bytes, and leaves the count alone.
    EXPECT_GT(index.capacity / (int)sizeof(void *), 40);

    IndexClear(&index);
    // A null index is accepted.
    IndexClear(nullptr);
    EXPECT_EQ(index.count, 0);
}

TEST_F(IndexTest, FreeReleasesStorageAndMayBeCreatedAgain)
{
    int64_t before = MemTotal();
    Init(0);
    std::vector<Item> items = Items("1 2 3");
    AppendAll(items);
    IndexFree(&index);
    EXPECT_EQ(index.state, INDEX_STATE_FREED);
    EXPECT_EQ(index.count, 0);
    // MemTotal returns to its earlier value, so every byte the index took was given back.
    EXPECT_EQ(MemTotal(), before);
    Init(0);
    InsertAll(items);
    EXPECT_EQ(Dump(index), "1 2 3");
}

using IndexDeathTest = IndexTest;

TEST_F(IndexDeathTest, FreeMisuseIsFatal)
{
    Index freed{};
    IndexInit(&freed, 64, "freed", 0);
    IndexFree(&freed);
    // An exit status keeps only its low 8 bits, so code 314 is seen as 314 & 0xff = 58.
    EXPECT_EXIT(IndexFree(&freed), ::testing::ExitedWithCode(314 & 0xff),
                "IndexFree: Freeing an index that has already been freed");

    Index never{};
    EXPECT_EXIT(IndexFree(&never), ::testing::ExitedWithCode(314 & 0xff),
                "IndexFree: Freeing an index that has never been allocated");
}

// DArray

class DArrayTest : public LogDirTest {
protected:
    void TearDown() override
    {
        // Also runs after tests that already freed the array; the loops below free and then reach
        // this again.
        DArrayFree(&array);
        LogDirTest::TearDown();
    }
    DArray array{};
};

TEST_F(DArrayTest, InitialCapacityIsEightElementsRoundedUp)
{
    struct Case {
        int elemSize;
        int capacity;
    } cases[] = {{1, 8}, {4, 32}, {12, 128}, {232, 2048}, {256, 2048}};
    for (const Case &c : cases) {
        DArrayInit(&array, c.elemSize, "sizes");
        // Eight elements in bytes, rounded up to a power of two: 12 * 8 = 96 becomes 128, 232 * 8
        // = 1856 becomes 2048, and 256 * 8 = 2048 stays.
        EXPECT_EQ(array.capacity, c.capacity) << c.elemSize;
        EXPECT_EQ(array.items, nullptr);
        DArrayFree(&array);
    }
}

// Growth happens when the requested count reaches capacity / element size.
TEST_F(DArrayTest, AddGrowsWhenCountReachesCapacity)
{
    struct Rec {
        char bytes[232];
    };
    // 2048 / 232 = 8 records fit, so the add that makes the count 8 doubles the storage.
    DArrayInit(&array, sizeof(Rec), "recs");
    int64_t before = MemTotal();
    EXPECT_EQ(DArrayAdd(&array), 0);
    EXPECT_EQ(array.capacity, 2048);
    // Storage is taken on the first add, not at init.
    EXPECT_EQ(MemTotal() - before, 2048);
    for (int i = 1; i < 7; i++) {
        EXPECT_EQ(DArrayAdd(&array), i);
        ((Rec *)DArrayGet(&array, i))->bytes[0] = (char)i;
    }
    EXPECT_EQ(array.capacity, 2048);
    EXPECT_EQ(DArrayAdd(&array), 7);
    EXPECT_EQ(array.capacity, 4096);
    // The records written before the doubling survive the move.
    for (int i = 1; i < 7; i++)
        EXPECT_EQ(((Rec *)DArrayGet(&array, i))->bytes[0], (char)i);
    EXPECT_EQ(array.count, 8);
}

TEST_F(DArrayTest, GrowNeverLowersCountAndShrinkKeepsStorage)
{
    DArrayInit(&array, 4, "ints");
    DArrayGrow(&array, 20);
    EXPECT_EQ(array.count, 20);
    // 20 ints need 80 bytes, so 32 doubles twice to 128.
    EXPECT_EQ(array.capacity, 128);
    // A smaller count is ignored, not applied as a shrink.
    DArrayGrow(&array, 5);
    EXPECT_EQ(array.count, 20);
    DArrayShrink(&array, 20);
    EXPECT_EQ(array.count, 20);
    DArrayShrink(&array, 3);
    EXPECT_EQ(array.count, 3);
    // Shrinking changes only the count; the 128 bytes stay allocated.
    EXPECT_EQ(array.capacity, 128);
    DArrayClear(&array);
    EXPECT_EQ(array.count, 0);
    // Clear keeps the storage.
    EXPECT_NE(array.items, nullptr);

    int64_t before = MemTotal();
    DArrayFree(&array);
    // Free gives back the whole 128-byte capacity.
    EXPECT_EQ(MemTotal(), before - 128);
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.count, 0);
}

using DArrayDeathTest = DArrayTest;

TEST_F(DArrayDeathTest, ShrinkOutsideCountIsFatal)
{
    DArrayInit(&array, 4, "ints");
    DArrayGrow(&array, 3);
    // Both bounds are fatal, and the messages name the array and its count.
    EXPECT_EXIT(DArrayShrink(&array, -1), ::testing::ExitedWithCode(314 & 0xff),
                "DArrayShrink: cant shrink ints smaller than zero!");
    EXPECT_EXIT(DArrayShrink(&array, 4), ::testing::ExitedWithCode(314 & 0xff),
                "DArrayShrink: cant shrink ints so that it's bigger than 3!");
}

}  // namespace
