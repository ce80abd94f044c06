#!/usr/bin/env bash
# Runs every test: installs what is missing, builds everything from scratch (or
# incrementally when the build folders exist) and runs, in order:
#   1. the Release build's whole suite through CTest (unit, renderer, hosted VST3/LV2, jalv),
#   2. the AddressSanitizer + UndefinedBehaviorSanitizer build of the suite and the fuzzers,
#   3. the ThreadSanitizer build of the threaded tests (when scripts/tsan.sh exists).
# NADREL_TEST_STAGES picks stages, e.g. NADREL_TEST_STAGES="release" for a quick run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
stages="${NADREL_TEST_STAGES:-release asan tsan}"

"$root/scripts/deps.sh"
jobs="$(nproc)"

stage() {
    local name="$1"
    shift
    local started=$SECONDS
    echo "== $name"
    "$@"
    echo "== $name passed in $((SECONDS - started)) s"
}

release() {
    local build
    build="$("$root/scripts/configure.sh")"
    cmake --build "$build" -j "$jobs"
    (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

for s in $stages; do
    case "$s" in
        release) stage "Release build and suite" release ;;
        asan) stage "ASan/UBSan suite and fuzzers" "$root/scripts/sanitize.sh" ;;
        tsan) if [ -x "$root/scripts/tsan.sh" ]; then stage "TSan threaded tests" "$root/scripts/tsan.sh"; fi ;;
        *) echo "unknown stage $s" >&2; exit 2 ;;
    esac
done
echo "all tests passed"
