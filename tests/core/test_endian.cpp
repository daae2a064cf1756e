// Endian: the start-up line and the byte swaps used by file readers.
#include "core/endian.h"
#include "log_fixture.h"

namespace {

class EndianTest : public LogDirTest {};

TEST_F(EndianTest, AnnouncesOrderAndSwapsBytes)
{
    EndianInit();
    EXPECT_EQ(LogFile("boot.log"), "bt!: EndianInit: Architecture is little endian\n");
    EXPECT_EQ(EndianSwap16(0x1234), 0x3412);
    EXPECT_EQ(EndianSwap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(EndianSwap32(0x80000001u), 0x01000080u);
}

}  // namespace
