#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer over the whole unit suite, and every fuzz target
# for a bounded time from its seed corpus (plus the kept regression inputs). Uses clang-14.
# usage: sanitize.sh [build folder]   (NADREL_FUZZ_SECONDS sets each fuzzer's run, default 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"
jobs="$(nproc)"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DNADREL_SANITIZERS="address;undefined" -DNADREL_BUILD_FUZZERS=ON -DNADREL_FUZZ_SECONDS="${NADREL_FUZZ_SECONDS:-30}" \
    -DNADREL_WARNINGS=OFF -DNADREL_BUILD_HOST_TESTS=OFF -DNADREL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null

# Only what runs under the sanitizers: the plug-in formats are not loaded here.
targets=(nadrel-tests nadrel-render)
while IFS= read -r t; do targets+=("$t"); done < <(sed -n 's/^nadrel_add_fuzzer(\([a-z_]*\).*/fuzz_\1/p' "$root/fuzz/CMakeLists.txt")
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The tests on a virtual display need the Standalone app, which is not built here; the
# Release stage runs them.
ctest --output-on-failure -j "$jobs" --timeout 900 -LE display
