#!/usr/bin/env bash
# Quick start: installs what is missing, builds Nadrel in Release, installs the plug-ins and
# the tools into your home folder, and renders a demo through the plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/deps.sh"
build="$("$root/scripts/configure.sh")"

echo "building Nadrel (Release) in $build ..."
cmake --build "$build" --target Nadrel_VST3 Nadrel_LV2 Nadrel_Standalone nadrel_factory_presets nadrel-render nadrel-snapshot nadrel-demo-material

"$root/scripts/install-files.sh" "$build" "$HOME"
echo "installed: ~/.vst3/Nadrel.vst3 (factory presets in ~/.vst3/presets/Kolvane Audio/Nadrel), ~/.lv2/Nadrel.lv2 (with its presets), ~/.local/bin/Nadrel (standalone), ~/.local/bin/nadrel-render, ~/.local/bin/nadrel-snapshot, ~/.local/share/Nadrel/Third-Party-Notices.txt"

"$root/scripts/demo.sh" "$HOME/.local/bin/nadrel-render" "$build/tools/demo/nadrel-demo-material"
