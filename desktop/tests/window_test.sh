#!/usr/bin/env bash
# The application window under a virtual X server: title, size, class, a clean exit on SIGTERM,
# and the failure message when there is no display at all.
# usage: window_test.sh <path to orvane>
set -u
ORVANE="$1"
command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: Xvfb is not installed"; exit 77; }
for tool in xwininfo xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (package x11-utils)"; exit 1; }
done

WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill -KILL "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -s "$WORK/stderr" ] && { echo "--- orvane stderr:"; cat "$WORK/stderr"; }; exit 1; }

# The stand-alone commands print one exact line, exit 0 and open no window.
check_line() {
  local expected="$1"; shift
  env -u DISPLAY -u WAYLAND_DISPLAY "$ORVANE" "$@" >"$WORK/out" 2>"$WORK/err"
  local status=$?
  [ "$status" -eq 0 ] || fail "'$*' ended with status $status"
  [ "$(cat "$WORK/out"; echo x)" = "$expected"$'\n'x ] || fail "'$*' printed: $(cat "$WORK/out")"
  [ -s "$WORK/err" ] && fail "'$*' wrote to standard error: $(cat "$WORK/err")"
  return 0
}
version='ORVANE Biomedical Science 1.2.0 (model biomedical_science)'
usage='usage: orvane-biomedical-science [--open <model>/<capability>] [--theme dark|light] [--ask "question"] | --selftest | --version'
check_line "$version" --version
check_line "$version" --help -V
check_line "$usage" -h
check_line "$usage" --selftest --help

# Without any display the program says why and ends with status 1.
env -u DISPLAY -u WAYLAND_DISPLAY "$ORVANE" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -eq 1 ] || fail "without a display the status was $status, not 1"
grep -q '^ORVANE could not open its window: .' "$WORK/err" || fail "no failure message: $(cat "$WORK/err")"
[ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "the failure message is not one line"
[ -s "$WORK/out" ] && fail "something was written to standard output"

# A free display number, starting from one derived from this process.
display=$(( ($$ % 400) + 100 ))
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":${display}" -screen 0 1920x1200x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":${display}"
for _ in $(seq 100); do
  xwininfo -root >/dev/null 2>&1 && break
  kill -0 "$XVFB_PID" 2>/dev/null || { echo "FAIL: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
  sleep 0.1
done

# Run from the scratch directory so a stray settings file would be seen.
mkdir "$WORK/run"
(cd "$WORK/run" && exec "$ORVANE") >"$WORK/stdout" 2>"$WORK/stderr" &
APP_PID=$!

title="ORVANE Biomedical Science"
window=""
for _ in $(seq 150); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "orvane ended before its window appeared"
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled \"$title\" appeared"

geometry=$(xwininfo -id "$window")
width=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
height=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
[ "$width" = 1320 ] && [ "$height" = 860 ] || fail "the window is ${width}x${height}, not 1320x860"

class=$(xprop -id "$window" WM_CLASS)
grep -qF 'WM_CLASS(STRING) = "orvane-biomedical-science", "orvane-biomedical-science"' <<<"$class" ||
  fail "unexpected $class"
# The size limits may be set a moment after the window is mapped (slower under sanitizers).
for _ in $(seq 50); do
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  grep -q 'minimum size: 760 by 520' <<<"$hints" && break
  sleep 0.1
done
grep -q 'minimum size: 760 by 520' <<<"$hints" || fail "no minimum size of 760 by 520: $hints"
icon_ok=no
for _ in $(seq 50); do
  xprop -id "$window" -notype 32c _NET_WM_ICON | head -c 40 | grep -q '= 256, 256,' && { icon_ok=yes; break; }
  sleep 0.1
done
[ "$icon_ok" = yes ] || fail "the window has no 256 by 256 icon"

# Let it draw a few frames, then ask it to end.
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "orvane ended on its own"
kill -TERM "$APP_PID"
for _ in $(seq 50); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "orvane did not end within 5 s of SIGTERM"
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "orvane ended with status $status after SIGTERM"
[ -s "$WORK/stdout" ] && fail "orvane wrote to standard output: $(cat "$WORK/stdout")"
[ -z "$(ls -A "$WORK/run")" ] || fail "orvane left files behind: $(ls -A "$WORK/run")"
echo "PASS"
exit 0
