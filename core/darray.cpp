// DArray: contiguous growable arrays of fixed-size records, addressed by
// position. Storage is taken on the first growth and doubles from then on.
#include "core/darray.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/system.h"

void DArrayInit(DArray *array, int elemSize, const char *name)
{
    memset(array, 0, sizeof(*array));
    array->elemSize = elemSize;
    // The smallest power of two not below eight elements.
    array->capacity = 1;
    while (array->capacity < 8 * elemSize)
        array->capacity *= 2;
    snprintf(array->name, sizeof(array->name), "%s", name ? name : "");
}

void DArrayGrow(DArray *array, int n)
{
    array->items = MemReallocDouble(array->items, array->elemSize, n, &array->capacity);
    if (array->count < n)
        array->count = n;
}

int DArrayAdd(DArray *array)
{
    int pos = array->count;
    DArrayGrow(array, pos + 1);
    return pos;
}

void DArrayShrink(DArray *array, int n)
{
    if (n < 0) {
        LogPrintf(LOG_ERROR, "DArrayShrink: cant shrink %s smaller than zero!\n", array->name);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (n > array->count) {
        LogPrintf(LOG_ERROR, "DArrayShrink: cant shrink %s so that it's bigger than %d!\n",
                  array->name, array->count);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    array->count = n;
}

void DArrayClear(DArray *array)
{
    array->count = 0;
}

void DArrayFree(DArray *array)
{
    if (array->items)
        MemFree(array->items, array->capacity);
    memset(array, 0, sizeof(*array));
}
