// BDeck: the Deck list interface over fixed-size blocks, for lists whose
// elements are pointed to from outside (sockets, requests): slots are carved
// from blocks that never move, and removed nodes wait on a free list.
#include "core/bdeck.h"

#include <cstring>

#include "core/deck_list.h"
#include "core/mem.h"
#include "core/system.h"

static const int BDECK_LIST_CAPACITY = 4096;

void BDeckInit(BDeck *deck, int elemSize, int blockSize)
{
    memset(deck, 0, sizeof(*deck));
    deck->beginGuard = DECK_GUARD_ALIVE;
    deck->endGuard = DECK_GUARD_ALIVE;
    deck->blockSize = blockSize;
    deck->elemSize = elemSize;
    deck->slotSize = DeckListSlotSize(elemSize);
    IndexInit(&deck->blockList, BDECK_LIST_CAPACITY, "bdeck alloc list", 0);
}

// The next slot of the current block, starting a new block when the slot
// would run past the end of this one.
static DeckNode *BDeckNewSlot(BDeck *deck, const char *caller)
{
    if (deck->slotSize > deck->blockSize) {
        LogPrintf(LOG_ERROR, "%s: a %d-byte element does not fit a %d-byte block\n", caller,
                  deck->elemSize, deck->blockSize);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (!deck->currentBlock || (deck->slotsUsed + 1) * deck->slotSize > deck->blockSize) {
        deck->currentBlock = (char *)MemAlloc((size_t)deck->blockSize);
        IndexAppend(&deck->blockList, deck->currentBlock);
        deck->slotsUsed = 0;
    }
    return (DeckNode *)(deck->currentBlock + (size_t)deck->slotsUsed++ * deck->slotSize);
}

static void *BDeckAdd(BDeck *deck, bool atFront, const char *caller)
{
    DeckNode *node = DeckListTakeFree(deck);
    if (!node)
        node = BDeckNewSlot(deck, caller);
    return DeckListAdd(deck, node, atFront);
}

void *BDeckAppend(BDeck *deck)
{
    return BDeckAdd(deck, false, "BDeckAppend");
}

void *BDeckPrepend(BDeck *deck)
{
    return BDeckAdd(deck, true, "BDeckPrepend");
}

void *BDeckRemove(BDeck *deck, void *elem)
{
    return DeckListRemove(deck, elem);
}

void *BDeckFirst(BDeck *deck)
{
    return DeckListElem(deck->first);
}

void *BDeckLast(BDeck *deck)
{
    return DeckListElem(deck->last);
}

void *BDeckNext(void *elem)
{
    return DeckNext(elem);
}

void *BDeckPrev(void *elem)
{
    return DeckPrev(elem);
}

void BDeckFree(BDeck *deck)
{
    DeckListCheck(deck, "bdeck");
    for (int i = 0; i < deck->blockList.count; i++)
        MemFree(deck->blockList.items[i], deck->blockSize);
    IndexFree(&deck->blockList);
    deck->currentBlock = nullptr;
    deck->slotsUsed = 0;
    DeckListReset(deck);
    deck->beginGuard = DECK_GUARD_ALIVE;
    deck->endGuard = DECK_GUARD_ALIVE;
}
