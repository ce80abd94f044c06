#!/usr/bin/env bash
# Instructions per sample by stage (callgrind, inclusive) in whole-processor benchmarks: where
# one instance's time goes. Counts do not move with the machine's load.
# usage: bench/stages.sh [build folder] [benchmark regex, default: every character's Hall]
# NADREL_BENCH=path runs another build of the benchmarks (a baseline, to compare).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
filter="${2:-BM_ProcessBlock/.*/Hall}"

bench="${NADREL_BENCH:-$build/bench/nadrel-bench}"
[[ -n "${NADREL_BENCH:-}" ]] || cmake --build "$build" --target nadrel-bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" --benchmark_list_tests --benchmark_filter="$filter" | while read -r name; do
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --toggle-collect='*timedBlocks*' \
        "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=0.2 >/dev/null 2>"$work/log"
    callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.out" > "$work/annotated" 2>/dev/null
    samples=256 # per processBlock call; the host's block in the split-call cases
    [[ "$name" =~ hostBlock:([0-9]+) ]] && samples="${BASH_REMATCH[1]}"
    python3 "$root/bench/callgrind_counts.py" stages "$work/cg.out" "$work/annotated" "$samples" "$name"
done
