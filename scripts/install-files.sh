#!/usr/bin/env bash
# Installs a finished build into a home folder: the VST3 and LV2 plug-ins (the LV2 bundle holds
# its factory presets), the factory presets for VST3 hosts, the standalone app with its notices
# file, the renderer and the snapshot tool.
# usage: install-files.sh BUILD_FOLDER [HOME_FOLDER]   (default: $HOME)
set -euo pipefail
build="$1"
home="${2:-$HOME}"
artefacts="$build/Nadrel_artefacts/Release"
vst3_presets="$home/.vst3/presets/Kolvane Audio/Nadrel"

for needed in "$artefacts/VST3/Nadrel.vst3" "$artefacts/LV2/Nadrel.lv2/presets.ttl" "$artefacts/Standalone/Nadrel" \
              "$build/tools/render/nadrel-render" "$build/tools/snapshot/nadrel-snapshot" "$build/presets/vst3"; do
    if [ ! -e "$needed" ]; then
        echo "install-files: $needed is missing; build first" >&2
        exit 1
    fi
done

mkdir -p "$home/.vst3" "$home/.lv2" "$home/.local/bin" "$vst3_presets"
rm -rf "$home/.vst3/Nadrel.vst3" "$home/.lv2/Nadrel.lv2"
cp -a "$artefacts/VST3/Nadrel.vst3" "$home/.vst3/"
cp -a "$artefacts/LV2/Nadrel.lv2" "$home/.lv2/"
# The factory presets are ours to replace; presets the user saved beside them stay.
cp "$build"/presets/vst3/*.vstpreset "$vst3_presets/"
install -m 755 "$artefacts/Standalone/Nadrel" "$home/.local/bin/Nadrel"
install -m 755 "$build/tools/render/nadrel-render" "$home/.local/bin/nadrel-render"
install -m 755 "$build/tools/snapshot/nadrel-snapshot" "$home/.local/bin/nadrel-snapshot"
# The Standalone's licences dialog looks for the notices here (the bundles carry their own).
install -D -m 644 "$(dirname "$0")/../resources/Third-Party-Notices.txt" "$home/.local/share/Nadrel/Third-Party-Notices.txt"
