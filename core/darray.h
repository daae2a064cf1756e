// DArray: a contiguous growable array of fixed-size elements, named for
// diagnostics. Element storage may move when the array grows.
#pragma once

struct DArray {
    void *items;      // null until first growth
    char name[256];
    int elemSize;
    int capacity;     // bytes of storage
    int count;
};

void DArrayInit(DArray *array, int elemSize, const char *name);
void DArrayGrow(DArray *array, int n);
int DArrayAdd(DArray *array);
void DArrayShrink(DArray *array, int n);
void DArrayClear(DArray *array);
void DArrayFree(DArray *array);

static inline void *DArrayGet(DArray *array, int i)
{
    return (char *)array->items + (long)i * array->elemSize;
}
