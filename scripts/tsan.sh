#!/usr/bin/env bash
# Builds the test program under ThreadSanitizer (clang-14, its own build folder) and runs
# the tests that exercise more than one thread. Exits non-zero on any failure or TSan report.
#
# Naming convention: a test whose point is what happens between threads (the Nimbus builder,
# the convolution's loader, a message thread beside the audio thread) has Thread, Nimbus,
# Velvet or Concurrent in its suite or test name; this script runs exactly those.
#
# usage: scripts/tsan.sh [extra gtest flags]
# NADREL_TSAN_BUILD_DIR (default build-tsan) and NADREL_JOBS (default 3) change the defaults.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NADREL_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${NADREL_JOBS:-3}"
filter='*Thread*:*Nimbus*:*Velvet*:*Concurrent*'

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
    -DNADREL_SANITIZERS=thread -DNADREL_WARNINGS=OFF \
    -DNADREL_BUILD_HOST_TESTS=OFF -DNADREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target nadrel-tests -j "$jobs"

# The processor writes its settings file under HOME: keep it away from the real one.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# halt_on_error: the first report ends the run with TSan's exit code (66).
HOME="$home" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    "$build/tests/nadrel-tests" --gtest_filter="$filter" "$@"
