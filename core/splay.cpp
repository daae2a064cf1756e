// SplayTree: top-down splaying (Sleator and Tarjan) with equal-key chains.
// Only the head node of a chain takes part in the tree shape; traversals walk
// an explicit stack so deep trees cannot overflow the call stack. One splay
// serves every comparison: caller functions on items, or the keys kept in
// the nodes of a keyed tree.
#include "core/splay.h"

#include <cstdint>
#include <cstring>

#include "core/balloc.h"
#include "core/log.h"
#include "core/system.h"

static BAlloc splayTreeNodePool;
static bool splayTreeNodePoolReady;

void SplayTreeNodePoolInit()
{
    BAllocInit(&splayTreeNodePool, "Splay Tree Nodes", (int)sizeof(SplayTreeNode), 65536,
               BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    splayTreeNodePoolReady = true;
}

void SplayTreeNodePoolUnInit()
{
    if (splayTreeNodePoolReady)
        BAllocFree(&splayTreeNodePool);
    splayTreeNodePoolReady = false;
}

// Splays the subtree t: the node whose key compares equal (compare(node)
// is 0), or the last node met on the search path, becomes the root of the
// subtree, which is returned. compare(node) is the key against the node's.
// A child compared for the zig-zig test and then stepped to without a
// rotation is not compared again.
template <typename Compare>
static SplayTreeNode *SplayTreeSplayBy(SplayTreeNode *t, Compare compare)
{
    SplayTreeNode header;   // header.right heads L (smaller), header.left heads R (larger)
    header.left = header.right = nullptr;
    SplayTreeNode *l = &header, *r = &header;
    int c = compare(t);
    for (;;) {
        if (c < 0) {
            if (!t->left)
                break;
            int next = compare(t->left);
            if (next < 0) {
                SplayTreeNode *y = t->left;   // rotate right
                t->left = y->right;
                y->right = t;
                t = y;
                if (!t->left)
                    break;
                r->left = t;   // link t as the leftmost node of R
                r = t;
                t = t->left;
                c = compare(t);
            } else {
                r->left = t;
                r = t;
                t = t->left;
                c = next;
            }
        } else if (c > 0) {
            if (!t->right)
                break;
            int next = compare(t->right);
            if (next > 0) {
                SplayTreeNode *y = t->right;   // rotate left
                t->right = y->left;
                y->left = t;
                t = y;
                if (!t->right)
                    break;
                l->right = t;   // link t as the rightmost node of L
                l = t;
                t = t->right;
                c = compare(t);
            } else {
                l->right = t;
                l = t;
                t = t->right;
                c = next;
            }
        } else {
            break;
        }
    }
    l->right = t->left;
    r->left = t->right;
    t->left = header.right;
    t->right = header.left;
    return t;
}

static int SplayTreeKeyCompare(uint32_t key, const SplayTreeNode *node)
{
    return key < node->key ? -1 : key > node->key;
}

// Splays with a key as the find comparison takes it.
static SplayTreeNode *SplayTreeSplayFind(SplayTree *tree, SplayTreeNode *t, const void *key)
{
    SplayTreeCompareFn compare = tree->findCompare;
    return SplayTreeSplayBy(t, [=](const SplayTreeNode *node) { return compare(key, node->item); });
}

// Splays with an item: by its key in a keyed tree, else with the item comparison.
static SplayTreeNode *SplayTreeSplayItem(SplayTree *tree, SplayTreeNode *t, const void *item)
{
    if (tree->keyOf) {
        uint32_t key = tree->keyOf(item);
        return SplayTreeSplayBy(t, [=](const SplayTreeNode *node) { return SplayTreeKeyCompare(key, node); });
    }
    SplayTreeCompareFn compare = tree->itemCompare;
    return SplayTreeSplayBy(t, [=](const SplayTreeNode *node) { return compare(item, node->item); });
}

// The item comparison of an item with a node's.
static int SplayTreeCompareItem(SplayTree *tree, const void *item, const SplayTreeNode *node)
{
    return tree->keyOf ? SplayTreeKeyCompare(tree->keyOf(item), node) : tree->itemCompare(item, node->item);
}

void SplayTreeInit(SplayTree *tree, const char *name, int reserved, SplayTreeCompareFn itemCompare,
                   SplayTreeCompareFn findCompare)
{
    memset(tree, 0, sizeof(*tree));
    strncpy(tree->name, name ? name : "", sizeof(tree->name) - 1);
    tree->reserved = reserved;
    tree->itemCompare = itemCompare;
    tree->findCompare = findCompare;
}

void SplayTreeInitKeyed(SplayTree *tree, const char *name, int reserved, SplayTreeKeyFn keyOf)
{
    SplayTreeInit(tree, name, reserved, nullptr, nullptr);
    tree->keyOf = keyOf;
}

void SplayTreeInsert(SplayTree *tree, void *item)
{
    if (!splayTreeNodePoolReady)
        SplayTreeNodePoolInit();
    SplayTreeNode *node = (SplayTreeNode *)BAllocDataAlloc(&splayTreeNodePool, nullptr);
    if (!node) {
        LogPrintf(LOG_ERROR, "SplayTreeInsert: Out of memory! BAllocDataAlloc returned NULL\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    memset(node, 0, sizeof(*node));
    node->item = item;
    if (tree->keyOf)
        node->key = tree->keyOf(item);
    tree->count++;
    if (!tree->root) {
        tree->root = node;
        return;
    }
    SplayTreeNode *root = SplayTreeSplayItem(tree, tree->root, item);
    int c = SplayTreeCompareItem(tree, item, root);
    if (c < 0) {
        node->left = root->left;
        node->right = root;
        root->left = nullptr;
        tree->root = node;
    } else if (c > 0) {
        node->right = root->right;
        node->left = root;
        root->right = nullptr;
        tree->root = node;
    } else {
        node->chain = root->chain;
        root->chain = node;
        tree->root = root;
    }
}

void SplayTreeDelete(SplayTree *tree, void *item)
{
    if (!tree->root)
        return;
    SplayTreeNode *root = SplayTreeSplayItem(tree, tree->root, item);
    tree->root = root;
    if (SplayTreeCompareItem(tree, item, root) != 0) {
        LogPrintf(LOG_ERROR, "SplayTreeDelete: %s tried to delete non-existent data %08x\n", tree->name,
                  (unsigned)(uintptr_t)item);
        return;
    }
    SplayTreeNode *gone;
    if (root->item == item) {
        gone = root;
        if (root->chain) {
            tree->root = root->chain;
            tree->root->left = root->left;
            tree->root->right = root->right;
        } else if (root->left) {
            tree->root = SplayTreeSplayItem(tree, root->left, item);
            tree->root->right = root->right;
        } else {
            tree->root = root->right;
        }
    } else {
        SplayTreeNode *prev = root;
        while (prev->chain && prev->chain->item != item)
            prev = prev->chain;
        gone = prev->chain;
        if (!gone)
            return;
        prev->chain = gone->chain;
    }
    BAllocDataFree(&splayTreeNodePool, gone, -1);
    tree->count--;
}

void *SplayTreeFind(SplayTree *tree, const void *key)
{
    if (tree->keyOf)
        return SplayTreeFindKey(tree, *(const uint32_t *)key);
    if (!tree->root)
        return nullptr;
    tree->root = SplayTreeSplayFind(tree, tree->root, key);
    return tree->findCompare(key, tree->root->item) == 0 ? tree->root->item : nullptr;
}

void *SplayTreeFindKey(SplayTree *tree, uint32_t key)
{
    if (!tree->root)
        return nullptr;
    tree->root = SplayTreeSplayBy(tree->root,
                                  [=](const SplayTreeNode *node) { return SplayTreeKeyCompare(key, node); });
    return tree->root->key == key ? tree->root->item : nullptr;
}

static void SplayTreeStackPush(Index *stack, SplayTreeNode *node)
{
    if (node)
        IndexAppend(stack, node);
}

static SplayTreeNode *SplayTreeStackPop(Index *stack)
{
    return stack->count > 0 ? (SplayTreeNode *)stack->items[--stack->count] : nullptr;
}

void SplayTreeFreeAll(SplayTree *tree)
{
    Index stack;
    IndexInit(&stack, 4096, "_SplayTreeFreeAll", 0);
    SplayTreeStackPush(&stack, tree->root);
    while (SplayTreeNode *node = SplayTreeStackPop(&stack)) {
        SplayTreeStackPush(&stack, node->left);
        SplayTreeStackPush(&stack, node->chain);
        SplayTreeStackPush(&stack, node->right);
        BAllocDataFree(&splayTreeNodePool, node, -1);
    }
    IndexFree(&stack);
    tree->root = nullptr;
    tree->count = 0;
}

void SplayTreeIteratorCreate(SplayTree *tree, SplayTreeIterator *iterator)
{
    IndexInit(&iterator->items, 4096, "SplayTreeIterator", 0);
    iterator->pos = 0;
    Index stack;
    IndexInit(&stack, 4096, "_SplayTreeIteratorCreate", 0);
    SplayTreeStackPush(&stack, tree->root);
    while (SplayTreeNode *node = SplayTreeStackPop(&stack)) {
        IndexAppend(&iterator->items, node->item);
        SplayTreeStackPush(&stack, node->right);
        SplayTreeStackPush(&stack, node->left);
        SplayTreeStackPush(&stack, node->chain);
    }
    IndexFree(&stack);
}

void *SplayTreeIteratorNext(SplayTreeIterator *iterator)
{
    if (iterator->pos >= iterator->items.count)
        return nullptr;
    return iterator->items.items[iterator->pos++];
}

void SplayTreeIteratorFree(SplayTreeIterator *iterator)
{
    if (iterator->items.state == INDEX_STATE_CREATED)
        IndexFree(&iterator->items);
    iterator->pos = 0;
}
