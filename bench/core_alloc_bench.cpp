// Core containers beside their peers: BAlloc record pools against the C heap,
// and the sorted Index (insert, then look up every key) against std::set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "core/balloc.h"
#include "core/index.h"

namespace {

// The same record size is asked of the pool and of malloc, so both sides allocate alike.
const int RECORD_SIZE = 32;

// Allocates n records, then frees them all, once per iteration.
void BAllocAllocFree_Vorlo(benchmark::State &state)
{
    const int n = (int)state.range(0);
    BAlloc pool{};
    // The pool is set up before the timed loop and freed after it, so only the allocations and
    // frees inside the loop are measured.
    BAllocInit(&pool, "benchBAlloc", RECORD_SIZE, 65536, BALLOC_FLAG_NO_DATA_INDEX, nullptr,
               nullptr, nullptr);
    std::vector<void *> records(n);
    for (auto _ : state) {
        // All n records are live before any is freed, so each iteration holds n records at once:
        // 4096 records of 32 bytes at the larger argument.
        for (int i = 0; i < n; i++)
            records[i] = BAllocDataAlloc(&pool, nullptr);
        // Keeps the pointers observable so that the allocations cannot be optimised away.
        benchmark::DoNotOptimize(records.data());
        for (int i = 0; i < n; i++)
            BAllocDataFree(&pool, records[i], -1);
    }
    // Each item is one allocation and its free, n per iteration.
    state.SetItemsProcessed(state.iterations() * n);
    BAllocFree(&pool);
}

void BAllocAllocFree_Peer(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::vector<void *> records(n);
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            records[i] = malloc(RECORD_SIZE);
        benchmark::DoNotOptimize(records.data());
        for (int i = 0; i < n; i++)
            free(records[i]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Distinct keys in a shuffled order; both sides store pointers to them and
// compare the keys pointed to.
std::vector<int> ShuffledKeys(int n)
{
    std::vector<int> keys(n);
    // The keys are distinct multiples of 7 (n = 4 gives 0, 7, 14, 21). The fixed seed 42 gives
    // both sides and every run the same insertion order.
    for (int i = 0; i < n; i++)
        keys[i] = i * 7;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

int CompareInts(const void *a, const void *b)
{
    int x = *(const int *)a;
    int y = *(const int *)b;
    // A three-way compare of the ints pointed to, returning -1, 0 or 1.
    return x < y ? -1 : x > y ? 1 : 0;
}

struct IntPtrLess {
    // Compares the values pointed to, so the set is ordered by key and not by address.
    bool operator()(const int *a, const int *b) const { return *a < *b; }
};

void IndexInsertFind_Vorlo(benchmark::State &state)
{
    std::vector<int> keys = ShuffledKeys((int)state.range(0));
    for (auto _ : state) {
        // The index is built and freed inside the timed loop, as the set is constructed and
        // destroyed, so each iteration times n inserts, n finds and the teardown.
        Index index;
        IndexInit(&index, 4096, "benchIndex", 0);
        // The index stores pointers into keys, so the vector must outlive the index, and it does.
        for (int &key : keys)
            IndexInsert(&index, &key, CompareInts);
        for (const int &key : keys)
            benchmark::DoNotOptimize(IndexFind(&index, &key, CompareInts, nullptr));
        IndexFree(&index);
    }
    // Counts each key once per iteration, although each key is both inserted and found.
    state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
}

void IndexInsertFind_Peer(benchmark::State &state)
{
    std::vector<int> keys = ShuffledKeys((int)state.range(0));
    for (auto _ : state) {
        std::set<const int *, IntPtrLess> set;
        for (const int &key : keys)
            set.insert(&key);
        for (const int &key : keys)
            benchmark::DoNotOptimize(set.find(&key));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
}

}  // namespace

BENCHMARK(BAllocAllocFree_Vorlo)->Arg(64)->Arg(4096);
BENCHMARK(BAllocAllocFree_Peer)->Arg(64)->Arg(4096);
BENCHMARK(IndexInsertFind_Vorlo)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(IndexInsertFind_Peer)->Arg(64)->Arg(1024)->Arg(16384);
