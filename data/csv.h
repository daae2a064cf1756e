// CSV: a table read once from a comma-separated text file. The first row
// names the columns; cells are looked up by column name (ignoring case) and
// data row, and a column can be searched for a key.
#pragma once
#include "core/index.h"
#include "res/res.h"

struct XFile;

enum { CSV_ENTRY_SIZE = 16384 };

// CSVReadEntry's answers.
enum { CSV_ENTRY = 0, CSV_END_OF_ROW = 1, CSV_END_OF_FILE = 2 };

struct CSV {
    Res csvRes;
    Index csvCells; // ResStr texts, row by row, header row first
    int csvColumns; // "RowMax"
    int csvRows;    // "ColumnMax": rows including the header
};

int CSVTypeID();
// Frees the cells of the tables still alive: before the resource pools go.
void CSVUnInit();
// The resource as a table, or null.
CSV *CSVOf(Res *r);

void CSVRead(CSV *table, Res *r, XFile *file);
int CSVReadEntry(CSV *table, XFile *file, char *buffer, int size, int *outLength);

// The column of that name (ignoring case), or -1.
int CSVColumn(CSV *table, const char *columnName);
const char *CSVGetStr(CSV *table, const char *columnName, int row);
int CSVGetInt(CSV *table, const char *columnName, int row);
int CSVSearch(CSV *table, const char *columnName, const char *key);
int CSVGetRowCount(CSV *table);

// Called for each row the reader fills up with empty entries because it has
// fewer than the table's columns (line: the row's line in the file). The
// engine accepts such rows; the checking tool reports them. Null: nothing.
extern void (*csvShortRowProc)(const char *name, int line, int entries, int columns);
