// Deck: a doubly linked list of fixed-size records stored in one growable
// array. Element pointers are invalid after an allocation that grew storage.
#pragma once
#include <cstdint>

struct DeckNode {
    DeckNode *next;   // towards the last node
    DeckNode *prev;   // towards the first node
};

struct Deck {
    char name[64];
    uint32_t beginGuard;
    int inUse;
    int freeCount;
    int capacity;     // bytes of storage
    char *storage;
    int elemSize;
    int slotSize;     // element size plus the node header
    DeckNode *first;
    DeckNode *last;
    DeckNode *freeHead;
    DeckNode *freeTail;
    uint32_t endGuard;
};

void DeckInit(Deck *deck, const char *name, int elemSize, int capacityBytes);
void *DeckAppend(Deck *deck);
void *DeckPrepend(Deck *deck);
void *DeckRemove(Deck *deck, void *elem);
void *DeckFirst(Deck *deck);
void *DeckLast(Deck *deck);
void *DeckNext(void *elem);
void *DeckPrev(void *elem);
void DeckFree(Deck *deck);
