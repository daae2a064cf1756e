// Node lists shared by Deck and BDeck. Both kinds keep their nodes on a doubly
// linked in-use list and a first-in first-out free list, in fields of the same
// names; they differ only in where a fresh slot comes from. The element of a
// free node is poisoned in sanitizer builds; its header stays readable, as it
// links the free list. Internal to the two deck modules.
#pragma once
#include <cstdint>

#include "core/deck.h"
#include "core/log.h"
#include "core/poison.h"

enum : uint32_t { DECK_GUARD_ALIVE = 0xBEADBEAD, DECK_GUARD_DEAD = 0xDADADADA };

// Slot bytes for an element: the node header, then the element, rounded up
// so the next slot's header is aligned.
static inline int DeckListSlotSize(int elemSize)
{
    const int align = (int)alignof(DeckNode);
    return ((int)sizeof(DeckNode) + elemSize + align - 1) / align * align;
}

static inline void *DeckListElem(DeckNode *node)
{
    return node ? (void *)(node + 1) : nullptr;
}

static inline DeckNode *DeckListNode(void *elem)
{
    return (DeckNode *)elem - 1;
}

// The bytes of a slot after its header.
template <typename D> size_t DeckListElemBytes(const D *deck)
{
    return (size_t)deck->slotSize - sizeof(DeckNode);
}

// Links node after *last (a free list uses the same links as the in-use list).
static inline void DeckListLinkLast(DeckNode **first, DeckNode **last, DeckNode *node)
{
    node->next = nullptr;
    node->prev = *last;
    if (*last)
        (*last)->next = node;
    else
        *first = node;
    *last = node;
}

static inline void DeckListLinkFirst(DeckNode **first, DeckNode **last, DeckNode *node)
{
    node->prev = nullptr;
    node->next = *first;
    if (*first)
        (*first)->prev = node;
    else
        *last = node;
    *first = node;
}

static inline void DeckListUnlink(DeckNode **first, DeckNode **last, DeckNode *node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        *first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        *last = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

// The free list's head, taken off the list, or null when it is empty.
template <typename D> DeckNode *DeckListTakeFree(D *deck)
{
    DeckNode *node = deck->freeHead;
    if (node) {
        DeckListUnlink(&deck->freeHead, &deck->freeTail, node);
        deck->freeCount--;
        UnpoisonRegion(DeckListElem(node), DeckListElemBytes(deck));
    }
    return node;
}

// Puts a node handed out by the caller's slot source (or DeckListTakeFree)
// into the in-use list, at the end or at the front.
template <typename D> void *DeckListAdd(D *deck, DeckNode *node, bool atFront)
{
    deck->inUse++;
    if (atFront)
        DeckListLinkFirst(&deck->first, &deck->last, node);
    else
        DeckListLinkLast(&deck->first, &deck->last, node);
    return DeckListElem(node);
}

template <typename D> void *DeckListRemove(D *deck, void *elem)
{
    if (!elem)
        return nullptr;
    DeckNode *node = DeckListNode(elem);
    DeckNode *next = node->next;
    DeckListUnlink(&deck->first, &deck->last, node);
    DeckListLinkLast(&deck->freeHead, &deck->freeTail, node);
    PoisonRegion(elem, DeckListElemBytes(deck));
    deck->inUse--;
    deck->freeCount++;
    return DeckListElem(next);
}

// Consistency checks before a deck is freed; each failure is logged and the
// free goes on. The numbers identify the check in the message.
template <typename D> void DeckListCheck(D *deck, const char *file)
{
    if (deck->beginGuard != DECK_GUARD_ALIVE)
        LogPrintf(LOG_ERROR, "%s%d: begin guard broken\n", file, 44);
    if (deck->endGuard != DECK_GUARD_ALIVE)
        LogPrintf(LOG_ERROR, "%s%d: begin guard broken\n", file, 45);
    if ((deck->freeHead == nullptr) != (deck->freeTail == nullptr))
        LogPrintf(LOG_ERROR, "%s%d: mismatched freehead & freetail\n", file, 46);
    if ((deck->first == nullptr) != (deck->last == nullptr))
        LogPrintf(LOG_ERROR, "%s%d: mismatched freehead & freetail\n", file, 47);
}

// Empties both lists and the counts, for the end of a free.
template <typename D> void DeckListReset(D *deck)
{
    deck->inUse = 0;
    deck->freeCount = 0;
    deck->first = deck->last = nullptr;
    deck->freeHead = deck->freeTail = nullptr;
}
