// SplayTree: equal keys chained behind the first, deletion by identity, the
// iterator's pre-order, agreement with a reference model under random work,
// and walks of degenerate trees far deeper than the call stack allows.
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "core/splay.h"
#include "log_fixture.h"

namespace {

struct Item {
    int key;
    char tag;
};

int CompareItems(const void *a, const void *b)
{
    int ka = ((const Item *)a)->key, kb = ((const Item *)b)->key;
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// The find key is a bare int.
int CompareKeyToItem(const void *key, const void *item)
{
    int ka = *(const int *)key, kb = ((const Item *)item)->key;
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

std::string Name(const Item *item)
{
    if (!item)
        return "null";
    return std::to_string(item->key) + (item->tag ? std::string(1, item->tag) : "");
}

class SplayTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        SplayTreeNodePoolInit();
        SplayTreeInit(&tree, "Names", 7, CompareItems, CompareKeyToItem);
    }

    void TearDown() override
    {
        SplayTreeFreeAll(&tree);
        SplayTreeNodePoolUnInit();
        LogDirTest::TearDown();
    }

    const Item *Find(int key) { return (const Item *)SplayTreeFind(&tree, &key); }

    // The iterator's snapshot as words, e.g. "2 2b 1 3".
    std::string Snapshot()
    {
        SplayTreeIterator it;
        SplayTreeIteratorCreate(&tree, &it);
        std::string out;
        while (const Item *item = (const Item *)SplayTreeIteratorNext(&it))
            out += (out.empty() ? "" : " ") + Name(item);
        SplayTreeIteratorFree(&it);
        EXPECT_EQ(SplayTreeIteratorNext(&it), nullptr);
        return out;
    }

    // Checks the search order and that chained nodes carry their head's key
    // and no children; returns the items counted. Recursive: small trees only.
    static int CheckShape(const SplayTreeNode *node, long lo, long hi)
    {
        if (!node)
            return 0;
        int key = ((const Item *)node->item)->key;
        EXPECT_GT(key, lo);
        EXPECT_LT(key, hi);
        int items = 1;
        for (const SplayTreeNode *c = node->chain; c; c = c->chain, items++) {
            EXPECT_EQ(((const Item *)c->item)->key, key);
            EXPECT_EQ(c->left, nullptr);
            EXPECT_EQ(c->right, nullptr);
        }
        return items + CheckShape(node->left, lo, key) + CheckShape(node->right, key, hi);
    }

    void CheckShape() { EXPECT_EQ(CheckShape(tree.root, INT64_MIN, INT64_MAX), tree.count); }

    SplayTree tree;
};

TEST_F(SplayTest, InitKeepsNameAndReservedWord)
{
    SplayTree named;
    std::string longName(200, 'n');
    SplayTreeInit(&named, longName.c_str(), 42, CompareItems, CompareKeyToItem);
    EXPECT_EQ(std::string(named.name), longName.substr(0, 127));
    EXPECT_EQ(named.reserved, 42);
    EXPECT_EQ(named.count, 0);
    EXPECT_EQ(named.root, nullptr);
    EXPECT_EQ(SplayTreeFind(&named, &named), nullptr);
}

TEST_F(SplayTest, EqualKeysHangOffOneNode)
{
    // Deleting the first of three equal keys brings the third into the tree;
    // deleting the second leaves the first and the third.
    struct Case {
        int deleteIndex;
        const char *found, *left;
    } cases[] = {{0, "5c", "5c 5b"}, {1, "5a", "5a 5c"}, {2, "5a", "5a 5b"}};
    for (const Case &c : cases) {
        Item items[] = {{5, 'a'}, {5, 'b'}, {5, 'c'}};
        for (Item &item : items)
            SplayTreeInsert(&tree, &item);
        EXPECT_EQ(tree.count, 3);
        ASSERT_NE(tree.root, nullptr);
        EXPECT_EQ(tree.root->left, nullptr);
        EXPECT_EQ(tree.root->right, nullptr);
        EXPECT_EQ(Snapshot(), "5a 5c 5b");   // each new one right behind the node
        EXPECT_EQ(Name(Find(5)), "5a");
        SplayTreeDelete(&tree, &items[c.deleteIndex]);
        EXPECT_EQ(tree.count, 2);
        EXPECT_EQ(Name(Find(5)), c.found);
        EXPECT_EQ(Snapshot(), c.left);
        SplayTreeFreeAll(&tree);
    }
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SplayTest, DeletingAnAbsentItem)
{
    Item one{1, 0}, two{2, 0}, otherTwo{2, 'x'}, nine{9, 0};
    SplayTreeDelete(&tree, &nine);   // empty tree: nothing at all
    EXPECT_EQ(ErrorLog(), "");
    SplayTreeInsert(&tree, &one);
    SplayTreeInsert(&tree, &two);
    SplayTreeDelete(&tree, &otherTwo);   // key present, pointer not: silent
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_EQ(tree.count, 2);
    SplayTreeDelete(&tree, &nine);
    char expect[128];
    snprintf(expect, sizeof(expect), "err: SplayTreeDelete: Names tried to delete non-existent data %08x\n",
             (unsigned)(uintptr_t)&nine);
    EXPECT_EQ(ErrorLog(), expect);
    EXPECT_EQ(tree.count, 2);
    EXPECT_EQ(Name(Find(1)), "1");
    EXPECT_EQ(Name(Find(2)), "2");
}

TEST_F(SplayTest, IteratorIsPreOrderWithChains)
{
    EXPECT_EQ(Snapshot(), "");
    Item a{1, 0}, b{2, 0}, c{3, 0}, b2{2, 'b'};
    SplayTreeInsert(&tree, &a);
    SplayTreeInsert(&tree, &c);
    SplayTreeInsert(&tree, &b);   // splaying leaves B on top of A and C
    ASSERT_EQ(tree.root->item, &b);
    EXPECT_EQ(Snapshot(), "2 1 3");
    SplayTreeInsert(&tree, &b2);
    EXPECT_EQ(Snapshot(), "2 2b 1 3");
}

TEST_F(SplayTest, ShapeAfterAFixedRunOfWork)
{
    // The iterator's order is the tree's shape, which every insert, delete and
    // find (found or not) sets: this run's shape, as splaying has always left it.
    static Item store[400];
    std::vector<Item *> live;
    std::mt19937 rng(2024);
    int made = 0;
    for (int step = 0; step < 300; step++) {
        int key = (int)(rng() % 90);
        int op = (int)(rng() % 10);
        if (op < 5) {
            if (made < 400) {
                Item *item = &store[made];
                *item = Item{key, (char)('a' + made % 26)};
                made++;
                SplayTreeInsert(&tree, item);
                live.push_back(item);
            }
        } else if (op < 7) {
            if (!live.empty()) {
                size_t pick = rng() % live.size();
                SplayTreeDelete(&tree, live[pick]);
                live.erase(live.begin() + (long)pick);
            }
        } else {
            Find(key);
        }
    }
    EXPECT_EQ(Snapshot(),
              "9w 8w 8b 8y 7u 0a 0s 5a 3h 3z 1v 13u 85v 77y 19a 19g 19d 16t 16n 18k 17h 48k 38w 35t 33c 33x 26f "
              "26k 24m 24t 25y 27i 27s 31g 31e 31r 28p 28h 30f 30r 30y 29c 29f 32v 32m 34c 37r 37s 42h 42h 42n "
              "46t 46n 46i 46b 44z 43d 45c 60s 60e 58e 58q 58l 54b 54f 51k 51o 51o 49i 50y 56l 65d 65m 65d 62p "
              "62j 64u 64s 64q 75h 75f 68x 73x 73i 71r 69u 78t 84n 84r 80p 79l 79g 79v 81c 83c 83g 86w 89l 87k "
              "87b 87w");
}

TEST_F(SplayTest, AgreesWithAModelUnderRandomWork)
{
    // model: per key, the items in the order find and delete see them (the
    // tree node's item first, then its chain)
    std::map<int, std::vector<Item *>> model;
    std::vector<Item> store(3000);
    std::mt19937 rng(1234);
    int made = 0, count = 0;
    for (int step = 0; step < 6000; step++) {
        int key = (int)(rng() % 40);
        std::vector<Item *> &same = model[key];
        switch (rng() % 3) {
        case 0:
            if (made < (int)store.size()) {
                Item *item = &store[made++];
                *item = Item{key, (char)('a' + made % 26)};
                SplayTreeInsert(&tree, item);
                same.insert(same.empty() ? same.end() : same.begin() + 1, item);
                count++;
            }
            break;
        case 1:
            if (!same.empty()) {
                size_t pick = rng() % same.size();
                SplayTreeDelete(&tree, same[pick]);
                same.erase(same.begin() + (long)pick);
                count--;
            }
            break;
        default:
            EXPECT_EQ(Find(key), same.empty() ? nullptr : same.front()) << "step " << step;
        }
        ASSERT_EQ(tree.count, count) << "step " << step;
        if (step % 500 == 0)
            CheckShape();
    }
    CheckShape();
    std::set<const Item *> snapshot, expect;
    SplayTreeIterator it;
    SplayTreeIteratorCreate(&tree, &it);
    while (const Item *item = (const Item *)SplayTreeIteratorNext(&it))
        EXPECT_TRUE(snapshot.insert(item).second);
    SplayTreeIteratorFree(&it);
    for (auto &[key, same] : model)
        expect.insert(same.begin(), same.end());
    EXPECT_TRUE(snapshot == expect);
    EXPECT_EQ(ErrorLog(), "");
}

// Keyed trees compare the unsigned keys kept in their nodes: the same results
// and the same shapes (the iterator's order) as a tree comparing the items.
struct KeyedItem {
    uint32_t key;
};

int CompareKeyedItems(const void *a, const void *b)
{
    uint32_t x = ((const KeyedItem *)a)->key, y = ((const KeyedItem *)b)->key;
    return x < y ? -1 : x > y;
}

int CompareKeyToKeyedItem(const void *key, const void *item)
{
    uint32_t x = *(const uint32_t *)key, y = ((const KeyedItem *)item)->key;
    return x < y ? -1 : x > y;
}

uint32_t KeyOfKeyedItem(const void *item)
{
    return ((const KeyedItem *)item)->key;
}

std::vector<const void *> Items(SplayTree *tree)
{
    std::vector<const void *> items;
    SplayTreeIterator it;
    SplayTreeIteratorCreate(tree, &it);
    while (const void *item = SplayTreeIteratorNext(&it))
        items.push_back(item);
    SplayTreeIteratorFree(&it);
    return items;
}

TEST_F(SplayTest, KeyedTreeTakesTheShapesOfTheComparingTree)
{
    SplayTree keyed;
    SplayTreeInitKeyed(&keyed, "Keyed", 0, KeyOfKeyedItem);
    SplayTree compared;
    SplayTreeInit(&compared, "Compared", 0, CompareKeyedItems, CompareKeyToKeyedItem);
    // Keys on both sides of 2^31, a few of them equal.
    const uint32_t keys[] = {0u, 1u, 7u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::vector<KeyedItem> store(2000);
    std::vector<KeyedItem *> live;
    std::mt19937 rng(99);
    int made = 0;
    for (int step = 0; step < 4000; step++) {
        uint32_t key = keys[rng() % 8] + (uint32_t)(rng() % 3) * 0x01000000u;
        switch (rng() % 3) {
        case 0:
            if (made < (int)store.size()) {
                KeyedItem *item = &store[made++];
                item->key = key;
                SplayTreeInsert(&keyed, item);
                SplayTreeInsert(&compared, item);
                live.push_back(item);
            }
            break;
        case 1:
            if (!live.empty()) {
                size_t pick = rng() % live.size();
                SplayTreeDelete(&keyed, live[pick]);
                SplayTreeDelete(&compared, live[pick]);
                live.erase(live.begin() + (long)pick);
            }
            break;
        default:
        {
            // A find by the plain key, then one through the key pointer: a
            // second splay for an absent key may still move the tree.
            const void *found = SplayTreeFindKey(&keyed, key);
            ASSERT_EQ(found, SplayTreeFind(&compared, &key)) << "step " << step;
            ASSERT_EQ(SplayTreeFind(&keyed, &key), SplayTreeFind(&compared, &key)) << "step " << step;
        }
        }
        ASSERT_EQ(keyed.count, compared.count);
        if (step % 100 == 0)
            ASSERT_EQ(Items(&keyed), Items(&compared)) << "step " << step;
    }
    EXPECT_EQ(Items(&keyed), Items(&compared));
    SplayTreeFreeAll(&keyed);
    SplayTreeFreeAll(&compared);
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(SplayTest, DegenerateTreesWalkWithoutRecursion)
{
    // Ascending inserts leave a left spine as deep as the tree is large.
    const int n = 200000;
    std::vector<Item> items(n);
    for (int i = 0; i < n; i++) {
        items[i] = Item{i, 0};
        SplayTreeInsert(&tree, &items[i]);
    }
    SplayTreeIterator it;
    SplayTreeIteratorCreate(&tree, &it);
    int seen = 0;
    while (SplayTreeIteratorNext(&it))
        seen++;
    SplayTreeIteratorFree(&it);
    EXPECT_EQ(seen, n);
    EXPECT_EQ(Find(0), &items[0]);   // splays the whole spine
    EXPECT_EQ(Find(n - 1), &items[n - 1]);
    SplayTreeFreeAll(&tree);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.count, 0);
    EXPECT_EQ(Find(5), nullptr);
    SplayTreeInsert(&tree, &items[5]);   // a fresh root after freeing
    EXPECT_EQ(tree.count, 1);
    EXPECT_EQ(tree.root->item, &items[5]);
    EXPECT_EQ(tree.root->left, nullptr);
    EXPECT_EQ(tree.root->right, nullptr);
}

}  // namespace
