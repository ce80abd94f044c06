#!/usr/bin/env bash
# Counts the instructions (callgrind) that one 256-sample processBlock costs in each whole-processor
# benchmark, one Nimbus response build, and (with the filter BM_EditorFrame) one frame of the open
# editor. Unlike the timings these counts do not move with the load of the machine, so they are
# what before/after comparisons should quote.
# usage: bench/instructions.sh [build folder] [benchmark regex, default: the ProcessBlock cases and the builds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
filter="${2:-BM_ProcessBlock/|BM_ProcessBlock_Sidechain|BM_ProcessBlock_SilenceNoSidechain|BM_VelvetBuild/}"

bench="${NADREL_BENCH:-$build/bench/nadrel-bench}" # or another build of it, to compare
[[ -n "${NADREL_BENCH:-}" ]] || cmake --build "$build" --target nadrel-bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Samples per processBlock call: the host's block in the split-call cases, else 256.
hostBlock() { [[ "$1" =~ hostBlock:([0-9]+) ]] && echo "${BASH_REMATCH[1]}" || echo 256; }

echo "| benchmark | instructions per call | per sample |"
echo "|---|---:|---:|"
"$bench" --benchmark_list_tests --benchmark_filter="$filter" | while read -r name; do
    # Long convolution partitions work once every many blocks: measure long enough to include them.
    minTime=0.01
    case "$name" in
        BM_Lv2Run*/lv2*) toggle='*lv2Block*'; callee='(anonymous namespace)::lv2Block('; samples=256; minTime=1 ;;
        BM_Lv2Run*/direct*) toggle='*directBlock*'; callee='(anonymous namespace)::directBlock('; samples=256; minTime=1 ;;
        BM_VelvetBuild*) toggle='VelvetCharacter::build(*'; callee='VelvetCharacter::build(' ; samples=0 ;;
        BM_EditorFrame*) toggle='*timedFrame*'; callee='(anonymous namespace)::timedFrame(' ; samples=0; minTime=0.5 ;;
        BM_ProcessBlock_SplitCalls*) toggle='*timedBlocks*'; callee='NadrelProcessor::processBlock(juce::AudioBuffer<float>&'; samples="$(hostBlock "$name")"; minTime=0.5 ;;
        *Nimbus*) toggle='*timedBlocks*'; callee='NadrelProcessor::processBlock(juce::AudioBuffer<float>&'; samples=256; minTime=1 ;;
        *) toggle='*timedBlocks*'; callee='NadrelProcessor::processBlock(juce::AudioBuffer<float>&'; samples=256 ;;
    esac
    out="$work/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$toggle" \
        "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time="$minTime" >/dev/null 2>"$work/log"
    read -r calls total < <(python3 "$root/bench/callgrind_counts.py" calls "$out" "$callee")
    python3 -c "
calls, total, samples, name = $calls, $total, $samples, '$name'
per_call = total / calls if calls else float('nan')
per_sample = f'{per_call / samples:,.0f}' if samples else ''
print(f'| {name} | {per_call:,.0f} | {per_sample} |')"
done
