// The resource modules started and stopped in start-up order, for tests and
// benchmarks that run them without the whole engine: the pools and tables they
// use, a resource pool of the given size and the current string table
// "language_table". Files (scratch buffers, 256-byte strings, archives and
// files) must be running already.
#pragma once
#include "core/hash.h"
#include "core/splay.h"
#include "data/strtable.h"
#include "res/res.h"
#include "res/restype.h"

inline void ResModulesStart(int megabytes)
{
    SplayTreeNodePoolInit();
    ResTypeInit();
    HashTableEntryPoolInit();
    StrTableInit();
    ResInit(megabytes);
    StrTableSelect(StrTableCreate("language_table"));
}

inline void ResModulesStop()
{
    ResUnInit();
    SplayTreeNodePoolUnInit();
    ResTypeUnInit();
    StrTableUnInit();
    HashTableEntryPoolUnInit();
}
