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
// Slots in storage order, for walks that visit every element once in any
// order: the slots handed out so far are 0 .. DeckSlotCount - 1, live or on
// the free list (whose elements must not be read). The element of slot i lies
// i * slotSize bytes after that of slot 0, and keeps its index when storage
// grows.
int DeckSlotCount(const Deck *deck);
int DeckSlotIndex(const Deck *deck, const void *elem);
void *DeckSlotElem(Deck *deck, int index);
