#!/usr/bin/env bash
# Runs the benchmarks (Release build) and prints a table of times real time and ns per sample.
# usage: bench/run.sh [build folder] [extra Google Benchmark flags, e.g. --benchmark_filter=Classic]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

cmake --build "$build" --target nadrel-bench >/dev/null
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench/nadrel-bench" --benchmark_format=json --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true "$@" > "$json"

python3 - "$json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
rows = [b for b in data["benchmarks"] if b.get("aggregate_name", "median") == "median"]
print(f"| benchmark | x real time | ns per sample | other |")
print(f"|---|---:|---:|---|")
for b in rows:
    name = b.get("run_name", b["name"])
    rt = b.get("x_real_time")
    ns = b.get("ns_per_sample")
    extra = ", ".join(f"{k} {v:.3g}" for k, v in b.items()
                      if k not in ("x_real_time", "ns_per_sample") and isinstance(v, float)
                      and k not in ("real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads", "family_index", "per_family_instance_index"))
    rt_s = f"{rt:.1f}" if rt is not None else ""
    ns_s = f"{ns:.1f}" if ns is not None else ""
    if rt is None and ns is None:
        extra = f"{b['real_time']:.3g} {b['time_unit']}" + (", " + extra if extra else "")
    print(f"| {name} | {rt_s} | {ns_s} | {extra} |")
PY
