#!/usr/bin/env bash
# Builds the test program, the test host and the VST3 and LV2 bundles under ThreadSanitizer
# (clang-14, its own build folder) and runs the tests that exercise more than one thread: the
# unit tests, then the host tests (the plug-in's editors among them, on a virtual display).
# Exits non-zero on any failure or TSan report.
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
    -DNADREL_BUILD_HOST_TESTS=ON -DNADREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target nadrel-tests nadrel-host-tests -j "$jobs"

# The processor writes its settings file under HOME: keep it away from the real one.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# halt_on_error: the first report ends the run with TSan's exit code (66).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
HOME="$home" "$build/tests/nadrel-tests" --gtest_filter="$filter" "$@"
# The host tests, one program per plug-in format side by side (much of their time is spent
# waiting for frames), each on a display of its own; the program makes a home folder of its
# own. The suppressions name what JUCE's hosting does wrong on the host's side.
host_tests() {
    TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$root/tests/host/tsan-host.supp" \
        "$root/tests/display/with-xvfb.sh" "$build/tests/host/nadrel-host-tests" --gtest_filter="$filter-$1" "${@:2}"
}
logs="$(mktemp -d)"
trap 'rm -rf "$home" "$logs"' EXIT
host_tests '*/LV2' "$@" >"$logs/vst3" 2>&1 &
vst3=$!
host_tests '*/VST3' "$@" >"$logs/lv2" 2>&1 &
lv2=$!
status=0
wait "$vst3" || status=1
wait "$lv2" || status=1
cat "$logs/vst3" "$logs/lv2"
exit "$status"
