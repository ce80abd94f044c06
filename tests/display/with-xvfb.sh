#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, then stops the display. The display keeps
# its atoms when the last client leaves (-noreset), as a desktop's server does.
# usage: with-xvfb.sh COMMAND [ARGS...]   (the command's exit status is the script's)
set -euo pipefail

scratch="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# Display numbers from 64 up: JUCE connects a process without DISPLAY to ":0.0", so a virtual
# display there would catch the tests running beside this one and take them down when it goes.
# Two scripts may try the same number at once; the one whose server did not get the lock moves on.
display=""
for number in $(seq 64 255); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1920x1200x24 -nolisten tcp -noreset 2>"$scratch/xvfb.log" &
    server=$!
    for _ in $(seq 400); do
        kill -0 "$server" 2>/dev/null || break
        if [ -S "/tmp/.X11-unix/X$number" ] && [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$server" ]; then
            display=":$number"
            break
        fi
        sleep 0.05
    done
    [ -n "$display" ] && break
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
done
if [ -z "$display" ]; then
    echo "with-xvfb: no virtual display could be started:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi

export DISPLAY="$display"
export NADREL_DISPLAY_TESTS=1
"$@"
