#!/usr/bin/env bash
# Counts the instructions (callgrind) that one 512-sample processBlock costs in each whole-processor
# benchmark, and one Nimbus response build. Unlike the timings these counts do not move with the
# load of the machine, so they are what before/after comparisons should quote.
# usage: bench/instructions.sh [build folder] [benchmark regex, default: every ProcessBlock case and the builds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
filter="${2:-BM_ProcessBlock|BM_VelvetBuild/}"

cmake --build "$build" --target nadrel-bench >/dev/null
bench="${NADREL_BENCH:-$build/bench/nadrel-bench}" # or another build of it, to compare
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "| benchmark | instructions per call | per sample |"
echo "|---|---:|---:|"
"$bench" --benchmark_list_tests --benchmark_filter="$filter" | while read -r name; do
    # Nimbus's late convolution works once every 16 blocks: measure long enough to include it.
    minTime=0.01
    case "$name" in
        BM_VelvetBuild*) toggle='VelvetCharacter::build(*'; callee='VelvetCharacter::build(' ; samples=0 ;;
        *Nimbus*) toggle='*timedBlocks*'; callee='NadrelProcessor::processBlock(juce::AudioBuffer<float>&'; samples=512; minTime=1 ;;
        *) toggle='*timedBlocks*'; callee='NadrelProcessor::processBlock(juce::AudioBuffer<float>&'; samples=512 ;;
    esac
    out="$work/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$toggle" \
        "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time="$minTime" >/dev/null 2>"$work/log"
    python3 - "$out" "$callee" "$name" "$samples" <<'PY'
import re, sys
path, callee, name, samples = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
names, total, calls, pending = {}, 0, 0, None
for line in open(path, errors="replace"):
    if line.startswith("summary:") or line.startswith("totals:"):
        total = int(line.split()[1])
    m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(2):
            names[m.group(1)] = m.group(2)
        pending = names.get(m.group(1), "")
        continue
    m = re.match(r"c?fn=\((\d+)\) (.*)", line)
    if m:
        names[m.group(1)] = m.group(2)
    if line.startswith("calls=") and pending is not None:
        if pending.startswith(callee):
            calls += int(line.split("=")[1].split()[0])
        pending = None
per_call = total / calls if calls else float("nan")
per_sample = f"{per_call / samples:,.0f}" if samples else ""
print(f"| {name} | {per_call:,.0f} | {per_sample} |")
PY
done
