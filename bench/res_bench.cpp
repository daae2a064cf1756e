// Resources beside their peers: looking loaded resources up by name against
// std::unordered_map on the same names, a property read by name against a
// direct field read, and reading a large property file against a strtol scan
// of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/scratch.h"
#include "core/str.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "res/res.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "bench_res.h"

namespace {

// The Res header comes first, so the record allocated for this type can be cast between Res and
// BenchThing. The two ints are reached by name through the offsets in benchThingProps.
struct BenchThing {
    Res hdr;
    int value;
    int width;
};

// Two int properties at the fields' offsets, closed by an empty entry.
ResPropDesc benchThingProps[] = {
    {.pdName = "Value", .pdOffset = offsetof(BenchThing, value), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Width", .pdOffset = offsetof(BenchThing, width), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

// The name, ID and flags are ignored; only a record of sizeof(BenchThing) bytes is allocated.
Res *BenchThingAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(BenchThing));
}

// The modules a resource needs, and the benchmarks' own type.
int BenchResType()
{
    // Holds -1 until the type is created, then caches the type ID for every later call.
    static int type = -1;
    if (type >= 0)
        return type;
    BenchResStart();
    type = ResTypeCreate("BenchThing", RESTYPE_VIRTUAL, benchThingProps, BenchThingAlloc, nullptr, ResBaseInit,
                         nullptr, nullptr, nullptr, -1);
    return type;
}

// Names are zero-padded to five digits, so i = 42 gives "gfx/tiles/tile00042.pcx".
std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < n; i++) {
        snprintf(name, sizeof(name), "gfx/tiles/tile%05d.pcx", i);
        names.push_back(name);
    }
    return names;
}

// Every name once, in a shuffled order.
std::vector<const std::string *> Lookups(const std::vector<std::string> &names)
{
    // The keys point into names, so the caller's names vector must outlive them.
    std::vector<const std::string *> keys;
    for (const std::string &name : names)
        keys.push_back(&name);
    // Seed 7 fixes the order, so both lookup benchmarks probe the names in the same sequence.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    return keys;
}

void ResNameLookup_Vorlo(benchmark::State &state)
{
    int type = BenchResType();
    std::vector<std::string> names = Names((int)state.range(0));
    std::vector<const std::string *> keys = Lookups(names);
    // The resources created below are paired with ResRelease("bench") at the end of the function.
    ResMark("bench");
    for (const std::string &name : names)
        ResCreateWithPropFileByTypeID(type, 0, name.c_str(), nullptr);
    for (auto _ : state)
        for (const std::string *key : keys)
            benchmark::DoNotOptimize(ResAlloc(key->c_str(), RES_LOAD_FIND_ONLY));
    // Items are counted as iterations times names, so the rate is per lookup.
    state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
    ResRelease("bench");
}

void ResNameLookup_Peer(benchmark::State &state)
{
    int type = BenchResType();
    std::vector<std::string> names = Names((int)state.range(0));
    std::vector<const std::string *> keys = Lookups(names);
    std::unordered_map<std::string, Res *> map;
    ResMark("bench");
    for (const std::string &name : names)
        map[name] = ResCreateWithPropFileByTypeID(type, 0, nullptr, nullptr);
    for (auto _ : state)
        for (const std::string *key : keys)
            benchmark::DoNotOptimize(map.find(*key));
    state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
    ResRelease("bench");
}

void ResPropGet_Vorlo(benchmark::State &state)
{
    Res *r = ResCreateWithPropFileByTypeID(BenchResType(), 0, nullptr, nullptr);
    ((BenchThing *)r)->width = 640;
    for (auto _ : state) {
        int width;
        // The name is looked up on every call.
        ResPropGetInt(r, "Width", &width, 0);
        benchmark::DoNotOptimize(width);
    }
}

void ResPropGet_Peer(benchmark::State &state)
{
    Res *r = ResCreateWithPropFileByTypeID(BenchResType(), 0, nullptr, nullptr);
    ((BenchThing *)r)->width = 640;
    BenchThing *thing = (BenchThing *)r;
    for (auto _ : state) {
        // Passing thing on each pass keeps the compiler from hoisting the field read out of the
        // loop.
        benchmark::DoNotOptimize(thing);
        int width = thing->width;
        benchmark::DoNotOptimize(width);
    }
}

// A block of n assignments, with comments here and there.
const std::string &BenchPropText(int n)
{
    // The text is cached for the last n. big.p is rewritten only when n changes, so both parse
    // benchmarks read the same bytes.
    static std::string text;
    static int made = -1;
    if (made == n)
        return text;
    text = "{\n";
    for (int i = 0; i < n; i++) {
        // Even i writes Width and odd i writes Value: i = 0 gives "  Width = 100000; // a comment"
        // and i = 1 gives "  Value = 100001;".
        text += i % 2 ? "  Value = " : "  Width = ";
        text += std::to_string(100000 + i) + ";";
        text += i % 10 == 0 ? " // a comment\n" : "\n";
    }
    text += "}\n";
    made = n;
    std::ofstream("big.p", std::ios::binary) << text;
    return text;
}

void ResPropParse_Vorlo(benchmark::State &state)
{
    Res *r = ResCreateWithPropFileByTypeID(BenchResType(), 0, nullptr, nullptr);
    const std::string &text = BenchPropText((int)state.range(0));
    XFile *file = nullptr;
    // Any failure to open the file ends the process.
    if (XFileOpen(&file, "big.p", XFILE_FLAG_READ) != XFILE_STATUS_OK)
        abort();
    for (auto _ : state) {
        // The file is opened once; each pass rewinds it to the start before reading.
        XFileSeek(file, 0, SEEK_SET);
        ResPropRead(r, file, 0);
        benchmark::DoNotOptimize(((BenchThing *)r)->value);
    }
    XFileClose(&file);
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

void ResPropParse_Peer(benchmark::State &state)
{
    BenchResType();
    const std::string &text = BenchPropText((int)state.range(0));
    for (auto _ : state) {
        long sum = 0;
        // Each run of digits is parsed by strtol and the pointer jumps past it, while any other
        // byte is skipped. For example, "Width = 100000;" adds 100000.
        for (const char *p = text.c_str(); *p;) {
            if (*p >= '0' && *p <= '9') {
                char *end;
                sum += strtol(p, &end, 10);
                p = end;
            } else {
                p++;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

}  // namespace

BENCHMARK(ResNameLookup_Vorlo)->Arg(1024)->Arg(16384);
BENCHMARK(ResNameLookup_Peer)->Arg(1024)->Arg(16384);
BENCHMARK(ResPropGet_Vorlo);
BENCHMARK(ResPropGet_Peer);
BENCHMARK(ResPropParse_Vorlo)->Arg(10000);
BENCHMARK(ResPropParse_Peer)->Arg(10000);
