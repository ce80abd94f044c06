#!/usr/bin/env bash
# Quick start: installs what is missing, builds Nadrel in Release, installs the plug-ins and
# the tools into your home folder, and renders a demo through the plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/deps.sh"
build="$("$root/scripts/configure.sh")"

echo "building Nadrel (Release) in $build ..."
cmake --build "$build" --target Nadrel_VST3 Nadrel_LV2 Nadrel_Standalone nadrel-render nadrel-snapshot nadrel-demo-material

artefacts="$build/Nadrel_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Nadrel.vst3" "$HOME/.lv2/Nadrel.lv2"
cp -a "$artefacts/VST3/Nadrel.vst3" "$HOME/.vst3/"
cp -a "$artefacts/LV2/Nadrel.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Nadrel" "$HOME/.local/bin/Nadrel"
install -m 755 "$build/tools/render/nadrel-render" "$HOME/.local/bin/nadrel-render"
# The Standalone's licences dialog looks for the notices here (the bundles carry their own).
install -D -m 644 "$root/resources/Third-Party-Notices.txt" "$HOME/.local/share/Nadrel/Third-Party-Notices.txt"
install -m 755 "$build/tools/snapshot/nadrel-snapshot" "$HOME/.local/bin/nadrel-snapshot"

echo "installed: ~/.vst3/Nadrel.vst3, ~/.lv2/Nadrel.lv2, ~/.local/bin/Nadrel (standalone), ~/.local/bin/nadrel-render, ~/.local/bin/nadrel-snapshot, ~/.local/share/Nadrel/Third-Party-Notices.txt"

"$root/scripts/demo.sh" "$HOME/.local/bin/nadrel-render" "$build/tools/demo/nadrel-demo-material"
