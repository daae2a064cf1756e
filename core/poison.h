// Poisoning of memory that a pool has taken back. In AddressSanitizer builds
// every pool of the engine (resource pools above their top, BAlloc records on
// the free list, free deck nodes) marks the bytes it holds unused as poisoned,
// so a read or write through a stale pointer stops the program at the faulty
// access instead of corrupting the next owner's data; handing the bytes out
// again lifts the poison. In other builds these are empty.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VORLO_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLO_POISON 1
#endif
#endif

#ifdef VORLO_POISON
#include <sanitizer/asan_interface.h>

constexpr bool poisonEnabled = true;

// Marks [p, p + size) as not to be touched.
inline void PoisonRegion(const void *p, size_t size)
{
    ASAN_POISON_MEMORY_REGION(p, size);
}

// Makes [p, p + size) usable again.
inline void UnpoisonRegion(const void *p, size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(p, size);
}

// Whether the byte at p is poisoned (for tests).
inline bool PoisonedAt(const void *p)
{
    return __asan_address_is_poisoned(p) != 0;
}
#else
constexpr bool poisonEnabled = false;

inline void PoisonRegion(const void *, size_t) {}
inline void UnpoisonRegion(const void *, size_t) {}
inline bool PoisonedAt(const void *)
{
    return false;
}
#endif
