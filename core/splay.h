// SplayTree: a self-adjusting binary search tree over caller items, ordered
// by caller comparisons, with any number of items per key. Every search
// brings the found (or nearest) node to the root, so names looked up again
// and again stay cheap. Nodes come from the engine-wide pool "Splay Tree Nodes".
#pragma once
#include "core/index.h"

// compare(key, item): the key is an item for insert and delete, whatever the
// find comparison takes for SplayTreeFind.
typedef int (*SplayTreeCompareFn)(const void *key, const void *item);

struct SplayTreeNode {
    SplayTreeNode *left;
    SplayTreeNode *chain;   // next node whose item has this node's key
    SplayTreeNode *right;
    void *item;
};

struct SplayTree {
    char name[128];
    int count;              // items, equal keys included
    SplayTreeNode *root;
    int reserved;           // kept for the creator, never read
    SplayTreeCompareFn findCompare;
    SplayTreeCompareFn itemCompare;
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
void SplayTreeInsert(SplayTree *tree, void *item);
// Removes this very item (pointer identity among equal keys).
void SplayTreeDelete(SplayTree *tree, void *item);
// Not read-only: the tree is reshaped. Among equal keys the item of the tree
// node is returned (the first inserted while it lives).
void *SplayTreeFind(SplayTree *tree, const void *key);
// Returns every node to the pool; the items stay the caller's.
void SplayTreeFreeAll(SplayTree *tree);

void SplayTreeIteratorCreate(SplayTree *tree, SplayTreeIterator *iterator);
void *SplayTreeIteratorNext(SplayTreeIterator *iterator);
void SplayTreeIteratorFree(SplayTreeIterator *iterator);
