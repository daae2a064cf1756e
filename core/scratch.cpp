// Scratch: a pool of 128 KB buffers for short-lived work, with statistics of
// how many are alive at once and how many requests were too large.
#include "core/scratch.h"

#include "core/balloc.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"

// The pool behind ScratchAlloc. Every record is SCRATCH_RECORD_SIZE bytes, and its used count
// gives the depth statistic.
static BAlloc scratchBAlloc;
// ScratchAlloc sets up the pool itself the first time it runs. While this is false, ScratchFree
// does nothing with a buffer of pooled size.
static bool scratchReady;
static ScratchStats scratchStats;

void ScratchInit()
{
    BAllocInit(&scratchBAlloc, "scratchBAlloc", SCRATCH_RECORD_SIZE, SCRATCH_RECORD_SIZE, 0, nullptr,
               nullptr, nullptr);
    scratchStats = ScratchStats{};
    scratchReady = true;
}

void *ScratchAlloc(int size)
{
    if (!scratchReady)
        ScratchInit();
    // Depth is the number of records already out plus this request, and it is counted even when
    // the request then goes to the heap. With 3 records out, the depth is 4.
    int depth = scratchBAlloc.used + 1;
    scratchStats.num++;
    scratchStats.depthSum += depth;
    if (depth > scratchStats.worstDepth)
        scratchStats.worstDepth = depth;
    // A request of exactly 131072 bytes still fits in one record and counts as a hit.
    if (size > SCRATCH_RECORD_SIZE) {
        scratchStats.misses++;
        return MemAlloc((size_t)size);
    }
    scratchStats.hits++;
    char *buffer = (char *)BAllocDataAlloc(&scratchBAlloc, nullptr);
    buffer[0] = 0;
    return buffer;
}

void ScratchFree(void *buffer, int size)
{
    if (!buffer)
        return;
    // The buffer goes back to the heap or the pool by the same size test ScratchAlloc used. A size
    // on the other side of SCRATCH_RECORD_SIZE would send it to the wrong allocator.
    if (size > SCRATCH_RECORD_SIZE)
        MemFree(buffer, size);
    else if (scratchReady)
        BAllocDataFree(&scratchBAlloc, buffer, -1);
}

ScratchStats ScratchGetStats()
{
    return scratchStats;
}

char *ScratchStatsText(char *text, int length)
{
    // depthSum is a double, so the average keeps its fraction: depths 1, 2 and 2 give 5 / 3, about
    // 1.67.
    double depth = scratchStats.num > 0 ? scratchStats.depthSum / scratchStats.num : 0.0;
    StrPrintf(text, length, "%d misses, %d hits, %d num, %f depth, %d worst depth", scratchStats.misses,
              scratchStats.hits, scratchStats.num, depth, scratchStats.worstDepth);
    return text;
}

void ScratchUnInit()
{
    if (scratchReady)
        BAllocFree(&scratchBAlloc);
    // The statistics outlive the pool and are reset only by ScratchInit, so the log line below
    // still reports them.
    scratchReady = false;
    char stats[256];
    LogPrintf(LOG_BOOT, "ScratchUnInit: UnInitializing Scratch Buffer\n");
    LogPrintf(LOG_BOOT, "ScratchUnInit: %s\n", ScratchStatsText(stats, sizeof(stats)));
}
