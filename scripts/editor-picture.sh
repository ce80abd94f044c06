#!/usr/bin/env bash
# Draws the README's picture of the editor (docs/editor.png) with the nadrel-snapshot of an
# existing build; it builds nothing. The window at 100 % after 6.5 seconds of the demo's
# material: the voice, its pause with the track coming forward, and the voice again.
# usage: editor-picture.sh [nadrel-snapshot] [output png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
snapshot="${1:-$root/build/tools/snapshot/nadrel-snapshot}"
out="${2:-$root/docs/editor.png}"

if [ ! -x "$snapshot" ]; then
    echo "editor-picture: no $snapshot (build it first: scripts/configure.sh, then cmake --build build)" >&2
    exit 1
fi

mkdir -p "$(dirname "$out")"
"$snapshot" "$out" --scale 1 --play 6.5
