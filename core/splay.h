// SplayTree: a self-adjusting binary search tree over caller items, ordered
// by caller comparisons, with any number of items per key. Every search
// brings the found (or nearest) node to the root, so names looked up again
// and again stay cheap. Nodes come from the engine-wide pool "Splay Tree Nodes".
#pragma once
#include <cstdint>

#include "core/index.h"

// compare(key, item): the key is an item for insert and delete, whatever the
// find comparison takes for SplayTreeFind.
typedef int (*SplayTreeCompareFn)(const void *key, const void *item);
// The unsigned 32-bit key of an item, for trees ordered by such a key alone.
typedef uint32_t (*SplayTreeKeyFn)(const void *item);

struct SplayTreeNode {
    SplayTreeNode *left;
    SplayTreeNode *chain;   // next node whose item has this node's key
    SplayTreeNode *right;
    void *item;
    uint32_t key;           // the item's key in a keyed tree
};

struct SplayTree {
    char name[128];
    int count;              // items, equal keys included
    SplayTreeNode *root;
    int reserved;           // kept for the creator, never read
    SplayTreeCompareFn findCompare;
    SplayTreeCompareFn itemCompare;
    SplayTreeKeyFn keyOf;   // set for a keyed tree
};

// A snapshot of a tree's items in pre-order: a node, the items chained to it,
// its left subtree, its right subtree.
struct SplayTreeIterator {
    Index items;
    int pos;
};

void SplayTreeNodePoolInit();
void SplayTreeNodePoolUnInit();

void SplayTreeInit(SplayTree *tree, const char *name, int reserved, SplayTreeCompareFn itemCompare,
                   SplayTreeCompareFn findCompare);
// A tree ordered by an unsigned 32-bit key of its items, compared as
// unsigned: the same shapes and results as comparisons of those keys, with
// each key kept in its node so that a search reads no item.
void SplayTreeInitKeyed(SplayTree *tree, const char *name, int reserved, SplayTreeKeyFn keyOf);
void SplayTreeInsert(SplayTree *tree, void *item);
// Removes this very item (pointer identity among equal keys).
void SplayTreeDelete(SplayTree *tree, void *item);
// Not read-only: the tree is reshaped. Among equal keys the item of the tree
// node is returned (the first inserted while it lives).
void *SplayTreeFind(SplayTree *tree, const void *key);
// SplayTreeFind for a keyed tree (where SplayTreeFind's key points to a uint32_t).
void *SplayTreeFindKey(SplayTree *tree, uint32_t key);
// Returns every node to the pool; the items stay the caller's.
void SplayTreeFreeAll(SplayTree *tree);

void SplayTreeIteratorCreate(SplayTree *tree, SplayTreeIterator *iterator);
void *SplayTreeIteratorNext(SplayTreeIterator *iterator);
void SplayTreeIteratorFree(SplayTreeIterator *iterator);
