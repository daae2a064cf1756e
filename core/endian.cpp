// Endian: reports the byte order the engine runs with; readers swap a field
// only when its file declares big-endian order.
#include "core/endian.h"

#include <bit>

#include "core/log.h"

static_assert(std::endian::native == std::endian::little, "the engine runs on little-endian machines only");

void EndianInit()
{
    LogPrintf(LOG_BOOT, "EndianInit: Architecture is little endian\n");
}
