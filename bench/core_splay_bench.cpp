// Splay trees beside std::map: inserting resource names and looking each one
// up, and looking up a few hot names again and again (the case the splaying
// is there for). Both sides store pointers to the same records and compare
// names with strcmp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/splay.h"

namespace {

struct Named {
    // The longest name, "gfx/tiles/tile16383.pcx", has 23 characters, which fits in 32 bytes with
    // its terminator.
    char name[32];
};

std::vector<Named> ShuffledNames(int n)
{
    std::vector<Named> names(n);
    for (int i = 0; i < n; i++)
        snprintf(names[i].name, sizeof(names[i].name), "gfx/tiles/tile%05d.pcx", i);
    // Seed 42 gives a random but repeatable insertion order.
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

// Compares two records and is used for inserting. CompareNameToNamed below compares a plain string
// key with a record and is used for lookups.
int CompareNamed(const void *a, const void *b)
{
    return strcmp(((const Named *)a)->name, ((const Named *)b)->name);
}

int CompareNameToNamed(const void *key, const void *item)
{
    return strcmp((const char *)key, ((const Named *)item)->name);
}

struct NameLess {
    bool operator()(const char *a, const char *b) const { return strcmp(a, b) < 0; }
};

// The lookup sequence: every name once, or `hot` names over and over.
std::vector<const char *> Lookups(const std::vector<Named> &names, int hot)
{
    std::vector<const char *> keys;
    // With hot = 0 every name is looked up once, shuffled with seed 7 so the lookup order differs
    // from the insertion order.
    if (!hot) {
        for (const Named &named : names)
            keys.push_back(named.name);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
        return keys;
    }
    // Otherwise there are still n lookups, cycling through the first `hot` names. With hot = 8 and
    // n = 1024, each of 8 names is looked up 128 times.
    for (size_t i = 0; i < names.size(); i++)
        keys.push_back(names[i % hot].name);
    return keys;
}

void RunSplay(benchmark::State &state, int hot)
{
    std::vector<Named> names = ShuffledNames((int)state.range(0));
    std::vector<const char *> keys = Lookups(names, hot);
    // The node pool is set up once, around all the iterations, and torn down after the last one.
    SplayTreeNodePoolInit();
    for (auto _ : state) {
        // The tree is built and emptied inside the timed loop, like the map, so both sides time n
        // inserts plus n lookups.
        SplayTree tree;
        SplayTreeInit(&tree, "benchSplayTree", 0, CompareNamed, CompareNameToNamed);
        for (Named &named : names)
            SplayTreeInsert(&tree, &named);
        for (const char *key : keys)
            benchmark::DoNotOptimize(SplayTreeFind(&tree, key));
        SplayTreeFreeAll(&tree);
    }
    SplayTreeNodePoolUnInit();
    // Each iteration counts 2n items: n inserts and n lookups.
    state.SetItemsProcessed(state.iterations() * (int64_t)(names.size() + keys.size()));
}

void RunMap(benchmark::State &state, int hot)
{
    std::vector<Named> names = ShuffledNames((int)state.range(0));
    std::vector<const char *> keys = Lookups(names, hot);
    for (auto _ : state) {
        // The map is keyed by pointers to the same name buffers the tree holds and ordered with
        // strcmp.
        std::map<const char *, Named *, NameLess> tree;
        for (Named &named : names)
            tree.emplace(named.name, &named);
        for (const char *key : keys) {
            auto found = tree.find(key);
            benchmark::DoNotOptimize(found == tree.end() ? nullptr : found->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)(names.size() + keys.size()));
}

// The plain pair uses hot = 0 and the Hot pair uses hot = 8.
void SplayInsertFind_Vorlo(benchmark::State &state) { RunSplay(state, 0); }
void SplayInsertFind_Peer(benchmark::State &state) { RunMap(state, 0); }
void SplayInsertFindHot_Vorlo(benchmark::State &state) { RunSplay(state, 8); }
void SplayInsertFindHot_Peer(benchmark::State &state) { RunMap(state, 8); }

BENCHMARK(SplayInsertFind_Vorlo)->Arg(1024)->Arg(16384);
BENCHMARK(SplayInsertFind_Peer)->Arg(1024)->Arg(16384);
BENCHMARK(SplayInsertFindHot_Vorlo)->Arg(1024)->Arg(16384);
BENCHMARK(SplayInsertFindHot_Peer)->Arg(1024)->Arg(16384);

}  // namespace
