// String lists: entries back to back in one ResStr that never grows, with an
// optional index of positions and an optional index sorted ignoring case
// that refuses duplicates. Both indexes hold addresses of texts inside the
// storage, so deleting an entry moves the rest back and moves the addresses
// that lay behind it by the same amount.
#include "data/strlist.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/str.h"
#include "core/system.h"
#include "data/csv.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"

// The tag is the 32-bit value stored before each text; STRLIST_FILTER_EXT_MAX bounds the length of
// one extension in a filter.
enum { STRLIST_TAG_SIZE = 4, STRLIST_INDEX_BYTES = 1024, STRLIST_FILTER_EXT_MAX = 255 };

static int strListTypeID = -1;
// Lists whose indexes hold heap memory, freed at shutdown if no release
// freed them before.
static std::vector<ResID> strListLive;

static int StrListIndexedGet(Res *r, const char *name, void *out, int arg);
static int StrListIndexedSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int StrListDuplicateGet(Res *r, const char *name, void *out, int arg);
static int StrListDuplicateSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int StrListReadList(Res *r, const char *name, XFile *file, int flags);
static int StrListWriteList(Res *r, ResPropDesc *desc, XFile *file, int arg);

static ResPropDesc strListProps[] = {
    {.pdName = "Size",
     .pdOffset = offsetof(StrList, slSize),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Count",
     .pdOffset = offsetof(StrList, slCount),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_DERIVED},
    {.pdName = "Duplicate",
     .pdGetProc = StrListDuplicateGet,
     .pdSetProc = StrListDuplicateSet,
     .pdType = RESPROP_TYPE_BOOL,
     .pdDefault = 1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM},
    {.pdName = "Indexed",
     .pdGetProc = StrListIndexedGet,
     .pdSetProc = StrListIndexedSet,
     .pdType = RESPROP_TYPE_BOOL,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM},
    {.pdName = "List",
     .pdReadProc = StrListReadList,
     .pdWriteProc = StrListWriteList,
     .pdType = RESPROP_TYPE_SPECIAL,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM | RESPROP_FLAG_NO_DEFAULT},
    {},
};

// ---- the type ----

static Res *StrListAlloc(const char *name, ResID id, int flags)
{
    // Only the record is allocated; the text storage comes later from StrListCreateStorage.
    return ResRecordAlloc((int)sizeof(StrList));
}

static void StrListInitProc(Res *r, int flags)
{
    StrList *list = (StrList *)r;
    // Storage stays null here, so Size, Indexed and Duplicate can still be set before the list
    // first needs it.
    list->slStorage = nullptr;
    list->slCount = 0;
    list->slModifiedTime = SystemGetTime();
    ResBaseInit(r, flags);
}

static void StrListCreateStorage(StrList *list)
{
    // Runs only once per list; both the loaded proc and reading "List" reach it.
    if (list->slStorage)
        return;
    // A Size of 0 or less takes STRLIST_DEFAULT_SIZE; slSize is then read back from the string's
    // own size.
    list->slStorage = ResStrAllocFor(&list->slRes, list->slSize > 0 ? list->slSize : STRLIST_DEFAULT_SIZE);
    list->slSize = ResStrSize(list->slStorage);
    list->slEnd = list->slStorage;
    list->slStorage[0] = 0;
    list->slCount = 0;
    const char *name = ResNameOf(&list->slRes);
    char indexName[160];
    // The kind at this moment decides which indexes exist; StrListSetKind forbids changing it
    // afterwards.
    if (list->slIndexed || !list->slDuplicate)
        strListLive.push_back(list->slRes.rID);
    if (list->slIndexed) {
        snprintf(indexName, sizeof indexName, "StrList List Index - %s", name ? name : "");
        IndexInit(&list->slPositionIndex, STRLIST_INDEX_BYTES, indexName, INDEX_FLAG_KEEP_ORDER);
    }
    if (!list->slDuplicate) {
        snprintf(indexName, sizeof indexName, "StrList List IndexSorted - %s", name ? name : "");
        IndexInit(&list->slSortedIndex, STRLIST_INDEX_BYTES, indexName, 0);
    }
}

static void StrListLoadedProc(Res *r, int flags)
{
    // Runs after loading, so a list whose file had no "List" still gets its storage.
    StrListCreateStorage((StrList *)r);
}

static void StrListIndexRelease(Index *index)
{
    if (index->state == INDEX_STATE_CREATED)
        IndexFree(index);
}

static void StrListFreeProc(Res *r)
{
    StrList *list = (StrList *)r;
    // Without storage no index was ever initialised and the ID was never added to strListLive.
    if (!list->slStorage)
        return;
    if (list->slIndexed)
        StrListIndexRelease(&list->slPositionIndex);
    if (!list->slDuplicate)
        StrListIndexRelease(&list->slSortedIndex);
    strListLive.erase(std::remove(strListLive.begin(), strListLive.end(), r->rID), strListLive.end());
}

void StrListUnInit()
{
    std::vector<ResID> live;
    // Swapped out first, so StrListFreeProc's erase works on an empty vector while the loop runs.
    live.swap(strListLive);
    for (ResID id : live)
        if (StrList *list = StrListOf(ResByID(id)))
            StrListFreeProc(&list->slRes);
}

static void StrListTypeUnInit()
{
    strListTypeID = -1;
}

int StrListTypeID()
{
    if (strListTypeID < 0) {
        strListTypeID = ResTypeCreate("StrList", RESTYPE_VIRTUAL, strListProps, StrListAlloc, StrListFreeProc,
                                      StrListInitProc, StrListLoadedProc, nullptr, nullptr, -1);
        ResTypeSetUnInitProc(strListTypeID, StrListTypeUnInit);
    }
    return strListTypeID;
}

StrList *StrListOf(Res *r)
{
    return (StrList *)ResOfType(r, strListTypeID);
}

// ---- the kind of list ----

static int StrListIndexedGet(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = ((StrList *)r)->slIndexed;
    return 1;
}

static int StrListDuplicateGet(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = ((StrList *)r)->slDuplicate;
    return 1;
}

// The kind fixes which indexes exist, so it cannot change once the storage does.
static int StrListSetKind(StrList *list, int *field, void *value, int kind, const char *what)
{
    // Only integer sets are accepted; other kinds return 0.
    if (kind != RESPROP_SET_INT)
        return 0;
    // Any non-zero value counts as 1, so writing 5 to a field already at 1 is no change and is
    // allowed even after the storage exists.
    int wanted = *(int *)value != 0;
    if (wanted == *field)
        return 1;
    if (list->slStorage)
        ResFatal("StrListSetDuplicate: %s CANNOT be modified after the List is defined.\n", what);
    *field = wanted;
    return 1;
}

static int StrListIndexedSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    StrList *list = (StrList *)r;
    return StrListSetKind(list, &list->slIndexed, value, kind, "Indexed");
}

static int StrListDuplicateSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    StrList *list = (StrList *)r;
    return StrListSetKind(list, &list->slDuplicate, value, kind, "Duplicate");
}

// ---- entries ----

int StrListCompare(const char *a, const char *b)
{
    for (;; a++, b++) {
        // Examples: "abc" against "ABD" gives 'c' - 'd' = -1; "ab" against "abc" gives 0 - 'c',
        // which is negative.
        int ca = tolower((unsigned char)*a), cb = tolower((unsigned char)*b);
        if (ca != cb || !ca)
            return ca - cb;
    }
}

static int StrListIndexCompare(const void *a, const void *b)
{
    return StrListCompare((const char *)a, (const char *)b);
}

int StrListRoom(const StrList *list)
{
    // The storage's own capacity: "Size" may have been written since.
    return list->slStorage ? (int)(list->slStorage + ResStrSize(list->slStorage) - list->slEnd) : 0;
}

void StrListClear(StrList *list)
{
    if (!list)
        return;
    // The storage and its capacity stay; only the contents and the indexes are emptied.
    list->slCount = 0;
    list->slModifiedTime = SystemGetTime();
    list->slEnd = list->slStorage;
    if (list->slStorage) {
        list->slStorage[0] = 0;
        if (ResStrSize(list->slStorage) > 1)
            list->slStorage[1] = 0;
        if (list->slIndexed)
            IndexClear(&list->slPositionIndex);
        if (!list->slDuplicate)
            IndexClear(&list->slSortedIndex);
    }
}

char *StrListAppend(StrList *list, const char *text)
{
    // Null is returned for empty text, for a duplicate in a list that refuses them, and when the
    // room runs out.
    if (!list || !text || !text[0])
        return nullptr;
    if (!list->slStorage)
        StrListCreateStorage(list);
    if (!list->slDuplicate && IndexFind(&list->slSortedIndex, text, StrListIndexCompare, nullptr))
        return nullptr;
    size_t length = strlen(text);
    // Example: "abc" needs 3 + 4 + 2 = 9 bytes, that is the tag, the text, its zero and the zero
    // after the last entry.
    if ((size_t)StrListRoom(list) < length + STRLIST_TAG_SIZE + 2) {
        LogPrintf(LOG_WARNING, "StrListAppend: StrList '%s' is out of space!\n", ResNameOf(&list->slRes));
        return nullptr;
    }
    list->slModifiedTime = SystemGetTime();
    char *entry = list->slEnd;
    // Every new entry starts with the tag -1.
    int32_t tag = -1;
    memcpy(entry, &tag, STRLIST_TAG_SIZE);
    char *stored = entry + STRLIST_TAG_SIZE;
    memcpy(stored, text, length + 1);
    list->slCount++;
    if (list->slIndexed)
        IndexAppend(&list->slPositionIndex, stored);
    if (!list->slDuplicate)
        IndexInsert(&list->slSortedIndex, stored, StrListIndexCompare);
    list->slEnd = stored + length + 1;
    *list->slEnd = 0;
    return entry;
}

int StrListFirst(StrList *list, StrListIter *it)
{
    if (!list || list->slCount <= 0 || !list->slStorage) {
        it->sliText = nullptr;
        it->sliPosition = -1;
        return 0;
    }
    it->sliPosition = 0;
    // Without a position index, the first text lies just past the first tag.
    it->sliText = list->slIndexed ? (char *)list->slPositionIndex.items[0] : list->slStorage + STRLIST_TAG_SIZE;
    return 1;
}

int StrListNext(StrList *list, StrListIter *it)
{
    if (!it || !it->sliText)
        return 0;
    it->sliPosition++;
    if (list->slIndexed) {
        if (it->sliPosition >= list->slPositionIndex.count) {
            it->sliText = nullptr;
            return 0;
        }
        it->sliText = (char *)list->slPositionIndex.items[it->sliPosition];
        return 1;
    }
    // Just past the text's zero lies the next entry's tag, or slEnd after the last entry.
    char *next = it->sliText + strlen(it->sliText) + 1;
    if (next >= list->slEnd) {
        it->sliText = nullptr;
        it->sliPosition = -1;
        return 0;
    }
    it->sliText = next + STRLIST_TAG_SIZE;
    return 1;
}

const char *StrListAt(StrList *list, int position)
{
    if (!list->slIndexed)
        ResFatal("StrListAt requires an indexed StrList\n");
    // Beyond being indexed, an unread list or a position outside 0 to count - 1 gives "".
    if (!list->slStorage || position < 0 || position >= list->slPositionIndex.count)
        return "";
    return (const char *)list->slPositionIndex.items[position];
}

char *StrListEntryTag(StrList *list, const char *text)
{
    // Pure pointer arithmetic: the text must be one stored in this list.
    return (char *)text - STRLIST_TAG_SIZE;
}

int StrListTagGet(StrList *list, const char *text)
{
    int32_t tag;
    // Tags are not aligned, so they are copied with memcpy rather than read through a cast.
    memcpy(&tag, StrListEntryTag(list, text), STRLIST_TAG_SIZE);
    return tag;
}

void StrListTagSet(StrList *list, const char *text, int tag)
{
    int32_t value = tag;
    memcpy(StrListEntryTag(list, text), &value, STRLIST_TAG_SIZE);
}

// Addresses in the index that lay behind the removed entry move back with it.
static void StrListIndexShift(Index *index, char *from, size_t by)
{
    // Only addresses after the removed text move; those before it stay valid.
    for (int i = 0; i < index->count; i++)
        if ((char *)index->items[i] > from)
            index->items[i] = (char *)index->items[i] - by;
}

int StrListDelete(StrList *list, const char *text)
{
    if (!list || !text)
        return list ? list->slCount : 0;
    StrListIter it;
    int found = StrListFirst(list, &it);
    // A linear search that finds the first match ignoring case, for every kind of list.
    while (found && StrListCompare(it.sliText, text) != 0)
        found = StrListNext(list, &it);
    if (!found)
        return list->slCount;
    char *stored = it.sliText;
    // The indexes are updated before the memmove, while the text at stored is still in place for
    // IndexDelete's comparison.
    if (list->slIndexed) {
        if (it.sliPosition >= 0 && it.sliPosition < list->slPositionIndex.count)
            IndexDeleteElement(&list->slPositionIndex, it.sliPosition, false);
        else
            LogPrintf(LOG_ERROR, "IndexDeleteElement (%s): element not found\n", list->slPositionIndex.name);
    }
    if (!list->slDuplicate)
        IndexDelete(&list->slSortedIndex, stored, StrListIndexCompare);
    // Example: with entries "a" and "bc", deleting "a" removes 1 + 1 + 4 = 6 bytes, so the address
    // of "bc" moves back 6.
    size_t size = strlen(stored) + 1 + STRLIST_TAG_SIZE;
    char *entry = stored - STRLIST_TAG_SIZE;
    // The bytes behind the entry move forward; the closing zero is then written at the new slEnd.
    memmove(entry, entry + size, (size_t)(list->slEnd - (entry + size)));
    if (list->slIndexed)
        StrListIndexShift(&list->slPositionIndex, stored, size);
    if (!list->slDuplicate)
        StrListIndexShift(&list->slSortedIndex, stored, size);
    list->slEnd -= size;
    *list->slEnd = 0;
    return --list->slCount;
}

// ---- the "List" property ----

// Reads characters with one character of look-back.
struct StrListReader {
    XFile *file;
    // A second quote after a quote must be checked, and a character that is not one is kept here
    // to be read next.
    int pending; // a character to read again, or -1
};

static int StrListReadChar(StrListReader *rd)
{
    if (rd->pending >= 0) {
        int c = rd->pending;
        rd->pending = -1;
        return c;
    }
    return ResPropReadChar(rd->file);
}

static int StrListSkipSpace(StrListReader *rd)
{
    int c;
    do
        c = StrListReadChar(rd);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    return c;
}

[[noreturn]] static void StrListReadFatal(XFile *file, const char *what)
{
    ResFatal("StrListReadList: %s:%d %s\n", ResPropFileName(file), XFileLineNumber(file), what);
}

static void StrListUnexpected(XFile *file, int c)
{
    ResFatal("StrListReadList: %s:%d I didn't expect to see a '%c' here...\n", ResPropFileName(file),
             XFileLineNumber(file), c);
}

static int StrListReadList(Res *r, const char *name, XFile *file, int flags)
{
    StrList *list = (StrList *)r;
    StrListCreateStorage(list);
    // Reading replaces the current contents instead of appending to them.
    StrListClear(list);
    StrListReader rd = {file, -1};
    if (StrListSkipSpace(&rd) != '{')
        StrListReadFatal(file, "List properties must begin with a '{'");
    // The length never exceeds the weight, which is capped at STRLIST_ENTRY_MAX, so an entry plus
    // its zero always fits this static buffer.
    static char entry[STRLIST_ENTRY_MAX + 1];
    bool expectEntry = true;
    for (;;) {
        int c = StrListSkipSpace(&rd);
        if (c == '}')
            break;
        // After an entry only ',' or '}' may follow. A trailing comma before '}' is accepted, and
        // so is "{}".
        if (!expectEntry) {
            if (c != ',')
                StrListUnexpected(file, c);
            expectEntry = true;
            continue;
        }
        if (c != '"')
            StrListUnexpected(file, c);
        int length = 0, weight = 0;
        for (;;) {
            c = StrListReadChar(&rd);
            if (c == '"') {
                int next = StrListReadChar(&rd);
                // A doubled quote stands for one quote in the text; any other character is held
                // back as the end of the entry.
                if (next != '"') {
                    rd.pending = next;
                    break;
                }
            }
            // A '%' counts twice against the limit: a text of 4095 '%' signs already weighs 8190.
            weight += c == '%' ? 2 : 1;
            if (weight > STRLIST_ENTRY_MAX)
                ResFatal("StrListReadList: %s:%d String too large, max size is %d bytes.\n", ResPropFileName(file),
                         XFileLineNumber(file), STRLIST_ENTRY_MAX + 1);
            entry[length++] = (char)c;
        }
        entry[length] = 0;
        // Append skips an empty text, a refused duplicate, or a text with no room left, so the
        // entry is dropped without stopping the read.
        StrListAppend(list, entry);
        expectEntry = false;
    }
    if (StrListSkipSpace(&rd) != ';')
        StrListReadFatal(file, "List properties must end with a ';'");
    return 1;
}

static int StrListWriteList(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    StrList *list = (StrList *)r;
    XFileIndent(file, 2);
    XFilePrintf(file, "{\n");
    StrListIter it;
    for (int more = StrListFirst(list, &it); more;) {
        XFileWriteQuoted(file, it.sliText);
        more = StrListNext(list, &it);
        // A comma follows every entry except the last.
        XFilePrintf(file, more ? ",\n" : "\n");
    }
    XFileIndent(file, -2);
    XFilePrintf(file, "}");
    return 1;
}

// ---- filling and saving ----

// Whether the name's extension (after its last '.') is one of the filter's.
static bool StrListFilterMatch(const char *name, const char *filter)
{
    if (!filter || !filter[0])
        return true;
    // Example: "pic.PCX" with "pcx|bmp" gives the extension "PCX", which matches the first piece
    // of length 3. A name without a dot only matches an empty piece, as in "pcx|".
    const char *dot = strrchr(name, '.');
    const char *ext = dot ? dot + 1 : "";
    for (const char *p = filter;;) {
        const char *bar = strchr(p, '|');
        size_t n = bar ? (size_t)(bar - p) : strlen(p);
        if (n <= STRLIST_FILTER_EXT_MAX && strlen(ext) == n && strncasecmp(ext, p, n) == 0)
            return true;
        if (!bar)
            return false;
        p = bar + 1;
    }
}

void StrListLoadDir(StrList *list, const char *dir, const char *filter)
{
    // If the directory cannot be opened, nothing is appended.
    if (!list || !dir || !XDirOpen(dir, nullptr))
        return;
    while (const char *name = XDirEntry(-1, nullptr, nullptr, nullptr))
        if (StrListFilterMatch(name, filter))
            StrListAppend(list, name);
    XDirClose();
}

int StrListToFile(StrList *list, const char *path)
{
    XFile *file = nullptr;
    // The result is 0 only when the list, the path or the open fails.
    if (!list || !path || XFileOpen(&file, path, XFILE_FLAG_WRITE) != XFILE_STATUS_OK)
        return 0;
    StrListIter it;
    for (int more = StrListFirst(list, &it); more; more = StrListNext(list, &it)) {
        XFileWrite(file, it.sliText, (int)strlen(it.sliText), nullptr);
        XFileWrite(file, "\r\n", 2, nullptr);
    }
    XFileClose(&file);
    return 1;
}

void StrListLoadCSVColumn(StrList *list, CSV *table, const char *columnName)
{
    if (!list || !table)
        return;
    int column = CSVColumn(table, columnName);
    // An unknown column appends nothing; each data row's cell then goes through StrListAppend,
    // which drops empty cells.
    if (column < 0)
        return;
    for (int row = 0; row < CSVGetRowCount(table); row++)
        StrListAppend(list, CSVGetStr(table, columnName, row));
}
