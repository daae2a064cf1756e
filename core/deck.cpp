// Deck: doubly linked lists of fixed-size records kept in one growable array
// of slots for locality. Removed nodes wait on a free list for reuse; when the
// array grows it may move, and the links move with it.
#include "core/deck.h"

#include <cstdio>
#include <cstring>

#include "core/deck_list.h"
#include "core/mem.h"

void DeckInit(Deck *deck, const char *name, int elemSize, int capacityBytes)
{
    memset(deck, 0, sizeof(*deck));
    snprintf(deck->name, sizeof(deck->name), "%s", name ? name : "");
    deck->beginGuard = DECK_GUARD_ALIVE;
    deck->endGuard = DECK_GUARD_ALIVE;
    deck->elemSize = elemSize;
    deck->slotSize = DeckListSlotSize(elemSize);
    deck->capacity = capacityBytes;
}

// Rewrites a link that pointed into the storage at oldBase so it points to
// the same offset from newBase.
static void DeckRelocate(DeckNode **link, uintptr_t oldBase, char *newBase)
{
    if (*link)
        *link = (DeckNode *)(newBase + ((uintptr_t)*link - oldBase));
}

// A fresh slot at the end of the used part of the storage, growing it when
// this slot would fill the last one that fits. Only called with an empty free
// list, so the slots below inUse are exactly the live nodes.
static DeckNode *DeckNewSlot(Deck *deck)
{
    if (!deck->storage || deck->inUse + 1 >= deck->capacity / deck->slotSize) {
        // Links are rebased by their offset from the old base, not by adding
        // the move's distance to them: the old block is gone after realloc.
        uintptr_t oldBase = (uintptr_t)deck->storage;
        deck->storage = (char *)MemReallocDouble(deck->storage, deck->slotSize,
                                                 deck->inUse + 1, &deck->capacity);
        if (oldBase && (uintptr_t)deck->storage != oldBase) {
            DeckRelocate(&deck->first, oldBase, deck->storage);
            DeckRelocate(&deck->last, oldBase, deck->storage);
            DeckRelocate(&deck->freeHead, oldBase, deck->storage);
            DeckRelocate(&deck->freeTail, oldBase, deck->storage);
            for (int i = 0; i < deck->inUse; i++) {
                DeckNode *node = (DeckNode *)(deck->storage + (size_t)i * deck->slotSize);
                DeckRelocate(&node->next, oldBase, deck->storage);
                DeckRelocate(&node->prev, oldBase, deck->storage);
            }
        }
    }
    return (DeckNode *)(deck->storage + (size_t)deck->inUse * deck->slotSize);
}

static void *DeckAdd(Deck *deck, bool atFront)
{
    DeckNode *node = DeckListTakeFree(deck);
    if (!node)
        node = DeckNewSlot(deck);
    return DeckListAdd(deck, node, atFront);
}

void *DeckAppend(Deck *deck)
{
    return DeckAdd(deck, false);
}

void *DeckPrepend(Deck *deck)
{
    return DeckAdd(deck, true);
}

void *DeckRemove(Deck *deck, void *elem)
{
    return DeckListRemove(deck, elem);
}

void *DeckFirst(Deck *deck)
{
    return DeckListElem(deck->first);
}

void *DeckLast(Deck *deck)
{
    return DeckListElem(deck->last);
}

void *DeckNext(void *elem)
{
    return elem ? DeckListElem(DeckListNode(elem)->next) : nullptr;
}

void *DeckPrev(void *elem)
{
    return elem ? DeckListElem(DeckListNode(elem)->prev) : nullptr;
}

void DeckFree(Deck *deck)
{
    DeckListCheck(deck, "deck");
    if (deck->storage)
        deck->storage = (char *)MemFree(deck->storage, deck->capacity);
    DeckListReset(deck);
    deck->beginGuard = DECK_GUARD_DEAD;
    deck->endGuard = DECK_GUARD_DEAD;
}

int DeckSlotCount(const Deck *deck)
{
    return deck->inUse + deck->freeCount;
}

int DeckSlotIndex(const Deck *deck, const void *elem)
{
    return (int)(((const char *)DeckListNode((void *)elem) - deck->storage) / deck->slotSize);
}

void *DeckSlotElem(Deck *deck, int index)
{
    return DeckListElem((DeckNode *)(deck->storage + (size_t)index * deck->slotSize));
}
