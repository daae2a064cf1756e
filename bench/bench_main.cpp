// Entry point of the benchmark program: every benchmark file registers its
// pairs; this runs them and reports each pair's ratio to its peer.
#include "bench_ratio.h"

int main(int argc, char **argv)
{
    return BenchRatioMain(argc, argv);
}
