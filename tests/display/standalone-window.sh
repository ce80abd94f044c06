#!/usr/bin/env bash
# The Standalone app on a display (run it under with-xvfb.sh): it starts with a home folder of
# its own holding the stored window scale, shows a window holding the editor exactly as
# nadrel-snapshot draws it at that scale (anti-aliased edges may differ by a level or two of
# colour), and quits with status 0 when asked to close.
# Leaves the window's screenshot in standalone-window.png in the current folder.
# usage: standalone-window.sh STANDALONE NADREL_SNAPSHOT NADREL_CLOSE_WINDOW [SCALE]
set -euo pipefail
app="$1" snapshot="$2" close_window="$3" scale="${4:-1}"
convert=/usr/bin/convert compare=/usr/bin/compare import=/usr/bin/import

fail() {
    echo "standalone-window: $*" >&2
    if [ -s "$scratch/app.log" ]; then
        echo "--- the app's output:" >&2
        cat "$scratch/app.log" >&2
    fi
    exit 1
}

scratch="$(mktemp -d)"
app_pid=""
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# The scale every instance shares, stored where Nadrel reads it.
settings="$scratch/home/.config/Kolvane Audio/Nadrel"
mkdir -p "$settings"
cat >"$settings/Nadrel.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="scale" val="$scale"/>
</PROPERTIES>
XML

"$snapshot" "$scratch/editor.png" --scale "$scale" >/dev/null
editor_w=$("$convert" "$scratch/editor.png" -format %w info:)
editor_h=$("$convert" "$scratch/editor.png" -format %h info:)

"$close_window" --intern-atoms
# The pointer starts in the middle of the screen, where the window opens: move it off, so no
# control shows its hover look.
xdotool mousemove 0 0
HOME="$scratch/home" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended before showing a window"
    window=$(xdotool search --name '^Nadrel$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window named Nadrel within 20 s"

# The editor fills the window's width inside a thin border and sits at its bottom, under
# JUCE's title bar and the Standalone's muted-input notice. Poll until it has been drawn.
different="not compared"
for _ in $(seq 100); do
    "$import" -window "$window" "$scratch/window.png" 2>/dev/null || true
    if [ -s "$scratch/window.png" ]; then
        window_w=$("$convert" "$scratch/window.png" -format %w info:)
        window_h=$("$convert" "$scratch/window.png" -format %h info:)
        border=$(((window_w - editor_w) / 2))
        if [ "$border" -ge 0 ] && [ "$border" -le 4 ] && [ $((window_w - editor_w)) -eq $((2 * border)) ] \
            && [ "$window_h" -ge $((editor_h + 2 * border)) ] && [ "$window_h" -le $((editor_h + 2 * border + 64)) ]; then
            "$convert" "$scratch/window.png" -crop "${editor_w}x${editor_h}+${border}+$((window_h - border - editor_h))" +repage "$scratch/shown.png"
            different=$("$compare" -metric AE -fuzz 2% "$scratch/shown.png" "$scratch/editor.png" null: 2>&1 || true)
            [ "$different" = "0" ] && break
        else
            different="a ${window_w}x${window_h} window for a ${editor_w}x${editor_h} editor"
        fi
    fi
    sleep 0.1
done
cp "$scratch/window.png" standalone-window.png 2>/dev/null || true
[ "$different" = "0" ] || fail "the window does not show the editor as nadrel-snapshot draws it at scale $scale ($different pixels differ)"
echo "standalone-window: a ${window_w}x${window_h} window shows the ${editor_w}x${editor_h} editor pixel for pixel"

"$close_window" "$window"
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the app is still running 10 s after the close request"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the app exited with status $status after the close request"
echo "standalone-window: closed cleanly on the close request"
