#!/usr/bin/env bash
# Runs every test: installs what is missing, builds everything from scratch (or
# incrementally when the build folder exists) and runs the whole suite through CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/deps.sh"
build="$("$root/scripts/configure.sh")"

jobs="$(nproc)"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900
