#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer over the whole unit suite, the plug-in's editor
# in a host's windows (the VST3 and LV2 bundles built with the sanitizers, loaded by the test
# host on a virtual display), and every fuzz target for a bounded time from its seed corpus
# (plus the kept regression inputs). Uses clang-14.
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
    -DNADREL_WARNINGS=OFF -DNADREL_BUILD_HOST_TESTS=ON -DNADREL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null

# Only what runs under the sanitizers: of the plug-in formats, the VST3 and LV2 bundles the
# test host loads (nadrel-host-tests builds them).
targets=(nadrel-tests nadrel-render nadrel-host-tests)
while IFS= read -r t; do targets+=("$t"); done < <(sed -n 's/^nadrel_add_fuzzer(\([a-z_]*\).*/fuzz_\1/p' "$root/fuzz/CMakeLists.txt")
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The other tests on a virtual display need the Standalone app, which is not built here; the
# other host tests stay in the Release stage (jalv, for one, cannot load a sanitized bundle).
ctest --output-on-failure -j "$jobs" --timeout 900 -LE 'display|host'
# The host test program looks for leaks itself once everything it hosted is gone, not at exit
# (tests/host/HostTestMain.cpp). Thread-local storage is not scanned: LeakSanitizer 14 reads a
# stale entry of the loader's there and crashes. That can only add reports, never hide one.
LSAN_OPTIONS="leak_check_at_exit=0:use_tls=0:suppressions=$root/tests/host/lsan-host.supp" \
    ctest --output-on-failure -j "$jobs" --timeout 900 -R '^display\.HostedEditors\.'
