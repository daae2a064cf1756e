// Running scripts beside Lua 5.4 running the same programs: an integer loop,
// recursive calls between scripts (Fibonacci through events sent by name),
// building and interning strings, and property get and set by name. The Qz
// side runs in-process over the benchmarks' shared resource modules, each
// program a label of a Script resource sent as an event.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <utility>

#include "bench/bench_res.h"
#include "console/cvar.h"
#include "core/log.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/event.h"
#include "script/interp.h"
#include "script/lib_time.h"
#include "script/sstr.h"
#include "script/sysvar.h"

#ifdef VORLO_HAVE_LUA
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#endif

namespace {

// Each label stores its result in BLOCK_CMD, and RunQz compares the value ResParseEvent returns.
// For @loop there are 1428571 full cycles of i % 7 summing to 21 each, which is 29999991, plus 0 +
// 1 + 2 for the last three values of i, giving 29999994. @fibtop gives fib(20) = 6765.
const char qzPrograms[] = R"({
@loop
{
    int i, sum;
    while (i < 10000000) {
        sum += i % 7;
        i++;
    }
    BLOCK_CMD = sum;
}
@fib
{
    int n, a;
    n = ParamInt(0);
    if (n < 2)
        Return(n);
    ResParseEvent(SELF, "@fib", n - 1);
    a = ReturnInt(0);
    ResParseEvent(SELF, "@fib", n - 2);
    Return(a + ReturnInt(0));
}
@fibtop
{
    ResParseEvent(SELF, "@fib", 20);
    BLOCK_CMD = ReturnInt(0);
}
@strings
{
    int i, n;
    str s, t;
    while (i < 10000) {
        s = StrCat("item", IntToStr(i % 100));
        t = StrFormatStr("%s:%d", s, i);
        n += StrLen(t);
        i++;
    }
    BLOCK_CMD = n;
}
@props
{
    int i;
    resid t;
    t = ResByName("target");
    while (i < 100000) {
        ResPropSetInt(t, "hp", ResPropGetInt(t, "hp") + 1);
        i++;
    }
    BLOCK_CMD = ResPropGetInt(t, "hp");
}
})";

// The same programs in Lua. Calls go through a table indexed by the string "fib", to mirror Qz
// sending events by name, and the property is a table field read and written by string key.
const char luaPrograms[] = R"(
function loop()
    local sum, i = 0, 0
    while i < 10000000 do
        sum = sum + i % 7
        i = i + 1
    end
    return sum
end

local events = {}
function events.fib(n)
    if n < 2 then return n end
    local a = events["fib"](n - 1)
    return a + events["fib"](n - 2)
end
function fibtop()
    return events["fib"](20)
end

function strings()
    local n = 0
    for i = 0, 9999 do
        local s = "item" .. tostring(i % 100)
        local t = string.format("%s:%d", s, i)
        n = n + #t
    end
    return n
end

local target = { hp = 0 }
function props()
    for i = 1, 100000 do
        target["hp"] = target["hp"] + 1
    end
    return target["hp"]
end
)";

// The script system over the shared file and resource modules, started once
// for the whole run like them, with the programs as one Script resource.
Res *QzBenchScript()
{
    // Built once and shared by every Qz benchmark.
    static Res *script = nullptr;
    if (script)
        return script;
    BenchResStart();
    SStrInit();
    CVarInit();
    // Any system variables still registered are cleared before the four log levels are added.
    CodeSysVarFree();
    for (const auto &[name, value] : {std::pair<const char *, int>{"LOG_BOOT", LOG_BOOT}, {"LOG_ERROR", LOG_ERROR},
                                      {"LOG_QZSNOOP", LOG_QZSNOOP}, {"LOG_DEBUG", LOG_DEBUG}})
        CodeSysVarAddStatic(name, CODE_SYSVAR_INT, value);
    ResPropRegisterConstants();
    LibTimeRegister();
    ScriptType();
    CodeInit();
    // A Target type with an int hp, plus one resource named "target", which @props finds by name.
    ResTypeStart("", "Target");
    ResTypeAddProp("hp", RESPROP_TYPE_INT, 0);
    ResTypeEnd();
    ResCreateWithPropFileByTypeID(ResTypeFindByName("Target"), 0, "target", nullptr);
    // The programs are written to bench.qz and then loaded under that name as one Script resource.
    std::ofstream("bench.qz") << qzPrograms;
    script = ResAlloc("bench.qz", 0);
    return script;
}

// An expected value of 0 turns the check off. The target resource lasts across iterations, so its
// hp grows by 100000 every pass and @props cannot have a fixed result.
void RunQz(benchmark::State &state, const char *label, int expected)
{
    Res *script = QzBenchScript();
    for (auto _ : state) {
        int result = ResParseEvent(script, label, 0, "");
        if (expected && result != expected) {
            state.SkipWithError("wrong result");
            break;
        }
    }
}

void IntegerLoop_Vorlo(benchmark::State &state)
{
    RunQz(state, "@loop", 29999994);
}

void ScriptCalls_Vorlo(benchmark::State &state)
{
    RunQz(state, "@fibtop", 6765);
}

void StringBuilding_Vorlo(benchmark::State &state)
{
    RunQz(state, "@strings", 0);
}

void PropertyAccess_Vorlo(benchmark::State &state)
{
    RunQz(state, "@props", 0);
}

BENCHMARK(IntegerLoop_Vorlo)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptCalls_Vorlo)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding_Vorlo)->Unit(benchmark::kMillisecond);
BENCHMARK(PropertyAccess_Vorlo)->Unit(benchmark::kMillisecond);

#ifdef VORLO_HAVE_LUA
// Each benchmark run gets a fresh state with the standard libraries, which the programs use for
// tostring and string.format. luaL_dostring runs the text once to define the global functions, and
// each iteration then calls one of them and reads a single result.
void RunLua(benchmark::State &state, const char *function, long long expected)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, luaPrograms) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_getglobal(L, function);
        lua_call(L, 0, 1);
        long long result = lua_tointeger(L, -1);
        // Popping the result keeps the stack flat across iterations.
        lua_pop(L, 1);
        if (expected && result != expected) {
            state.SkipWithError("wrong result");
            break;
        }
    }
    lua_close(L);
}

void IntegerLoop_Peer(benchmark::State &state)
{
    RunLua(state, "loop", 29999994);
}

void ScriptCalls_Peer(benchmark::State &state)
{
    RunLua(state, "fibtop", 6765);
}

void StringBuilding_Peer(benchmark::State &state)
{
    RunLua(state, "strings", 0);
}

void PropertyAccess_Peer(benchmark::State &state)
{
    RunLua(state, "props", 0);
}

BENCHMARK(IntegerLoop_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptCalls_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(PropertyAccess_Peer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
