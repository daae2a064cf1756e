// String tables: the bytes are a language file read into a new table,
// whose texts are then looked up.
#include "fuzz/fuzz_common.h"

#include "data/strtable.h"

static void Read(const char *name)
{
    // A fresh set of tables each time, so the text pool does not grow.
    StrTableUnInit();
    StrTableInit();
    StrTableSelect(StrTableCreate("language_table"));
    StrTableRead(name);
    for (int id = 0; id < 4; id++)
        StrTableGet(id);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.txt", data, size, Read);
    return 0;
}
