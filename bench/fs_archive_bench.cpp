// Archives: 1,000 small members opened and read through the file module from
// a mounted pk3, beside the same files read from a directory with stdio; and
// a member found by name among 20,000, beside a std::unordered_map lookup.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_res.h"
#include "fs/xfile.h"
#include "fs/xzip.h"

namespace {

// Under the start directory the benchmarks share, "zip<count>/game" holds
// pak.pk3 of `count` members "m/<i>.txt", mounted, and "zip<count>/loose"
// the same files unpacked. Made once per count and kept for the whole run,
// so that the other benchmarks find the file modules as they left them.
struct BenchArchiveDir {
    std::string root;
    explicit BenchArchiveDir(int count) : root("zip" + std::to_string(count))
    {
        BenchResStart();
        std::filesystem::create_directories(root + "/game");
        std::filesystem::create_directories(root + "/loose/m");
        std::string script = "import zipfile\n"
                             "z = zipfile.ZipFile('" + root + "/game/pak.pk3', 'w', zipfile.ZIP_DEFLATED)\n"
                             "for i in range(" + std::to_string(count) + "):\n"
                             "    data = ('member %d ' % i) * 20\n"
                             "    z.writestr('m/%d.txt' % i, data)\n"
                             "    open('" + root + "/loose/m/%d.txt' % i, 'w').write(data)\n"
                             "z.close()\n";
        FILE *python = popen("python3 -", "w");
        fputs(script.c_str(), python);
        pclose(python);
        // As an installed game's, the directories are older than the run: the
        // file module trusts its cached listing of a directory only once the
        // directory's time lies more than a second behind the listing.
        struct timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        for (const std::string &path : {std::string("."), root, root + "/game", root + "/loose", root + "/loose/m"})
            utimensat(AT_FDCWD, path.c_str(), past, 0);
        // The mount's log lines go to standard error: not wanted here.
        int savedErr = dup(2);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(devnull);
        XZipAddPath((root + "/game").c_str());
        dup2(savedErr, 2);
        close(savedErr);
    }
};

BenchArchiveDir &ArchiveDir(int count)
{
    static std::map<int, BenchArchiveDir> dirs;
    return dirs.try_emplace(count, count).first->second;
}

void ArchiveRead1000_Vorlo(benchmark::State &state)
{
    const std::string &root = ArchiveDir(1000).root;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; i++)
        names.push_back(root + "/game/m/" + std::to_string(i) + ".txt");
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
    const std::string &root = ArchiveDir(1000).root;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; i++)
        names.push_back(root + "/loose/m/" + std::to_string(i) + ".txt");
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
    const std::string &root = ArchiveDir(20000).root;
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; i += 97)
        keys.push_back("/" + root + "/game/m/" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        for (const std::string &key : keys)
            benchmark::DoNotOptimize(XZipFind(key.c_str()));
    }
}

void ArchiveFind20000_Peer(benchmark::State &state)
{
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < 20000; i++)
        map["/zip20000/game/m/" + std::to_string(i) + ".txt"] = i;
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; i += 97)
        keys.push_back("/zip20000/game/m/" + std::to_string(i) + ".txt");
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
