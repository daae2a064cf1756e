// Heap wrappers with accounting: every dynamic allocation of the engine goes
// through here, so the live total is known and a failure ends the program.
#pragma once
#include <cstddef>
#include <cstdint>

void *MemAlloc(size_t size);
// Frees and returns null so callers can clear their reference in one statement.
// The absolute value of size is subtracted from the total.
void *MemFree(void *ptr, long size);
void *MemRealloc(void *ptr, size_t newSize, size_t oldSize);
// Growth rule of every growable list: when the needed count does not fit below
// capacity / elemSize, the capacity doubles until it does, then reallocates.
void *MemReallocDouble(void *ptr, int elemSize, int needed, int *capacityBytes);

// Bytes currently held through the wrappers (safe to read and update from the
// audio thread as well as the main thread).
int64_t MemTotal();
