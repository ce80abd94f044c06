#!/usr/bin/env bash
# Installs everything Nadrel needs to build, test and run its demo on Debian 12.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build pkg-config make
    clang-14 libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # JUCE 7.0.5 (GPL-3) and what its modules link
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libcurl4-openssl-dev
    libfftw3-dev
    # headers for the plug-ins' image codec stand-ins; the tools link the libraries
    libpng-dev libjpeg-dev
    # the command-line tools' audio files, resampling and loudness (the plug-in links none)
    libsndfile1-dev libsoxr-dev libebur128-dev
    # resources, demo and hosts used by the tests (jalv brings jalv.gtk3, binutils readelf)
    fonts-b612 espeak-ng sox ffmpeg
    jalv jackd2 lilv-utils lv2-dev sordi binutils
    xvfb xauth imagemagick xdotool
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        sudo_cmd=(sudo)
    else
        echo "deps: these packages are missing and I am not root: ${missing[*]}" >&2
        exit 1
    fi
fi

echo "deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
