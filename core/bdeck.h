// BDeck: the Deck list interface over fixed blocks; elements never move.
#pragma once
#include "core/deck.h"
#include "core/index.h"

struct BDeck {
    uint32_t beginGuard;
    int inUse;
    int freeCount;
    int blockSize;
    Index blockList;
    char *currentBlock;
    int slotsUsed;    // slots used in the current block
    int elemSize;
    int slotSize;
    DeckNode *first;
    DeckNode *last;
    DeckNode *freeHead;
    DeckNode *freeTail;
    uint32_t endGuard;
};

void BDeckInit(BDeck *deck, int elemSize, int blockSize);
void *BDeckAppend(BDeck *deck);
void *BDeckPrepend(BDeck *deck);
void *BDeckRemove(BDeck *deck, void *elem);
void *BDeckFirst(BDeck *deck);
void *BDeckLast(BDeck *deck);
void *BDeckNext(void *elem);
void *BDeckPrev(void *elem);
void BDeckFree(BDeck *deck);
