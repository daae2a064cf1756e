// Scratch buffers: pooled requests and heap misses, the depth statistics,
// the poison on buffers handed back, and the shutdown report.
#include <cstring>
#include <string>

#include "core/mem.h"
#include "core/poison.h"
#include "core/scratch.h"
#include "log_fixture.h"

namespace {

class ScratchTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        ScratchInit();
    }

    std::string StatsText()
    {
        char text[256];
        return ScratchStatsText(text, sizeof(text));
    }
};

TEST_F(ScratchTest, LargeRequestsMissToTheHeap)
{
    int64_t before = MemTotal();
    char *big = (char *)ScratchAlloc(200000);
    EXPECT_EQ(MemTotal(), before + 200000);
    memset(big, 1, 200000);
    ScratchFree(big, 200000);
    EXPECT_EQ(MemTotal(), before);
    ScratchStats stats = ScratchGetStats();
    EXPECT_EQ(stats.misses, 1);
    EXPECT_EQ(stats.hits, 0);
    ScratchUnInit();
}

TEST_F(ScratchTest, DepthCountsBuffersAliveAtEachRequest)
{
    char *a = (char *)ScratchAlloc(SCRATCH_RECORD_SIZE);   // depth 1
    EXPECT_EQ(a[0], 0);
    memset(a, 1, SCRATCH_RECORD_SIZE);
    char *b = (char *)ScratchAlloc(10);                    // depth 2
    EXPECT_EQ(b[0], 0);
    void *c = ScratchAlloc(SCRATCH_RECORD_SIZE + 1);       // a miss, depth 3
    ScratchFree(c, SCRATCH_RECORD_SIZE + 1);
    ScratchFree(a, SCRATCH_RECORD_SIZE);
    ScratchFree(b, 10);
    void *d = ScratchAlloc(1);                             // depth 1 again
    ScratchFree(d, 1);
    EXPECT_EQ(StatsText(), "1 misses, 3 hits, 4 num, 1.750000 depth, 3 worst depth");
    ScratchUnInit();
    EXPECT_EQ(LogFile("boot.log"), "bt!: ScratchUnInit: UnInitializing Scratch Buffer\n"
                                   "bt!: ScratchUnInit: 1 misses, 3 hits, 4 num, 1.750000 depth, 3 worst depth\n");
}

// In sanitizer builds a pooled buffer handed back is poisoned in full until
// the pool hands it out again.
TEST_F(ScratchTest, BuffersHandedBackArePoisoned)
{
    if (!poisonEnabled)
        GTEST_SKIP() << "poisoning needs AddressSanitizer";
    char *a = (char *)ScratchAlloc(100);
    EXPECT_FALSE(PoisonedAt(a + SCRATCH_RECORD_SIZE - 1));
    ScratchFree(a, 100);
    EXPECT_TRUE(PoisonedAt(a) && PoisonedAt(a + SCRATCH_RECORD_SIZE - 1));
    char *b = (char *)ScratchAlloc(SCRATCH_RECORD_SIZE);
    EXPECT_EQ(b, a);
    EXPECT_FALSE(PoisonedAt(b) || PoisonedAt(b + SCRATCH_RECORD_SIZE - 1));
    ScratchFree(b, SCRATCH_RECORD_SIZE);
    ScratchUnInit();
}

TEST_F(ScratchTest, NoRequestsReportZeroDepth)
{
    EXPECT_EQ(StatsText(), "0 misses, 0 hits, 0 num, 0.000000 depth, 0 worst depth");
    ScratchUnInit();
}

}  // namespace
