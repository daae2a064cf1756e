// Compiling scripts beside Lua 5.4's own compiler: about 100 KB of Qz source
// in event labels of about 10 KB each (a label compiles on its own and is
// limited to 64 KB of code), against the same statements written as Lua local
// functions in one chunk, loaded with luaL_loadbuffer and never run.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "script/compile.h"
#include "script/sstr.h"
#include "script/sysvar.h"

#ifdef VORLO_HAVE_LUA
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#endif

namespace {

// Each Qz label is compiled on its own, while the Lua text is a single chunk. qzBytes is the sum
// of all label sizes and feeds the Qz throughput figure.
struct ScriptPair {
    std::vector<std::string> qzLabels;
    std::string lua;
    size_t qzBytes = 0;
};

// One statement in both languages, drawn from a fixed mix of assignments,
// arithmetic chains, branches, loops, calls and comments.
void ScriptStatement(std::mt19937 &rng, std::string &qz, std::string &lua)
{
    // These six names are declared at the top of every label, both the Qz one and the Lua one.
    static const char *const ints[] = {"a", "b", "c", "d", "count", "total"};
    // v picks one of the six names; n gives a number from 0 to 49999.
    auto v = [&]() { return std::string(ints[rng() % 6]); };
    auto n = [&]() { return std::to_string(rng() % 50000); };
    // A statement written the same in both, but for Qz's semicolon.
    auto same = [&](const std::string &text) {
        qz += "    " + text + ";\n";
        lua += "    " + text + "\n";
    };
    // Cases 0 to 5 each write one kind of statement, and the seventh value writes a comment.
    switch (rng() % 7) {
    case 0:
        same(v() + " = " + v() + " + " + v() + " * " + n() + " - " + v());
        break;
    case 1: {
        // Comparison syntax is the same in both languages, so the condition is shared text.
        std::string c = v() + " < " + v();
        std::string x = v(), y = v();
        qz += "    if (" + c + ") {\n        " + x + " = " + x + " + 1;\n    } else {\n        " + y +
              " = " + y + " - 1;\n    }\n";
        lua += "    if " + c + " then\n        " + x + " = " + x + " + 1\n    else\n        " + y +
               " = " + y + " - 1\n    end\n";
        break;
    }
    case 2: {
        std::string limit = n();
        qz += "    count = 0;\n    while (count < " + limit +
              ") {\n        count++;\n        name = StrCat(name, \"x\");\n    }\n";
        lua += "    count = 0\n    while count < " + limit +
               " do\n        count = count + 1\n        name = StrCat(name, \"x\")\n    end\n";
        break;
    }
    case 3:
        same("name = StrFormatStr(\"%d items of %s\", " + v() + ", name)");
        break;
    case 4:
        same(v() + " = Random(1, 6) + Max(" + v() + ", " + v() + ")");
        break;
    case 5:
        same("Log(LOG_DEBUG, IntToStr(" + v() + "))");
        break;
    default:
        qz += "    // keep the score between rounds\n";
        lua += "    -- keep the score between rounds\n";
        break;
    }
}

// Seed 1234 makes both languages, and every run, get the same statements. Labels are added until
// qzBytes reaches totalBytes, and each label grows until its Qz text reaches labelBytes. So 100 KB
// in 10 KB labels comes to about 10 labels, each slightly over 10 KB.
ScriptPair ScriptPairMake(size_t totalBytes, size_t labelBytes)
{
    ScriptPair pair;
    std::mt19937 rng(1234);
    for (int label = 0; pair.qzBytes < totalBytes; label++) {
        std::string qz = "{\n    int a, b, c, d, count, total;\n    str name;\n";
        std::string lua = "local function label" + std::to_string(label) +
                          "()\n    local a, b, c, d, count, total = 0, 0, 0, 0, 0, 0\n    local name = \"\"\n";
        // Only the Qz size is checked, while the Lua text grows in step with it.
        while (qz.size() < labelBytes)
            ScriptStatement(rng, qz, lua);
        qz += "}\n";
        lua += "end\n";
        pair.qzBytes += qz.size();
        pair.qzLabels.push_back(qz);
        pair.lua += lua;
    }
    return pair;
}

void ScriptCompile_Vorlo(benchmark::State &state)
{
    // An argument of 100 asks for 100 * 1024 = 102400 bytes of Qz.
    ScriptPair pair = ScriptPairMake((size_t)state.range(0) * 1024, 10 * 1024);
    CodeSysVarAddStatic("LOG_DEBUG", CODE_SYSVAR_INT, LOG_DEBUG);
    CodeSysVarAddDynamic("BLOCK_CMD", CODE_SYSVAR_INT, 0);
    SStrInit();
    CodeCompileInit();
    std::vector<SStr *> sources;
    for (const std::string &label : pair.qzLabels)
        sources.push_back(SStrCreate(label.c_str(), (int)label.size(), 1));
    for (auto _ : state) {
        for (SStr *source : sources) {
            SStr *program = nullptr;
            // A nonzero return is treated as failure and ends the timed loop.
            if (CodeCompile(source, &program, 0) != 0) {
                state.SkipWithError("a label failed to compile");
                break;
            }
            // Each compiled program is freed before the next label is compiled.
            SStrFree(program);
        }
    }
    for (SStr *source : sources)
        SStrFree(source);
    CodeCompileUnInit();
    SStrUnInit();
    CodeSysVarFree();
    // Throughput counts Qz source bytes, not the Lua size.
    state.SetBytesProcessed(state.iterations() * (int64_t)pair.qzBytes);
}

BENCHMARK(ScriptCompile_Vorlo)->Arg(100)->Unit(benchmark::kMicrosecond);

#ifdef VORLO_HAVE_LUA
void ScriptCompile_Peer(benchmark::State &state)
{
    ScriptPair pair = ScriptPairMake((size_t)state.range(0) * 1024, 10 * 1024);
    // No libraries are opened because the chunk is only loaded, never called.
    lua_State *L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, pair.lua.data(), pair.lua.size(), "bench") != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        // This pops the compiled chunk, so the stack does not grow with each iteration.
        lua_settop(L, 0);
    }
    lua_close(L);
    // Throughput counts Lua source bytes, which differ from the Qz total.
    state.SetBytesProcessed(state.iterations() * (int64_t)pair.lua.size());
}

BENCHMARK(ScriptCompile_Peer)->Arg(100)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
