#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, then stops the display. Xvfb picks a free
# display number itself (-displayfd), so tests running in parallel never race for one; it
# keeps its atoms when the last client leaves (-noreset), as a desktop's server does.
# usage: with-xvfb.sh COMMAND [ARGS...]   (the command's exit status is the script's)
set -euo pipefail

scratch="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb writes the display number once it accepts connections.
for _ in $(seq 400); do
    [ -s "$scratch/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start:" >&2
        cat "$scratch/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
if [ ! -s "$scratch/display" ]; then
    echo "with-xvfb: Xvfb gave no display number within 20 s" >&2
    exit 1
fi

export DISPLAY=":$(head -n 1 "$scratch/display")"
export NADREL_DISPLAY_TESTS=1
"$@"
