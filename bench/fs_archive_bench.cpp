// Archives: 1,000 small members opened and read through the file module from
// a mounted pk3, beside the same files read from a directory with stdio; and
// a member found by name among 20,000, beside a std::unordered_map lookup.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/scratch.h"
#include "core/str.h"
#include "fs/xfile.h"
#include "fs/xzip.h"

namespace {

// A scratch start directory with a game directory "game" holding pak.pk3 of
// `count` members "m/<i>.txt" (and, loose, the same files under "loose/").
struct BenchArchiveDir {
    std::filesystem::path old, dir;
    int savedErr;
    explicit BenchArchiveDir(int count)
    {
        old = std::filesystem::current_path();
        char tmpl[] = "/tmp/vorlo_bench_zip_XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::current_path(dir);
        std::filesystem::create_directories("game");
        std::filesystem::create_directories("loose/m");
        std::string script = "import zipfile\n"
                             "z = zipfile.ZipFile('game/pak.pk3', 'w', zipfile.ZIP_DEFLATED)\n"
                             "for i in range(" + std::to_string(count) + "):\n"
                             "    data = ('member %d ' % i) * 20\n"
                             "    z.writestr('m/%d.txt' % i, data)\n"
                             "    open('loose/m/%d.txt' % i, 'w').write(data)\n"
                             "z.close()\n";
        FILE *python = popen("python3 -", "w");
        fputs(script.c_str(), python);
        pclose(python);
        // The log's debugger copy goes to standard error: not measured.
        savedErr = dup(2);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(devnull);
        ScratchInit();
        Str256Init();
        XZipInit();
        XFileInit();
        XFileAddPath("game");
    }
    ~BenchArchiveDir()
    {
        XFileUnInit();
        XZipUnInit();
        Str256UnInit();
        ScratchUnInit();
        dup2(savedErr, 2);
        close(savedErr);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

void ArchiveRead1000_Vorlo(benchmark::State &state)
{
    BenchArchiveDir scope(1000);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; i++)
        names.push_back("m/" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        for (const std::string &name : names) {
            XFile *file = nullptr;
            if (XFileOpen(&file, name.c_str(), XFILE_FLAG_READ) == XFILE_STATUS_OK)
                XFileClose(&file);
        }
    }
}

void ArchiveRead1000_Peer(benchmark::State &state)
{
    BenchArchiveDir scope(1000);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; i++)
        names.push_back("loose/m/" + std::to_string(i) + ".txt");
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        for (const std::string &name : names) {
            FILE *f = fopen(name.c_str(), "rb");
            if (!f)
                continue;
            benchmark::DoNotOptimize(fread(buffer.data(), 1, buffer.size(), f));
            fclose(f);
        }
    }
}

void ArchiveFind20000_Vorlo(benchmark::State &state)
{
    BenchArchiveDir scope(20000);
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; i += 97)
        keys.push_back("/game/m/" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        for (const std::string &key : keys)
            benchmark::DoNotOptimize(XZipFind(key.c_str()));
    }
}

void ArchiveFind20000_Peer(benchmark::State &state)
{
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < 20000; i++)
        map["/game/m/" + std::to_string(i) + ".txt"] = i;
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; i += 97)
        keys.push_back("/game/m/" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        for (const std::string &key : keys)
            benchmark::DoNotOptimize(map.find(key.c_str()));
    }
}

}  // namespace

BENCHMARK(ArchiveRead1000_Vorlo)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveRead1000_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveFind20000_Vorlo);
BENCHMARK(ArchiveFind20000_Peer);
