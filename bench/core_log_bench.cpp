// LogPrintf to a channel with a file, beside a plain loop that formats the
// same line and opens, appends and closes the file itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/log.h"

// Runs each benchmark inside a scratch directory; the debugger copy of the
// channel (standard error) is sent to /dev/null for the measurement.
struct BenchLogDir {
    std::filesystem::path old, dir;
    int savedErr;
    BenchLogDir()
    {
        old = std::filesystem::current_path();
        char tmpl[] = "/tmp/vorlo_bench_log_XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::current_path(dir);
        savedErr = dup(2);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(devnull);
    }
    ~BenchLogDir()
    {
        dup2(savedErr, 2);
        close(savedErr);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

static void LogLine_Vorlo(benchmark::State &state)
{
    BenchLogDir scope;
    int i = 0;
    for (auto _ : state)
        LogPrintf(LOG_BOOT, "BenchLog: line %d of the benchmark '%s'\n", i++, "log");
}

static void LogLine_Peer(benchmark::State &state)
{
    BenchLogDir scope;
    int i = 0;
    for (auto _ : state) {
        char text[4096];
        int len = snprintf(text, sizeof(text), "bt!: BenchLog: line %d of the benchmark '%s'\n", i++, "log");
        int fd = open("boot.log", O_WRONLY | O_APPEND | O_CREAT, 0644);
        benchmark::DoNotOptimize(write(fd, text, (size_t)len));
        benchmark::DoNotOptimize(write(2, text, (size_t)len));
        close(fd);
    }
}

BENCHMARK(LogLine_Vorlo);
BENCHMARK(LogLine_Peer);
