// Deck and BDeck: list order, removal during iteration, the FIFO free list,
// the checks made on free, the poison on free elements, and how each kind
// gets fresh slots (Deck moves and relinks its array on growth, BDeck adds
// blocks and never moves).
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/bdeck.h"
#include "core/deck.h"
#include "core/mem.h"
#include "core/poison.h"
#include "log_fixture.h"

namespace {

// Adapter that gives the typed tests one interface over both deck kinds. The file value is the
// prefix their error messages carry, as checked at the end of FreeReportsBrokenGuardsAndListEnds.
struct DeckKind {
    using Type = Deck;
    static constexpr const char *file = "deck";
    // For Deck the last argument is the byte capacity taken on the first append;
    // GrowsWhenAppendFillsLastSlot shows 2048 giving a 2048-byte array.
    static void Init(Deck *d, int elemSize) { DeckInit(d, "testDeck", elemSize, 256); }
    static void *Append(Deck *d) { return DeckAppend(d); }
    static void *Prepend(Deck *d) { return DeckPrepend(d); }
    static void *Remove(Deck *d, void *e) { return DeckRemove(d, e); }
    static void *First(Deck *d) { return DeckFirst(d); }
    static void *Last(Deck *d) { return DeckLast(d); }
    static void *Next(void *e) { return DeckNext(e); }
    static void *Prev(void *e) { return DeckPrev(e); }
    static void Free(Deck *d) { DeckFree(d); }
};

struct BDeckKind {
    using Type = BDeck;
    static constexpr const char *file = "bdeck";
    // For BDeck the 256 is the block size: ElementsNeverMoveAndBlocksAreAddedWhenFull fits two
    // 100-byte records in it.
    static void Init(BDeck *d, int elemSize) { BDeckInit(d, elemSize, 256); }
    static void *Append(BDeck *d) { return BDeckAppend(d); }
    static void *Prepend(BDeck *d) { return BDeckPrepend(d); }
    static void *Remove(BDeck *d, void *e) { return BDeckRemove(d, e); }
    static void *First(BDeck *d) { return BDeckFirst(d); }
    static void *Last(BDeck *d) { return BDeckLast(d); }
    static void *Next(void *e) { return BDeckNext(e); }
    static void *Prev(void *e) { return BDeckPrev(e); }
    static void Free(BDeck *d) { BDeckFree(d); }
};

// Each test starts with a deck of ints. freed stops TearDown from freeing a deck the test has
// already freed itself.
template <typename K> class DeckListTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        K::Init(&deck, sizeof(int));
    }

    void TearDown() override
    {
        if (!freed)
            K::Free(&deck);
        LogDirTest::TearDown();
    }

    int *Append(int v)
    {
        int *e = (int *)K::Append(&deck);
        *e = v;
        return e;
    }

    int *Prepend(int v)
    {
        int *e = (int *)K::Prepend(&deck);
        *e = v;
        return e;
    }

    // Values front to back, checked against the walk back to front.
    std::string Walk()
    {
        std::string forward, backward;
        for (int *e = (int *)K::First(&deck); e; e = (int *)K::Next(e))
            forward += std::to_string(*e) + " ";
        // Inserting at the front makes the backward walk read front to back. Any broken prev or
        // next link then shows up as a mismatch.
        for (int *e = (int *)K::Last(&deck); e; e = (int *)K::Prev(e))
            backward.insert(0, std::to_string(*e) + " ");
        EXPECT_EQ(forward, backward);
        return forward;
    }

    // Zero-initialised, so guard and list fields start empty before Init.
    typename K::Type deck{};
    bool freed = false;
};

using DeckKinds = ::testing::Types<DeckKind, BDeckKind>;
TYPED_TEST_SUITE(DeckListTest, DeckKinds);

TYPED_TEST(DeckListTest, AppendAndPrependKeepListOrder)
{
    EXPECT_EQ(TypeParam::First(&this->deck), nullptr);
    EXPECT_EQ(TypeParam::Last(&this->deck), nullptr);
    this->Append(1);
    this->Append(2);
    this->Prepend(0);
    this->Append(3);
    this->Prepend(-1);
    // Trace: 1 2, then 0 1 2, then 0 1 2 3, then -1 0 1 2 3.
    EXPECT_EQ(this->Walk(), "-1 0 1 2 3 ");
    EXPECT_EQ(this->deck.inUse, 5);
}

TYPED_TEST(DeckListTest, RemoveReturnsSuccessorSoIterationCanRemove)
{
    for (int i = 0; i < 8; i++)
        this->Append(i);
    int *e = (int *)TypeParam::First(&this->deck);
    while (e)
        e = (*e % 2 == 0) ? (int *)TypeParam::Remove(&this->deck, e) : (int *)TypeParam::Next(e);
    EXPECT_EQ(this->Walk(), "1 3 5 7 ");
    // Removing the last element returns null because there is no successor. Removing null also
    // returns null and changes nothing.
    EXPECT_EQ(TypeParam::Remove(&this->deck, TypeParam::Last(&this->deck)), nullptr);
    EXPECT_EQ(TypeParam::Remove(&this->deck, nullptr), nullptr);
    EXPECT_EQ(this->Walk(), "1 3 5 ");
    EXPECT_EQ(this->deck.inUse, 3);
    // 5 free slots: the four even values plus 7.
    EXPECT_EQ(this->deck.freeCount, 5);
}

TYPED_TEST(DeckListTest, RemovingOnlyNodeEmptiesListAndSlotIsReused)
{
    int *only = this->Append(7);
    // Removing the only node clears both first and last. The next append takes that same slot
    // back.
    EXPECT_EQ(TypeParam::Remove(&this->deck, only), nullptr);
    EXPECT_EQ(this->deck.first, nullptr);
    EXPECT_EQ(this->deck.last, nullptr);
    EXPECT_EQ(TypeParam::First(&this->deck), nullptr);
    EXPECT_EQ(this->Append(8), only);
    EXPECT_EQ(this->deck.freeCount, 0);
    EXPECT_EQ(this->Walk(), "8 ");
}

TYPED_TEST(DeckListTest, FreeListIsFirstInFirstOut)
{
    int *a = this->Append(1);
    int *b = this->Append(2);
    int *c = this->Append(3);
    TypeParam::Remove(&this->deck, b);
    TypeParam::Remove(&this->deck, a);
    TypeParam::Remove(&this->deck, c);
    EXPECT_EQ(this->deck.freeCount, 3);
    // Slots come back in the order they were freed (b, a, c), whether taken by Prepend or Append.
    EXPECT_EQ(this->Prepend(4), b);
    EXPECT_EQ(this->Append(5), a);
    EXPECT_EQ(this->Append(6), c);
    EXPECT_EQ(this->Walk(), "4 5 6 ");
    EXPECT_EQ(this->deck.freeCount, 0);
    EXPECT_EQ(this->deck.inUse, 3);
}

// In sanitizer builds a removed element is poisoned while its node waits on
// the free list; the node's links before it stay readable, and the element is
// usable again once the node is reused.
TYPED_TEST(DeckListTest, RemovedElementsArePoisonedUntilReused)
{
    if (!poisonEnabled)
        GTEST_SKIP() << "poisoning needs AddressSanitizer";
    int *a = this->Append(1);
    int *b = this->Append(2);
    TypeParam::Remove(&this->deck, a);
    EXPECT_TRUE(PoisonedAt(a));
    EXPECT_FALSE(PoisonedAt((char *)a - 1));
    EXPECT_FALSE(PoisonedAt(b));
    // The append reuses a's node and makes the element usable again.
    EXPECT_EQ(this->Append(3), a);
    EXPECT_FALSE(PoisonedAt(a));
    EXPECT_EQ(this->Walk(), "2 3 ");
}

// Each broken invariant is reported with its check number; the free goes on.
TYPED_TEST(DeckListTest, FreeReportsBrokenGuardsAndListEnds)
{
    using Deck = typename TypeParam::Type;
    const std::string file = TypeParam::file;
    // Each case breaks one field after a removal, so both the list and the free list are non-empty
    // when Free runs.
    struct Case {
        void (*corrupt)(Deck *);
        std::string message;
    } cases[] = {
        {[](Deck *) {}, ""},
        {[](Deck *d) { d->beginGuard = 0; }, "44: begin guard broken\n"},
        {[](Deck *d) { d->endGuard = 1; }, "45: begin guard broken\n"},
        {[](Deck *d) { d->freeTail = nullptr; }, "46: mismatched freehead & freetail\n"},
        {[](Deck *d) { d->last = nullptr; }, "47: mismatched freehead & freetail\n"},
    };
    // The loop frees the deck itself on every pass, so TearDown must not free it again.
    this->freed = true;
    for (const Case &c : cases) {
        // Removing the log leaves each case's messages alone in it.
        std::filesystem::remove("error.log");
        TypeParam::Init(&this->deck, sizeof(int));
        int *gone = this->Append(1);
        this->Append(2);
        TypeParam::Remove(&this->deck, gone);
        c.corrupt(&this->deck);
        TypeParam::Free(&this->deck);
        EXPECT_EQ(this->ErrorLog(), c.message.empty() ? "" : "err: " + file + c.message);
        // Whatever was broken, Free still resets the counts and both lists.
        EXPECT_EQ(this->deck.inUse, 0);
        EXPECT_EQ(this->deck.first, nullptr);
        EXPECT_EQ(this->deck.freeHead, nullptr);
    }
}

// Deck

class DeckTest : public LogDirTest {
protected:
    void TearDown() override
    {
        // DeckFree leaves the guard changed (a second free reports it broken), so this skips decks
        // already freed or never initialised.
        if (deck.beginGuard == 0xBEADBEAD)
            DeckFree(&deck);
        LogDirTest::TearDown();
    }
    Deck deck{};
};

// Slots a little over a third of 2048 bytes: the first append takes 2048
// bytes, the second already fills the last slot that fits and doubles.
TEST_F(DeckTest, GrowsWhenAppendFillsLastSlot)
{
    // 700-byte records. The asserts below pin a slot, links included, between 683 and 1023 bytes,
    // so two fit in 2048 but three do not.
    struct Big {
        int value;
        char pad[696];
    };
    DeckInit(&deck, "inputStateDeck", sizeof(Big), 2048);
    ASSERT_GT(deck.slotSize * 3, 2048);
    ASSERT_LT(deck.slotSize * 2, 2048);
    int64_t before = MemTotal();
    Big *first = (Big *)DeckAppend(&deck);
    first->value = 11;
    EXPECT_EQ(deck.capacity, 2048);
    // The first append takes exactly the 2048 bytes passed to Init.
    EXPECT_EQ(MemTotal() - before, 2048);
    Big *second = (Big *)DeckAppend(&deck);
    second->value = 22;
    EXPECT_EQ(deck.capacity, 4096);
    // The total grows to 4096, not 6144, so only the doubled array stays counted.
    EXPECT_EQ(MemTotal() - before, 4096);
    // The values are read through links after the move, showing they were relinked.
    Big *head = (Big *)DeckFirst(&deck);
    EXPECT_EQ(head->value, 11);
    EXPECT_EQ(((Big *)DeckNext(head))->value, 22);
    EXPECT_EQ(DeckNext(DeckNext(head)), nullptr);

    DeckFree(&deck);
    EXPECT_EQ(MemTotal(), before);
}

// Links survive the array moving, whatever shape the list had. The free list
// is empty whenever storage grows, so build shapes with removals in between.
TEST_F(DeckTest, LinksSurviveStorageMoves)
{
    DeckInit(&deck, "moves", sizeof(int), 64);
    std::deque<int> model;
    std::mt19937 rng(3);
    for (int i = 0; i < 600; i++) {
        // With seed 3 the run is the same every time. Op 0 (one in five) removes a random element;
        // ops 1 and 3 append; ops 2 and 4 prepend.
        unsigned op = rng() % 5;
        if (op == 0 && !model.empty()) {
            int *e = (int *)DeckFirst(&deck);
            for (int skip = (int)(rng() % model.size()); skip > 0; skip--)
                e = (int *)DeckNext(e);
            // Values are the unique loop counters, so matching by value removes exactly the
            // model's copy of e.
            for (auto it = model.begin(); it != model.end(); ++it)
                if (*it == *e) {
                    model.erase(it);
                    break;
                }
            DeckRemove(&deck, e);
        } else if (op % 2) {
            *(int *)DeckAppend(&deck) = i;
            model.push_back(i);
        } else {
            *(int *)DeckPrepend(&deck) = i;
            model.push_front(i);
        }
    }
    // Capacity must end above 16 times the 64-byte start, so several moves happened while the list
    // had mixed shapes.
    ASSERT_GT(deck.capacity, 64 * 16);
    std::vector<int> forward, backward;
    for (int *e = (int *)DeckFirst(&deck); e; e = (int *)DeckNext(e))
        forward.push_back(*e);
    for (int *e = (int *)DeckLast(&deck); e; e = (int *)DeckPrev(e))
        backward.insert(backward.begin(), *e);
    EXPECT_EQ(forward, std::vector<int>(model.begin(), model.end()));
    EXPECT_EQ(backward, forward);
    EXPECT_EQ(deck.inUse, (int)model.size());
}

TEST_F(DeckTest, FreeingTwiceReportsBothGuards)
{
    DeckInit(&deck, "twice", sizeof(int), 64);
    DeckAppend(&deck);
    DeckFree(&deck);
    EXPECT_EQ(ErrorLog(), "");
    DeckFree(&deck);
    // A freed deck fails both guard checks, so each is reported on the second free.
    EXPECT_EQ(ErrorLog(), "err: deck44: begin guard broken\n"
                          "err: deck45: begin guard broken\n");
}

// BDeck

class BDeckTest : public LogDirTest {
protected:
    void TearDown() override
    {
        if (deck.blockList.state == INDEX_STATE_CREATED)
            BDeckFree(&deck);
        LogDirTest::TearDown();
    }
    BDeck deck{};
};

TEST_F(BDeckTest, ElementsNeverMoveAndBlocksAreAddedWhenFull)
{
    struct Rec {
        int value;
        char pad[96];
    };
    int64_t before = MemTotal();
    BDeckInit(&deck, sizeof(Rec), 256);
    // Two 100-byte records per 256-byte block. Five appends need three blocks, with one slot used
    // in the last.
    ASSERT_LE(deck.slotSize * 2, 256);
    ASSERT_GT(deck.slotSize * 3, 256);
    std::vector<Rec *> recs;
    for (int i = 0; i < 5; i++) {
        recs.push_back((Rec *)BDeckAppend(&deck));
        recs.back()->value = i;
    }
    EXPECT_EQ(deck.blockList.count, 3);
    EXPECT_EQ(deck.slotsUsed, 1);
    int i = 0;
    for (Rec *r = (Rec *)BDeckFirst(&deck); r; r = (Rec *)BDeckNext(r), i++) {
        // Each element is still at the address Append returned, so adding blocks never moved it.
        EXPECT_EQ(r, recs[i]);
        EXPECT_EQ(r->value, i);
    }
    EXPECT_EQ(i, 5);

    BDeckFree(&deck);
    EXPECT_EQ(MemTotal(), before);
    // Unlike DeckFree, BDeckFree leaves both guards set. That is why the same struct can be
    // initialised again below.
    EXPECT_EQ(deck.beginGuard, 0xBEADBEADu);
    EXPECT_EQ(deck.endGuard, 0xBEADBEADu);
    EXPECT_EQ(ErrorLog(), "");

    BDeckInit(&deck, sizeof(int), 256);
    *(int *)BDeckPrepend(&deck) = 9;
    // The single prepended element is both first and last.
    EXPECT_EQ(*(int *)BDeckLast(&deck), 9);
}

}  // namespace
