// Ratio reporting for benchmarks that measure the engine beside a peer doing
// the same work. A pair is two benchmarks whose names differ only in the
// suffix of the family name: "<Work>_Vorlo" for the engine, "<Work>_Peer" for
// the peer, with the same arguments ("BAllocAllocFree_Vorlo/1024" beside
// "BAllocAllocFree_Peer/1024"). After the usual console output a table lists
// each pair's time per iteration and the ratio engine / peer (below 1: the
// engine is faster).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class BenchRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Plain iterations, or the mean when repetitions are asked for.
            bool usable = run.run_type == Run::RT_Iteration ||
                          (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean");
            if (!usable || run.iterations <= 0)
                continue;
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                size_t cut = name.rfind("_mean");
                if (cut != std::string::npos)
                    name.erase(cut);
            }
            double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (name.compare(0, 6, "Frame_") == 0) {
                size_t slash = name.find('/');
                frames_.emplace_back(name.substr(6, slash == std::string::npos ? std::string::npos : slash - 6), ns);
                continue;
            }
            Record(name, "_Vorlo", ns, true) || Record(name, "_Peer", ns, false);
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        if (!pairs_.empty())
            PrintPairs();
        PrintGoals();
        PrintFrames();
        fflush(stdout);
    }

private:
    void PrintPairs()
    {
        printf("\n%-44s %14s %14s %8s\n", "pair", "vorlo ns/it", "peer ns/it", "ratio");
        for (const std::string &key : order_) {
            const Pair &pair = pairs_[key];
            if (pair.vorlo <= 0 || pair.peer <= 0) {
                printf("%-44s %s\n", key.c_str(), "(missing half of the pair)");
                continue;
            }
            printf("%-44s %14.1f %14.1f %8.2f\n", key.c_str(), pair.vorlo, pair.peer,
                   pair.vorlo / pair.peer);
        }
    }

    // The speed goals of the scripted path, in this order, each beside the
    // pairs measuring it (every argument of the family).
    void PrintGoals()
    {
        static const struct {
            const char *family;
            const char *work;
            double goal;
        } goals[] = {
            {"ScriptCalls", "calls between scripts (events by name) vs Lua", 1.0},
            {"PropertyAccess", "property get and set by name vs Lua fields", 1.0},
            {"IntegerLoop", "integer loop vs Lua", 0.8},
            {"ResNameLookup", "resource lookup by name vs unordered_map", 2.0},
            {"ResPropGet", "raw property get vs a field read", 5.0},
            {"ResPropParse", "property file parse vs a number scan", 4.0},
            {"RLESprites", "RLE sprites, 16-bit screen, vs SDL", 1.0},
            {"JpegDecode", "JPEG load vs libjpeg-turbo alone", 1.2},
            {"IndexInsertFind", "Index insert and find vs std::set", 1.2},
            {"SplayInsertFind", "splay insert and find vs std::map", 1.2},
            {"SplayInsertFindHot", "splay, hot names, vs std::map", 1.2},
            {"BAllocAllocFree", "BAlloc vs malloc", 1.0},
        };
        bool header = false;
        for (const auto &g : goals) {
            for (const std::string &key : order_) {
                std::string family = key.substr(0, key.find('/'));
                const Pair &pair = pairs_[key];
                if (family != g.family || pair.vorlo <= 0 || pair.peer <= 0)
                    continue;
                if (!header) {
                    printf("\n%-48s %-10s %8s %6s\n", "goal", "size", "ratio", "goal");
                    header = true;
                }
                double ratio = pair.vorlo / pair.peer;
                size_t slash = key.find('/');
                printf("%-48s %-10s %8.2f %6.2f %s\n", g.work,
                       slash == std::string::npos ? "" : key.substr(slash + 1).c_str(), ratio, g.goal,
                       ratio <= g.goal ? "met" : "not met");
            }
        }
    }

    // Whole frames of the program ("Frame_<what>"): microseconds per frame
    // and the cost over the empty game's frame.
    void PrintFrames()
    {
        if (frames_.empty())
            return;
        double empty = 0;
        for (const auto &[what, ns] : frames_)
            if (what == "Empty")
                empty = ns;
        printf("\n%-48s %14s %10s\n", "whole headless frame (tick and draw)", "us/frame", "x empty");
        for (const auto &[what, ns] : frames_) {
            if (empty > 0)
                printf("%-48s %14.1f %10.2f\n", what.c_str(), ns / 1000, ns / empty);
            else
                printf("%-48s %14.1f\n", what.c_str(), ns / 1000);
        }
    }

    std::vector<std::pair<std::string, double>> frames_;

    struct Pair {
        double vorlo = 0;
        double peer = 0;
    };

    // Files a run under its pair key (the name without the suffix) when the
    // family name carries the suffix.
    bool Record(const std::string &name, const char *suffix, double ns, bool engine)
    {
        size_t slash = name.find('/');
        std::string family = name.substr(0, slash);
        std::string args = slash == std::string::npos ? "" : name.substr(slash);
        size_t len = std::char_traits<char>::length(suffix);
        if (family.size() <= len || family.compare(family.size() - len, len, suffix) != 0)
            return false;
        std::string key = family.substr(0, family.size() - len) + args;
        if (!pairs_.count(key))
            order_.push_back(key);
        Pair &pair = pairs_[key];
        (engine ? pair.vorlo : pair.peer) = ns;
        return true;
    }

    std::map<std::string, Pair> pairs_;
    std::vector<std::string> order_;  // pairs in the order first run
};

// The benchmarks' main: the usual flags, console output, then the ratios.
inline int BenchRatioMain(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
