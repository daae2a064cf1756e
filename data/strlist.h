// StrList: an ordered list of texts kept back to back in one fixed block of
// the resource pool. Each entry is a 32-bit tag, the text and its zero; one
// zero byte follows the last entry. An indexed list keeps the entries'
// positions; a list that refuses duplicates keeps them sorted ignoring case.
#pragma once
#include <cstdint>

#include "core/index.h"
#include "res/res.h"

struct CSV;

enum { STRLIST_DEFAULT_SIZE = 4096, STRLIST_ENTRY_MAX = 8190 };

struct StrList {
    Res slRes;
    int slModifiedTime;    // SystemGetTime of the last initialisation, append or clear
    int slCount;
    int slSize;            // capacity in bytes; before load completion the capacity to allocate
    char *slEnd;           // where the next entry goes
    Index slPositionIndex; // texts in list order (indexed lists)
    Index slSortedIndex;   // texts sorted ignoring case (lists that refuse duplicates)
    int slIndexed;
    int slDuplicate;
    char *slStorage;       // a ResStr
};

// A walk over the entries: the current text (null at the end) and its position.
struct StrListIter {
    char *sliText;
    int sliPosition;
};

int StrListTypeID();
// Frees the indexes of the lists still alive: before the resource pools go.
void StrListUnInit();
// The resource as a string list, or null.
StrList *StrListOf(Res *r);

void StrListClear(StrList *list);
// The new entry (the address of its tag), or null.
char *StrListAppend(StrList *list, const char *text);
// Entries left; the count unchanged when no entry matched.
int StrListDelete(StrList *list, const char *text);
// Fatal on a list that is not indexed; the empty text outside the list.
const char *StrListAt(StrList *list, int position);
int StrListFirst(StrList *list, StrListIter *it);
int StrListNext(StrList *list, StrListIter *it);
// The address of the entry's tag (4 bytes before its text; not aligned).
char *StrListEntryTag(StrList *list, const char *text);
int StrListTagGet(StrList *list, const char *text);
void StrListTagSet(StrList *list, const char *text, int tag);
// Free bytes of the storage.
int StrListRoom(const StrList *list);
// Texts compared byte by byte in lower case; a text that ends first is smaller.
int StrListCompare(const char *a, const char *b);

// Appends the names of a directory listing; with a filter ("pcx|bmp", empty
// for all) only names whose extension is one of them, ignoring case.
void StrListLoadDir(StrList *list, const char *dir, const char *filter);
// Every entry followed by "\r\n"; 0 when the file cannot be opened.
int StrListToFile(StrList *list, const char *path);
// Appends the column's cell of every data row of the table.
void StrListLoadCSVColumn(StrList *list, CSV *table, const char *columnName);
