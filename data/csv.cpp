// CSV tables: the reader (line ends of any platform fold to one, quoted
// entries may hold commas, line ends and doubled quotes) and the lookups by
// column name. Every cell is its own ResStr in the table's pool; the cell of
// column c in data row r is entry c + columns * (r + 1).
#include "data/csv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "fs/xfile.h"
#include "res/resprop.h"
#include "res/restype.h"

// Starting byte size handed to IndexInit for each table's cell index.
enum { CSV_INDEX_BYTES = 4096 };

// Set by the first CSVTypeID call and reset to -1 when the type is uninitialised, so a later
// CSVTypeID call registers the type again.
static int csvTypeID = -1;
// Tables whose cell index holds heap memory, freed at shutdown if no release
// freed them before.
static std::vector<ResID> csvLive;

static ResPropDesc csvProps[] = {
    {.pdName = "RowMax",
     .pdOffset = offsetof(CSV, csvColumns),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_DERIVED},
    {.pdName = "ColumnMax",
     .pdOffset = offsetof(CSV, csvRows),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_DERIVED},
    {},
};

// ---- the type ----

static Res *CSVAllocProc(const char *name, ResID id, int flags)
{
    CSV *table = (CSV *)ResRecordAlloc((int)sizeof(CSV));
    // Every table gets its cell index when it is allocated, even one that is never read; a null
    // name gives the index the empty name.
    IndexInit(&table->csvCells, CSV_INDEX_BYTES, name ? name : "", 0);
    return &table->csvRes;
}

static void CSVFreeProc(Res *r)
{
    // IndexFree is called only for an index still in the created state, because both CSVUnInit and
    // a release end up here.
    Index *cells = &((CSV *)r)->csvCells;
    if (cells->state == INDEX_STATE_CREATED)
        IndexFree(cells);
    // The table's ID leaves csvLive, so CSVUnInit does not visit it again.
    csvLive.erase(std::remove(csvLive.begin(), csvLive.end(), r->rID), csvLive.end());
}

void CSVUnInit()
{
    std::vector<ResID> live;
    // The live list is swapped out first: each CSVFreeProc call then erases from an empty csvLive,
    // and the loop never walks a vector that is being changed. IDs that no longer resolve to a
    // table are skipped.
    live.swap(csvLive);
    for (ResID id : live)
        if (CSV *table = CSVOf(ResByID(id)))
            CSVFreeProc(&table->csvRes);
}

void (*csvShortRowProc)(const char *name, int line, int entries, int columns);

static void CSVInitProc(Res *r, int flags)
{
    ResBaseInit(r, flags);
    // The table is recorded as live as soon as its base is set up; a table with no name stays
    // empty and reads no file.
    csvLive.push_back(r->rID);
    const char *name = ResNameOf(r);
    if (!name || !name[0])
        return;
    XFile *file = nullptr;
    int status = XFileOpen(&file, name, XFILE_FLAG_READ);
    // Any status other than XFILE_STATUS_OK is fatal, so CSVRead always gets an open file.
    if (status != XFILE_STATUS_OK)
        ResFatal("CSVInitProc: %s - XFile error %s\n", name, XFileStatusText(status));
    CSVRead((CSV *)r, r, file);
    XFileClose(&file);
}

static void CSVTypeUnInit()
{
    csvTypeID = -1;
}

int CSVTypeID()
{
    if (csvTypeID < 0) {
        // Created only once, with the "csv" extension registered for the type.
        csvTypeID = ResTypeCreate("CSV", RESTYPE_VIRTUAL, csvProps, CSVAllocProc, CSVFreeProc, CSVInitProc, nullptr,
                                  nullptr, nullptr, -1);
        ResTypeExtRegister("csv", csvTypeID);
        ResTypeSetUnInitProc(csvTypeID, CSVTypeUnInit);
    }
    return csvTypeID;
}

CSV *CSVOf(Res *r)
{
    return (CSV *)ResOfType(r, csvTypeID);
}

// ---- reading ----

static const int CSV_EOF = -1;

// One byte of the file, or CSV_EOF. Read-only files are memory images.
static int CSVGetByte(XFile *file)
{
    // A memory image is read in place: the position advances, and reaching xfSize gives CSV_EOF.
    if (file->xfImage)
        return file->xfPosition < file->xfSize ? (unsigned char)file->xfImage[file->xfPosition++] : CSV_EOF;
    unsigned char c;
    return XFileRead(file, &c, 1, nullptr) == 1 ? c : CSV_EOF;
}

// Steps back exactly one byte. CSVGetChar uses it to return a line-end byte that did not pair with
// the one before.
static void CSVGetByteBack(XFile *file)
{
    if (file->xfImage)
        file->xfPosition--;
    else
        XFileSeek(file, -1, SEEK_CUR);
}

// Bytes the last character took: a folded line end may take two.
static int csvLastWidth;

// Steps back the whole last character, so a folded "\r\n" (width 2) is read again as a single
// "\n".
static void CSVUnget(XFile *file)
{
    if (file->xfImage)
        file->xfPosition -= csvLastWidth;
    else
        XFileSeek(file, -csvLastWidth, SEEK_CUR);
}

// One character with "\r", "\r\n" and "\n\r" folded to "\n".
static int CSVGetChar(XFile *file)
{
    // Traces: "\r\n" gives '\n' with width 2; "\r\r" gives '\n' with width 1 and puts the second
    // '\r' back; a lone "\n" at end of file gives '\n' with nothing put back.
    int c = CSVGetByte(file);
    csvLastWidth = 1;
    if (c != '\r' && c != '\n')
        return c;
    int next = CSVGetByte(file);
    if (next == (c == '\r' ? '\n' : '\r'))
        csvLastWidth = 2;
    else if (next != CSV_EOF)
        CSVGetByteBack(file);
    return '\n';
}

int CSVReadEntry(CSV *table, XFile *file, char *buffer, int size, int *outLength)
{
    int length = 0;
    bool cut = false;
    // Keeps at most size - 1 characters, leaving room for the zero. Later characters only set cut,
    // so reading still runs to the entry's end and the next call starts at the next entry.
    auto store = [&](int c) {
        if (length < size - 1)
            buffer[length++] = (char)c;
        else
            cut = true;
    };
    *outLength = 0;
    buffer[0] = 0;
    int c = CSVGetChar(file);
    if (c == CSV_EOF)
        return CSV_END_OF_FILE;
    // A line end at the start of an entry ends the row. The run of line ends after it is swallowed
    // and the next row's first character is put back, so blank lines never yield empty rows.
    if (c == '\n') {
        do
            c = CSVGetChar(file);
        while (c == '\n');
        if (c != CSV_EOF)
            CSVUnget(file);
        return CSV_END_OF_ROW;
    }
    // Quote trace: "a""b" stores a, then toggles out of the quote on the second quote, then stores
    // the third quote and toggles back in, then stores b. The result is a"b.
    if (c == '"') {
        bool inQuote = true;
        for (;;) {
            c = CSVGetChar(file);
            if (c == CSV_EOF) {
                if (inQuote)
                    ResFatal("CSVReadEntry: %s - Unexpected end of file in quoted string\n",
                             ResNameOf(&table->csvRes));
                break;
            }
            if (c == '"') {
                if (!inQuote)
                    store(c);
                inQuote = !inQuote;
                continue;
            }
            // Outside quotes, text after a closing quote is still kept: "ab"cd reads as abcd.
            if (!inQuote && (c == ',' || c == '\n'))
                break;
            store(c);
        }
    } else {
        // Unquoted entries run to a comma, a line end or the end of file, keeping spaces.
        while (c != CSV_EOF && c != ',' && c != '\n') {
            store(c);
            c = CSVGetChar(file);
        }
    }
    // The line end that ended the entry is put back, so the next call returns CSV_END_OF_ROW; a
    // comma is consumed.
    if (c == '\n')
        CSVUnget(file);
    buffer[length] = 0;
    *outLength = length;
    if (cut)
        LogPrintf(LOG_WARNING, "CSVReadEntry: %s - entry longer than %d characters cut in row %d\n",
                  ResNameOf(&table->csvRes), size - 1, table->csvRows);
    return CSV_ENTRY;
}

static void CSVAppendCell(CSV *table, const char *text, int length)
{
    // Each cell is its own string from the table's pool, sized to its text plus the zero.
    char *cell = ResStrAllocFor(&table->csvRes, length + 1);
    memcpy(cell, text, (size_t)length);
    cell[length] = 0;
    IndexAppend(&table->csvCells, cell);
}

void CSVRead(CSV *table, Res *r, XFile *file)
{
    // All calls share this one static buffer, so an entry keeps at most CSV_ENTRY_SIZE - 1
    // characters.
    static char buffer[CSV_ENTRY_SIZE];
    const char *name = ResNameOf(r);
    int entries = 0;
    for (;;) {
        int length = 0;
        int answer = CSVReadEntry(table, file, buffer, CSV_ENTRY_SIZE, &length);
        if (answer == CSV_ENTRY) {
            CSVAppendCell(table, buffer, length);
            entries++;
            continue;
        }
        if (answer == CSV_END_OF_FILE)
            break;
        // A row of no entries (the file began with a line end) is no row.
        if (entries == 0)
            continue;
        // The first row with entries is the header and fixes the column count; csvRows counts rows
        // including the header.
        if (table->csvRows == 0) {
            table->csvColumns = entries;
        } else if (entries > table->csvColumns) {
            ResFatal("CSVRead: Mismatched # of columns (got %d, expected %d) in row %d of %s\n", entries,
                     table->csvColumns, table->csvRows - 1, name);
        } else {
            // A short row is reported, then padded with empty cells so every row keeps exactly
            // csvColumns cells.
            if (entries < table->csvColumns && csvShortRowProc)
                csvShortRowProc(name, XFileLineNumber(file) - 1, entries, table->csvColumns);
            for (; entries < table->csvColumns; entries++)
                CSVAppendCell(table, "", 0);
        }
        table->csvRows++;
        entries = 0;
    }
    // A file whose only row has no line end also ends here: its cells stay in the index, but
    // csvColumns and csvRows remain 0.
    if (table->csvColumns == 0) {
        LogPrintf(LOG_WARNING, "CSVRead: No data in %s\n", name);
        return;
    }
    // The last row, when it has no line end, is never counted or padded in the loop. Example:
    // "a,b\n1,2" leaves 4 cells and 2 columns, so csvRows becomes 2. A short unterminated last row
    // leaves a remainder.
    int cells = table->csvCells.count;
    if (cells % table->csvColumns != 0)
        ResFatal("CSVRead: Impossible # of columns (%d entries / %d columns = non-zero remainder) in last row of "
                 "%s\n",
                 cells, table->csvColumns, name);
    table->csvRows = cells / table->csvColumns;
}

// ---- lookups ----

int CSVColumn(CSV *table, const char *columnName)
{
    if (!columnName)
        return -1;
    // Only the header row is searched; with repeated names the first one wins.
    for (int c = 0; c < table->csvColumns && c < table->csvCells.count; c++)
        if (strcasecmp((const char *)table->csvCells.items[c], columnName) == 0)
            return c;
    return -1;
}

// The cell's address in the index, in 64 bits: a row from a script may be
// anything up to INT_MAX.
static const char *CSVCell(CSV *table, int column, int row)
{
    // Example: with 3 columns, column 1 of data row 0 is entry 1 + 3 * 1 = 4. Addresses past the
    // last cell give "".
    int64_t at = (int64_t)column + (int64_t)table->csvColumns * ((int64_t)row + 1);
    return at < table->csvCells.count ? (const char *)table->csvCells.items[at] : "";
}

const char *CSVGetStr(CSV *table, const char *columnName, int row)
{
    // A null name or negative row gives "", and an unknown column gives nullptr.
    if (!columnName || row < 0)
        return "";
    int column = CSVColumn(table, columnName);
    return column < 0 ? nullptr : CSVCell(table, column, row);
}

int CSVGetInt(CSV *table, const char *columnName, int row)
{
    const char *text = CSVGetStr(table, columnName, row);
    // A missing column and text that is not a number both give 0.
    return text ? atoi(text) : 0;
}

int CSVSearch(CSV *table, const char *columnName, const char *key)
{
    if (!key)
        return -1;
    int column = CSVColumn(table, columnName);
    if (column < 0)
        return -1;
    int64_t cells = table->csvCells.count;
    int row = 0;
    // Steps down the column from the first data row, csvColumns entries at a time, and returns the
    // first row that matches ignoring case.
    for (int64_t at = column + (int64_t)table->csvColumns; at < cells; at += table->csvColumns, row++)
        if (strcasecmp((const char *)table->csvCells.items[at], key) == 0)
            return row;
    return -1;
}

int CSVGetRowCount(CSV *table)
{
    // The header is not counted; a table with no rows read gives -1.
    return table->csvRows - 1;
}
