// Scratch: large temporary buffers (file images, long formatted texts) served
// from the pool "scratchBAlloc" instead of the heap; requests larger than one
// record go to the heap and count as misses.
#pragma once

enum { SCRATCH_RECORD_SIZE = 131072 };

struct ScratchStats {
    int misses;       // requests above SCRATCH_RECORD_SIZE
    int hits;
    int num;          // requests
    double depthSum;  // records in use at each request, the new one counted
    int worstDepth;
};

void ScratchInit();
// The first byte of a pooled buffer is 0.
void *ScratchAlloc(int size);
// size must be the size the buffer was allocated with.
void ScratchFree(void *buffer, int size);
void ScratchUnInit();

ScratchStats ScratchGetStats();
// "%d misses, %d hits, %d num, %f depth, %d worst depth" where depth is the
// average depth per request; returns text.
char *ScratchStatsText(char *text, int length);
