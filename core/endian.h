// Endian: the machine's byte order, announced at start-up, and the swaps file
// readers apply to fields stored in the other order.
#pragma once
#include <cstdint>

void EndianInit();

static inline uint16_t EndianSwap16(uint16_t v)
{
    return (uint16_t)((v >> 8) | (v << 8));
}

static inline uint32_t EndianSwap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
