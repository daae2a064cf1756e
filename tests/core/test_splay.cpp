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
