// CSV tables beside a plain C++ reader: a 5 MB table loaded, then 10,000
// searches of one column ignoring case, against splitting the same file
// into rows of strings and comparing the same keys.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_res.h"
#include "core/log.h"
#include "data/csv.h"
#include "res/res.h"

namespace {

const int SEARCHES = 10000;
const char TABLE[] = "bench_table.csv";

struct BenchTable {
    std::vector<std::string> keys;
    int rows = 0;

    BenchTable()
    {
        // Turns the log channels off so that the setup prints nothing during the run.
        for (const char *channel : {"boot", "error", "warning", "debug"})
            LogChannelSwitch(channel, 0);
        BenchResStart();
        CSVTypeID();
        std::ofstream out(TABLE, std::ios::binary);
        out << "Name,Level,Price,Description\r\n";
        size_t size = 0;
        char line[160];
        // Rows are written until the file reaches 5 MiB (5 << 20 bytes). Each line ends in CRLF,
        // and each description is quoted, holding commas and doubled quotes, so both readers must
        // handle quoting.
        for (int i = 0; size < 5u << 20; i++, rows++) {
            int n = snprintf(line, sizeof line, "Item%06d,%d,%d,\"A thing, number %d, of \"\"some\"\" worth\"\r\n", i,
                             i % 60, i * 7 % 1000, i);
            out.write(line, n);
            size += (size_t)n;
        }
        std::mt19937 random(11);
        for (int i = 0; i < SEARCHES; i++)
            keys.push_back("ITEM" + std::to_string(1000000 + (int)(random() % (unsigned)rows)).substr(1));
    }
};

BenchTable &Table()
{
    // Static, so the file is written once, on first use by either benchmark.
    static BenchTable table;
    return table;
}

void CSVLoadSearch_Vorlo(benchmark::State &state)
{
    BenchTable &t = Table();
    for (auto _ : state) {
        // The load sits inside the timed loop, between a mark and a release of the same name.
        ResMark("csv_bench");
        CSV *table = CSVOf(ResAlloc(TABLE, 0));
        long found = 0;
        for (const std::string &key : t.keys)
            found += CSVSearch(table, "name", key.c_str());
        benchmark::DoNotOptimize(found);
        ResRelease("csv_bench");
    }
}
// Only two iterations are run, timed in milliseconds, because each one loads the 5 MB file.
BENCHMARK(CSVLoadSearch_Vorlo)->Unit(benchmark::kMillisecond)->Iterations(2);

// Splits the file into rows of cells (quotes, doubled quotes and commas
// inside quotes handled), then walks the column for each key.
void CSVLoadSearch_Peer(benchmark::State &state)
{
    BenchTable &t = Table();
    for (auto _ : state) {
        std::ifstream in(TABLE, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> row;
        std::string cell;
        bool quoted = false;
        for (size_t i = 0; i < text.size(); i++) {
            char c = text[i];
            if (quoted) {
                // Inside quotes, a doubled quote adds one quote and skips its second half, while a
                // lone quote closes the quoting.
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                    cell += '"', i++;
                else if (c == '"')
                    quoted = false;
                else
                    cell += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                row.push_back(std::move(cell));
                cell.clear();
            } else if (c == '\r' || c == '\n') {
                // Both CR and LF end a row. This test keeps the LF after a CR, and any blank line,
                // from adding an empty row.
                if (!cell.empty() || !row.empty()) {
                    row.push_back(std::move(cell));
                    cell.clear();
                    rows.push_back(std::move(row));
                    row.clear();
                }
            } else {
                cell += c;
            }
        }
        size_t column = 0;
        // Finds the column whose header equals "name" ignoring case, which is column 0 in this
        // file.
        while (column < rows[0].size() && strcasecmp(rows[0][column].c_str(), "name") != 0)
            column++;
        long found = 0;
        for (const std::string &key : t.keys) {
            // A linear scan from the first data row. The match's row index without the header, or
            // -1 when there is no match, is added to found, and DoNotOptimize then keeps the sum
            // from being dropped.
            long at = -1;
            for (size_t r = 1; r < rows.size(); r++)
                if (strcasecmp(rows[r][column].c_str(), key.c_str()) == 0) {
                    at = (long)r - 1;
                    break;
                }
            found += at;
        }
        benchmark::DoNotOptimize(found);
    }
}
// Run with the same units and iteration count as the engine's side.
BENCHMARK(CSVLoadSearch_Peer)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
