// CSV tables: the bytes are a table file loaded as a CSV resource, then
// looked up by its first column.
#include "fuzz/fuzz_common.h"

#include "data/csv.h"
#include "res/res.h"

static void Read(const char *name)
{
    CSV *table = CSVOf(ResAlloc(name, 0));
    if (!table)
        return;
    int rows = CSVGetRowCount(table);
    for (int row = 0; row < rows && row < 8; row++)
        CSVGetStr(table, "name", row);
    CSVSearch(table, "name", "a");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.csv", data, size, Read);
    return 0;
}
