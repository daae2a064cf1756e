#!/bin/sh
# Runs each fuzz target for a bounded time and prints a table of executions
# and findings per target.
#
#   fuzz/run_fuzz.sh BUILD_DIR SECONDS [TARGET ...]
#
# Each target keeps its growing corpus in BUILD_DIR/corpus/<target> (seeded
# from the corpus fuzz/make_seeds.py makes), its findings (crash-*, leak-*,
# timeout-*, oom-*) in BUILD_DIR/findings/<target> and its log in
# BUILD_DIR/logs/<target>.log (<target>.leaks.log for the leak pass). Paths
# given to a target must be absolute: the harness enters its own game
# directory. The table gives each target's executions, the code edges its
# corpus covers (libFuzzer's "cov") and its findings, and the executions of
# every run so far in this build directory (BUILD_DIR/logs/totals.txt keeps
# them). Exits 1 when any target has findings.
set -u
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)

python3 "$source_dir/fuzz/make_seeds.py" "$source_dir" "$build" || exit 2

targets="$*"
if [ -z "$targets" ]; then
    # In order of priority.
    targets="propfile qz pcx bmp jpeg wav csv strlist ini textfont im1 strtable cmd dirlist zip http tilemap input"
fi

mkdir -p "$build/logs"
table="$build/logs/summary-$$.txt"
totals="$build/logs/totals.txt"
touch "$totals"
printf '%-10s %12s %8s %8s %9s %14s\n' target executions seconds coverage findings "all runs" > "$table"
status=0
for t in $targets; do
    bin="$build/fuzz_$t"
    if [ ! -x "$bin" ]; then
        printf '%-10s %12s %8s %8s %9s %14s\n' "$t" - - - "no binary" - >> "$table"
        status=1
        continue
    fi
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    log="$build/logs/$t.log"
    mkdir -p "$corpus" "$findings"
    dict=""
    [ -s "$build/dict/$t.dict" ] && dict="-dict=$build/dict/$t.dict"
    echo "fuzz: $t for ${seconds}s"
    # -timeout: one input taking longer is a hang; -rss_limit_mb: a runaway
    # allocation is a finding, not the machine's end. Leaks are looked for in
    # a pass of their own over the corpus afterwards: checking after every
    # input (a heap scan each) would take most of the time.
    start=$(date +%s)
    ASAN_OPTIONS=abort_on_error=0:detect_leaks=0:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        nice "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$findings/" $dict \
        "$corpus" "$build/seeds/$t" > "$log" 2>&1
    end=$(date +%s)
    if ! grep -q '^==[0-9]*==ERROR\|^SUMMARY\|deadly signal\|ALARM' "$log"; then
        # Each corpus input once, with the leak check after it.
        ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
            nice "$bin" -runs=0 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
            "$corpus" > "$build/logs/$t.leaks.log" 2>&1
    fi
    runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    secs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$log" | tail -n 1)
    if [ -z "$runs" ]; then
        # Stopped by a finding: the last status line has the count so far.
        runs=$(sed -n 's/^#\([0-9]*\).*exec\/s.*/\1/p' "$log" | tail -n 1)
        [ -z "$runs" ] && runs=0
        secs=$((end - start))
    fi
    cov=$(sed -n 's/^#[0-9]*.* cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    [ -z "$cov" ] && cov=-
    found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    [ "$found" -gt 0 ] && status=1
    total=$(awk -v t="$t" '$1 == t { n = $2 } END { print n + 0 }' "$totals")
    total=$((total + runs))
    grep -v "^$t " "$totals" > "$totals.new"; echo "$t $total" >> "$totals.new"; mv "$totals.new" "$totals"
    printf '%-10s %12s %8s %8s %9s %14s\n' "$t" "$runs" "$secs" "$cov" "$found" "$total" >> "$table"
done
echo
cat "$table"
exit $status
