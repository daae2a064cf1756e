// Heap wrappers with accounting. Allocation failure is fatal here, so no
// caller ever sees a null result.
#include "core/mem.h"

#include <atomic>
#include <cstdlib>

#include "core/log.h"
#include "core/system.h"

// Updated from the main thread and the wave output thread alike.
static std::atomic<int64_t> memTotal{0};

int64_t MemTotal()
{
    return memTotal.load(std::memory_order_relaxed);
}

void *MemAlloc(size_t size)
{
    // A request for 0 bytes allocates 1, so a real pointer comes back while the total grows by 0.
    void *p = malloc(size ? size : 1);
    if (!p) {
        LogPrintf(LOG_ERROR, "malloc failure: dying a horrible death...\n");
        SystemExit(SYSTEM_EXIT_MALLOC);
    }
    memTotal.fetch_add((int64_t)size, std::memory_order_relaxed);
    return p;
}

void *MemFree(void *ptr, long size)
{
    if (ptr)
        free(ptr);
    // Null ptr still subtracts size, so the caller's figure must match what was counted, or the
    // total drifts.
    memTotal.fetch_sub(size < 0 ? -(int64_t)size : (int64_t)size, std::memory_order_relaxed);
    return nullptr;
}

void *MemRealloc(void *ptr, size_t newSize, size_t oldSize)
{
    // The old size leaves the total before reallocating; with a null ptr the caller passes 0.
    memTotal.fetch_sub((int64_t)oldSize, std::memory_order_relaxed);
    void *p = realloc(ptr, newSize ? newSize : 1);
    if (!p) {
        LogPrintf(LOG_ERROR, "realloc double failure: dying a horrible death...\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    memTotal.fetch_add((int64_t)newSize, std::memory_order_relaxed);
    return p;
}

void *MemReallocDouble(void *ptr, int elemSize, int needed, int *capacityBytes)
{
    // elemSize 8 and capacity 64 hold 8 slots: needed 7 returns ptr unchanged, needed 8 doubles to
    // 128.
    if (ptr && needed < *capacityBytes / elemSize)
        return ptr;
    // A null ptr counts as 0 old bytes, since the capacity may be a preset figure that was never
    // allocated, as IndexInit sets it.
    int oldCapacity = ptr ? *capacityBytes : 0;
    // Without this floor a capacity of 0 would double to 0 forever.
    if (*capacityBytes < elemSize)
        *capacityBytes = elemSize;
    while (*capacityBytes / elemSize <= needed) {
        // Doubling stops before the int capacity can overflow.
        if (*capacityBytes > (1 << 30)) {
            LogPrintf(LOG_ERROR, "realloc double failure: dying a horrible death...\n");
            SystemExit(SYSTEM_EXIT_FATAL);
        }
        *capacityBytes *= 2;
    }
    return MemRealloc(ptr, (size_t)*capacityBytes, (size_t)oldCapacity);
}
