#!/usr/bin/env bash
# Renders the same material through every character and size class (and a few other settings
# and host block sizes) with the renderer given, into a folder; with two folders, compares
# them file by file: bit for bit, or the largest difference relative to the output's level.
# Speed work checks its output against a build from before it this way.
# usage: bench/renders.sh render RENDERER MATERIAL_DIR OUT_DIR
#        bench/renders.sh compare DIR_A DIR_B
# MATERIAL_DIR holds bed.wav and voice.wav (scripts/demo.sh makes them).
set -euo pipefail

render_all() {
    local renderer="$1" material="$2" out="$3"
    mkdir -p "$out"
    local characters=(Classic Cirrus Halo Cumulus Stratus Nimbus)
    local sizes=(Room Chamber Hall)
    for c in "${characters[@]}"; do
        for s in "${sizes[@]}"; do
            for block in 256 ${BLOCKS_EXTRA:-}; do
                "$renderer" "$material/bed.wav" --sidechain "$material/voice.wav" --float --block "$block" \
                    --set reverbCharacter="$c" --set reverbType="$s" --set reverbSize=100 --set carve=100 \
                    -o "$out/$c-$s-$block.wav" >/dev/null
            done
        done
    done
    # Small host calls, the default setting, auto gain, listen and a mono track.
    for c in Classic Halo Nimbus Cumulus; do
        for block in 1 64; do
            "$renderer" "$material/bed.wav" --sidechain "$material/voice.wav" --float --block "$block" \
                --set reverbCharacter="$c" --set reverbType=Chamber --set carve=100 -o "$out/$c-calls-$block.wav" >/dev/null
        done
    done
    "$renderer" "$material/bed.wav" --sidechain "$material/voice.wav" --float -o "$out/default.wav" --readings "$out/default.csv" >/dev/null
    "$renderer" "$material/bed.wav" --sidechain "$material/voice.wav" --float --set autoGain=on --set carve=60 \
        --set reverbCharacter=Stratus -o "$out/autogain.wav" >/dev/null
    "$renderer" "$material/bed.wav" --sidechain "$material/voice.wav" --float --set listen=Reverb \
        --set reverbCharacter=Halo -o "$out/listen.wav" >/dev/null
    if command -v sox >/dev/null; then
        sox "$material/bed.wav" -c 1 "$out/mono-bed.wav" 2>/dev/null
        sox "$material/bed.wav" -r 44100 "$out/bed-44k.wav" 2>/dev/null
        sox "$material/voice.wav" -r 44100 "$out/voice-44k.wav" 2>/dev/null
        "$renderer" "$out/mono-bed.wav" --sidechain "$material/voice.wav" --float --set carve=100 \
            --set reverbCharacter=Classic -o "$out/mono.wav" >/dev/null
        for c in Classic Nimbus; do
            "$renderer" "$out/bed-44k.wav" --sidechain "$out/voice-44k.wav" --float --set carve=100 \
                --set reverbCharacter="$c" --set reverbType=Hall -o "$out/$c-44k.wav" >/dev/null
        done
        rm -f "$out/mono-bed.wav" "$out/bed-44k.wav" "$out/voice-44k.wav"
    fi
}

compare_all() {
    python3 - "$1" "$2" <<'PY'
import array, math, os, struct, sys

def read_float_wav(path):
    data = open(path, "rb").read()
    pos, channels, samples = 12, 1, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            channels = struct.unpack("<H", body[2:4])[0]
        elif tag == b"data":
            samples = array.array("f", body)
        pos += 8 + size + (size & 1)
    return channels, samples

a_dir, b_dir = sys.argv[1], sys.argv[2]
worst = 0.0
for name in sorted(os.listdir(a_dir)):
    a_path, b_path = os.path.join(a_dir, name), os.path.join(b_dir, name)
    if not os.path.exists(b_path):
        print(f"{name}: missing in {b_dir}")
        continue
    if name.endswith(".csv"):
        same = open(a_path, "rb").read() == open(b_path, "rb").read()
        print(f"{name}: {'identical' if same else 'DIFFERENT'}")
        continue
    _, a = read_float_wav(a_path)
    _, b = read_float_wav(b_path)
    if a.tobytes() == b.tobytes():
        print(f"{name}: bit for bit")
        continue
    if len(a) != len(b):
        print(f"{name}: DIFFERENT LENGTH {len(a)} {len(b)}")
        continue
    diff = max(abs(x - y) for x, y in zip(a, b))
    rms = math.sqrt(sum(x * x for x in a) / max(1, len(a)))
    peak = max(abs(x) for x in a)
    rel = 20 * math.log10(diff / rms) if diff > 0 and rms > 0 else float("-inf")
    worst = max(worst, rel if rel != float("-inf") else -999)
    print(f"{name}: largest difference {diff:.3g} ({rel:.1f} dB below the output's RMS; peak {peak:.3g})")
PY
}

case "${1:-}" in
    render) render_all "$2" "$3" "$4" ;;
    compare) compare_all "$2" "$3" ;;
    *) echo "usage: $0 render RENDERER MATERIAL_DIR OUT_DIR | compare DIR_A DIR_B" >&2; exit 2 ;;
esac
