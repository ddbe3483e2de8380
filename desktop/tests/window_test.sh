#!/usr/bin/env bash
# The application window under a virtual X server: title, size, class, a clean exit on SIGTERM,
# and the failure message when there is no display at all; then the window driven by keys and
# clicks from --ask and from --open, under strace, which must see no file opened for writing.
# Then what a person trips over: keys typed fast and a click at once, keys typed fast across
# Tabs, editing keys typed fast, both on a busy processor too, numbers kept whole where text wraps, long names cut with "…" and shown on hover, a
# notice above a page scrolled down, the dotted i of an equation, the cursor's blink and the
# processor time it costs, pages whose layout has settled when the window stops drawing, Esc on
# the About window (also after Ctrl+K), a field clicked into after Reset or Esc replaced its long
# value, and Ctrl+K over an old query.
# One screenshot per state is kept in the output folder for a person to look at.
# usage: window_test.sh <path to orvane> [output folder]
set -u
ORVANE="$1"
OUT="${2:-$PWD/window-test}"
command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: Xvfb is not installed"; exit 77; }
for tool in xwininfo:x11-utils xprop:x11-utils xdotool:xdotool xwd:x11-apps xwdtopnm:netpbm \
            pnmtopng:netpbm pnmcut:netpbm pnmnoraw:netpbm strace:strace; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || { echo "FAIL: ${tool%%:*} is missing (package ${tool#*:})"; exit 1; }
done
mkdir -p "$OUT" && rm -f "$OUT"/*.png

WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""
BUSY_PIDS=""
cleanup() {
  [ -n "$BUSY_PIDS" ] && kill $BUSY_PIDS 2>/dev/null
  [ -n "$APP_PID" ] && kill -KILL "$APP_PID" 2>/dev/null
  [ -n "${TRACE_PID:-}" ] && kill -KILL "$TRACE_PID" 2>/dev/null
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
Xvfb ":${display}" -screen 0 1920x1200x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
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

# ---- The window driven, under strace ---------------------------------------------------------
TRACE_PID=""
WINDOW=""

# start_traced <name> <arguments...>: starts orvane under strace with an empty home folder and
# waits for its window.
start_traced() {
  local name="$1"; shift
  mkdir -p "$WORK/home-$name" "$WORK/run-$name"
  (cd "$WORK/run-$name" && HOME="$WORK/home-$name" XDG_CACHE_HOME= XDG_CONFIG_HOME= \
     exec strace -f -qq -o "$WORK/trace-$name" \
       -e trace=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,truncate,link,symlink \
       "$ORVANE" "$@") >"$WORK/stdout" 2>"$WORK/stderr" &
  TRACE_PID=$!
  WINDOW=""
  for _ in $(seq 300); do
    WINDOW=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n 1)
    [ -n "$WINDOW" ] && break
    kill -0 "$TRACE_PID" 2>/dev/null || fail "orvane $* ended before its window appeared"
    sleep 0.2
  done
  [ -n "$WINDOW" ] || fail "no window for orvane $*"
  APP_PID=$(pgrep -P "$TRACE_PID" | head -n 1)
  [ -n "$APP_PID" ] || fail "no orvane process under strace"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  # The first frame can take many seconds under the sanitizers on a busy machine: wait until
  # the window is no longer black before anything looks at it.
  local first
  for _ in $(seq 120); do
    first=$(pixel 3 3 2>/dev/null)
    [ -n "$first" ] && [ "$first" != "0 0 0" ] && break
    alive
    sleep 0.5
  done
  settle
}

# Lets the window draw what the last input changed.
settle() { sleep "${1:-1}"; alive; }

alive() { kill -0 "$APP_PID" 2>/dev/null || fail "orvane ended on its own"; }

shot() { xwd -id "$WINDOW" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$OUT/$1.png" 2>/dev/null || fail "no screenshot $1"; }

# pixel <x> <y>: "r g b" of the window's pixel there.
pixel() { xwd -id "$WINDOW" -silent | xwdtopnm 2>/dev/null | pnmcut "$1" "$2" 1 1 | pnmnoraw | tail -n 1 | xargs; }

# region <x> <y> <w> <h>: a fingerprint of a part of the window.
region() { xwd -id "$WINDOW" -silent | xwdtopnm 2>/dev/null | pnmcut "$@" | md5sum | cut -d' ' -f1; }

key() { xdotool key --clearmodifiers "$@"; }

# has_colour <x> <y> <w> <h> <"r g b">: whether that exact colour is in that part of the window.
has_colour() {
  xwd -id "$WINDOW" -silent | xwdtopnm 2>/dev/null | pnmcut "$1" "$2" "$3" "$4" | pnmnoraw |
    awk -v want="$5" 'NR > 3 { for (i = 1; i <= NF; i++) v[n++] = $i }
      END { for (i = 0; i + 2 < n; i += 3) if (v[i] " " v[i+1] " " v[i+2] == want) exit 0; exit 1 }'
}

# click <x> <y>: a left click at a point of the window.
click() { xdotool mousemove --window "$WINDOW" "$1" "$2" click 1; }

# scroll_down <x> <y> <n>: n turns of the mouse wheel over a point.
scroll_down() { xdotool mousemove --window "$WINDOW" "$1" "$2" click --repeat "$3" --delay 20 5; }

# A fingerprint of the whole window.
window_print() { xwd -id "$WINDOW" -silent | xwdtopnm 2>/dev/null | md5sum | cut -d' ' -f1; }

# steady: waits until the window looks the same twice 0.5 s apart (an answer in, the spinner
# stopped), for at most 60 s.
steady() {
  local last now
  last=$(window_print)
  for _ in $(seq 120); do
    sleep 0.5
    alive
    now=$(window_print)
    [ "$now" = "$last" ] && return 0
    last="$now"
  done
  fail "the window did not come to rest within 60 s"
}

# settled <name>: 2 s after the last input, once the window is at rest, a 1-pixel mouse move
# (which draws a frame) changes no pixel: the layout had settled before the window stopped
# drawing. The pointer is left where nothing reacts to it.
settled() {
  sleep 2
  steady
  shot "$1"
  local before
  before=$(window_print)
  xdotool mousemove_relative -- 1 0
  sleep 1
  alive
  if [ "$(window_print)" != "$before" ]; then
    shot "$1-moved"
    fail "a 1-pixel mouse move changed the window after $1 (see $1.png and $1-moved.png)"
  fi
  xdotool mousemove_relative -- -1 0
}

# Processor time of the process so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$APP_PID/stat"; }

# An idle window sleeps in the window system's wait: almost no processor time over 2 s. A
# focused text field wakes it only for its cursor's blink, four frames in 2 s that the software
# renderer of the virtual display draws over the field alone.
check_idle() {
  local before after most=10
  [ "${2:-}" = focused ] && most=20
  before=$(cpu_ticks)
  sleep 2
  after=$(cpu_ticks)
  [ $((after - before)) -le "$most" ] || fail "the window used $((after - before)) clock ticks in 2 s ($1)"
}

# blinks <x> <y> <w> <h>: whether that part of the window changes by itself over 2 s, as the
# cursor of a focused field blinking there does.
blinks() {
  local first now
  first=$(region "$@")
  for _ in $(seq 8); do
    sleep 0.25
    now=$(region "$@")
    [ "$now" != "$first" ] && return 0
  done
  return 1
}

stop_traced() {
  local name="$1"
  kill -TERM "$APP_PID"
  for _ in $(seq 100); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "orvane ($name) did not end within 10 s of SIGTERM"
  wait "$TRACE_PID"
  local status=$?
  APP_PID=""
  TRACE_PID=""
  [ "$status" -eq 0 ] || fail "orvane ($name) ended with status $status after SIGTERM"
  [ -s "$WORK/stdout" ] && fail "orvane ($name) wrote to standard output: $(cat "$WORK/stdout")"
  # Nothing is written: no file opened for writing or created, no folder made, nothing renamed
  # or removed. Devices are not files.
  local written
  written=$(grep -E '(open|openat|openat2)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)' "$WORK/trace-$name" |
            grep -vE '"/dev/' || true)
  [ -z "$written" ] || fail "orvane ($name) opened files for writing:"$'\n'"$written"
  written=$(grep -E '^[0-9]+ +(creat|mkdir|mkdirat|rename|renameat|renameat2|unlink|unlinkat|truncate|link|symlink)\(' \
            "$WORK/trace-$name" | grep -v '= -1 ' || true)
  [ -z "$written" ] || fail "orvane ($name) changed files:"$'\n'"$written"
  local left
  left=$(find "$WORK/home-$name" "$WORK/run-$name" -mindepth 1)
  [ -z "$left" ] || fail "orvane ($name) left files behind: $left"
}

# Where the top bar's controls are at 1320 points wide.
ASK_X=400; BAR_Y=22; THEME_X=1205
DARK_PANEL="23 22 29"; LIGHT_PANEL="238 236 243"

# A question on the command line opens its page computed; Ctrl+Enter computes it again.
start_traced ask --ask "Body mass index: m = 70 kg, h = 1.75 m"
settle 2
shot ask-opened
[ "$(pixel 3 3)" = "$DARK_PANEL" ] || fail "the top bar is not drawn in the dark theme: $(pixel 3 3)"
key ctrl+Return
settle 2
shot ask-computed-again
check_idle "after computing"

# Ctrl+K and a search: the side panel shows the hits; Down and Enter open one.
before=$(region 0 44 330 300)
key ctrl+k
xdotool type --delay 30 "kappa"
settle
shot search-hits
[ "$(region 0 44 330 300)" != "$before" ] || fail "the side panel did not change after Ctrl+K and a search"
key Down Return
settle 2
shot search-opened

# Home, then a question no capability reads: the notice above the overview.
xdotool mousemove --window "$WINDOW" 40 "$BAR_Y" click 1
settle
xdotool mousemove --window "$WINDOW" "$ASK_X" "$BAR_Y" click 1
key ctrl+a
xdotool type --delay 10 "zzqx wibble"
key Return
settle
shot ask-notice

# The theme switch: the next frames are drawn in the light palette.
xdotool mousemove --window "$WINDOW" "$THEME_X" "$BAR_Y" click 1
settle 2
shot light-theme
[ "$(pixel 3 3)" = "$LIGHT_PANEL" ] || fail "the theme switch did not draw the light theme: $(pixel 3 3)"
check_idle "in the light theme"
stop_traced ask

# A capability named on the command line opens computed, in the theme asked for.
start_traced open --open biomedical_science/bmed_bmi --theme light
settle 2
shot open-page
[ "$(pixel 3 3)" = "$LIGHT_PANEL" ] || fail "--theme light did not start light: $(pixel 3 3)"
key ctrl+Return
settle 2
shot open-computed-again
xdotool mousemove --window "$WINDOW" "$THEME_X" "$BAR_Y" click 1
settle 2
shot open-dark-theme
[ "$(pixel 3 3)" = "$DARK_PANEL" ] || fail "the theme switch did not draw the dark theme: $(pixel 3 3)"
key ctrl+k
xdotool type --delay 30 "half-life"
settle
shot open-search
check_idle "in the search field" focused
click 800 318  # on the page's text: the field gives the focus up
settle
check_idle "after a search"
stop_traced open

# Characters typed 1 ms apart and a click on another field at once: every character lands in
# the first field, the clicked one keeps its text, just as when they are typed slowly.
GAMMA_X=540; GAMMA_Y=494; I0_X=1038; I0_Y=552
start_traced keys --open biomedical_science/bmed_epi_seir_peak
settle 2
shot seir-page
xwd -id "$WINDOW" -silent | xwdtopnm 2>/dev/null | pnmcut 374 130 470 44 | pnmtopng >"$OUT/seir-equation.png" 2>/dev/null
type_then_click() {
  click "$GAMMA_X" "$GAMMA_Y"
  settle 0.5
  key ctrl+a
  xdotool type --delay "$1" "0.0123456789"
  click "$I0_X" "$I0_Y"
  settle
  click 1000 300  # on the page's text: no field keeps the focus, no cursor is drawn
  settle
}
type_then_click 1
shot keys-fast
fast_gamma=$(region 380 484 320 20); fast_i0=$(region 830 542 420 20)
type_then_click 40
shot keys-slow
[ "$(region 380 484 320 20)" = "$fast_gamma" ] || fail "typing fast and clicking left gamma other than typing slowly"
[ "$(region 830 542 420 20)" = "$fast_i0" ] || fail "typing fast and clicking changed i0"

# The cursor of a focused field blinks, and the window wakes for nothing else.
click "$GAMMA_X" "$GAMMA_Y"
settle
blinks 374 484 330 20 || fail "the text cursor does not blink"
check_idle "in gamma" focused
stop_traced keys

# Keys typed 1 ms apart across two Tabs, three times: "81" stays in m, "1.9" goes to h (not to
# m's unit field, not half of it lost) and Enter computes from them, as when typed slowly.
M_X=540; M_Y=428; RESET_X=530; RESET_Y=473
start_traced tabs --open biomedical_science/bmed_bmi
steady
shot bmi-page
across_tabs() {
  click "$RESET_X" "$RESET_Y"  # the worked example's values again, computed
  steady
  click "$M_X" "$M_Y"
  settle 0.5
  key ctrl+a
  xdotool key --delay "$1" 8 1 Tab Tab 1 period 9 Return
  steady
}
# The form's fields and the answer's values (not its timing line).
form_print() { echo "$(region 372 415 880 28) $(region 373 570 890 120)"; }
reset_print=$(form_print)
across_tabs 40
shot tabs-slow
slow_print=$(form_print)
[ "$slow_print" != "$reset_print" ] || fail "typing slowly across Tabs changed nothing on the page"
for run in $(seq 10); do
  across_tabs 1
  [ "$run" -le 3 ] && shot "tabs-fast-$run"
  [ "$(form_print)" = "$slow_print" ] || fail "keys typed 1 ms apart across Tabs (run $run) differ from typing slowly"
done

# Editing keys 1 ms apart: "123", two BackSpaces, two Lefts and "x" leave "x1" in m, as when
# typed 150 ms apart. Then the editing keys and the Tabs again while the program shares one
# processor with two busy loops, so that its frames are slow and the keys pile up between them.
# (Not 0 ms apart: the X server then stamps a key's two presses with one time, and GLFW drops
# the second as an input method's duplicate before the window sees it.)
edit_keys() {
  click "$RESET_X" "$RESET_Y"
  settle 0.3
  click "$M_X" "$M_Y"
  settle 0.3
  key ctrl+a
  xdotool key --delay "$1" 1 2 3 BackSpace BackSpace Left Left x Return
  steady
}
edit_keys 150
shot edit-slow
edit_print=$(form_print)
[ "$edit_print" != "$slow_print" ] || fail "the editing keys changed nothing on the page"
check_fast() {  # <what> <shot> <expected print> <command...>
  local what="$1" name="$2" expected="$3"; shift 3
  "$@"
  if [ "$(form_print)" != "$expected" ]; then
    shot "$name"
    fail "$what differ from typing slowly (see $name.png)"
  fi
}
for run in 1 2 3; do
  check_fast "editing keys 1 ms apart (run $run)" "edit-fast-$run" "$edit_print" edit_keys 1
done
shot edit-fast
core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
taskset -apc "$core" "$APP_PID" >/dev/null || fail "the program could not be put on processor $core"
for _ in 1 2; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  BUSY_PIDS="$BUSY_PIDS $!"
done
for run in 1 2; do
  check_fast "editing keys 1 ms apart on a busy processor (run $run)" "edit-busy-$run" "$edit_print" edit_keys 1
done
for run in 1 2 3; do
  check_fast "keys typed 1 ms apart across Tabs on a busy processor (run $run)" "tabs-busy-$run" "$slow_print" \
    across_tabs 1
done
shot tabs-busy
kill $BUSY_PIDS
wait $BUSY_PIDS 2>/dev/null
BUSY_PIDS=""

# About opens over the page and Esc closes it: the page shows there again as it was. The pointer
# rests on the About button throughout, so no hover changes the part compared.
ABOUT_X=1280
about_print() { region 460 330 400 200; }
xdotool mousemove --window "$WINDOW" "$ABOUT_X" "$BAR_Y"
steady
under_about=$(about_print)
click "$ABOUT_X" "$BAR_Y"
settle
shot about-open
[ "$(about_print)" != "$under_about" ] || fail "the About button opened no window over the page"
key Escape
settle
shot about-closed
[ "$(about_print)" = "$under_about" ] || fail "Esc did not close the About window (see about-closed.png)"
# Ctrl+K while About is open focuses the search field, which holds nothing typed: the first Esc
# closes About, the second empties the search field.
click "$ABOUT_X" "$BAR_Y"
settle
key ctrl+k
settle 0.3
key Escape
settle 0.3
key Escape
settle
shot about-ctrl-k-closed
[ "$(about_print)" = "$under_about" ] || fail "Ctrl+K, Esc, Esc left the About window open (see about-ctrl-k-closed.png)"

# A value long enough to scroll m sideways, then Reset: clicked into, m shows the worked
# example's 70 as it does before the click, not a field scrolled past its end. The cursor, right
# of the text, is outside the part compared.
mass_print() { region 378 418 19 20; }
click "$RESET_X" "$RESET_Y"
steady
mass_shown=$(mass_print)
click "$M_X" "$M_Y"
settle 0.3
key ctrl+a
xdotool type --delay 1 "70.000000000000000000000000000000000000000000000000000000001"
click "$RESET_X" "$RESET_Y"
steady
click "$M_X" "$M_Y"
settle 0.5
shot reset-long-value
[ "$(mass_print)" = "$mass_shown" ] || fail "m clicked into after a long value and Reset does not show 70 (see reset-long-value.png)"
# The same long value typed and taken back with Esc: clicked into again, m shows the 70 that Esc
# brought back, not a field scrolled past its end.
key ctrl+a
xdotool type --delay 1 "70.000000000000000000000000000000000000000000000000000000001"
key Escape
settle
click "$M_X" "$M_Y"
settle 0.5
shot esc-long-value
[ "$(mass_print)" = "$mass_shown" ] || fail "m clicked into after a long value and Esc does not show 70 (see esc-long-value.png)"

# Ctrl+K selects the query, so "kaplan", Ctrl+K, "hounsfield" searches for hounsfield: the field
# and its hits read as when Ctrl+A selects the old query before the typing.
search_print() { echo "$(region 14 60 66 18) $(region 0 88 330 60)"; }
key ctrl+k ctrl+a
xdotool type --delay 10 "hounsfield"
settle
search_shown=$(search_print)
key Escape
xdotool type --delay 10 "kaplan"
key ctrl+k
xdotool type --delay 10 "hounsfield"
settle
shot search-replaced
[ "$(search_print)" = "$search_shown" ] || fail "Ctrl+K and typing added to the old query (see search-replaced.png)"
stop_traced tabs

# After a search opens a page and its answer arrives, and after a question, the window stops
# drawing only once the scroll bar and the narrower column that come with the answer are drawn.
REST_X=1135; REST_Y=22  # on the top bar, between the ask button and the theme switch
start_traced settle
xdotool mousemove --window "$WINDOW" "$REST_X" "$REST_Y"
for query in "seir peak" "mantel haenszel"; do
  key ctrl+k
  key ctrl+a
  xdotool type --delay 20 "$query"
  key Return
  xdotool mousemove --window "$WINDOW" "$REST_X" "$REST_Y"
  settled "settled-${query// /-}"
done
click "$ASK_X" "$BAR_Y"
key ctrl+a
xdotool type --delay 10 "SEIR final size: R0 = 3, s0 = 0.98, e0 = 0.01, i0 = 0.01"
key Return
xdotool mousemove --window "$WINDOW" "$REST_X" "$REST_Y"
settled settled-ask
stop_traced settle

# The NCA worked example: its explanation at 1320x860 and at the smallest size, a long name in
# the tree cut with "…" and shown whole on hover, and a notice above the page scrolled down.
start_traced nca --open biomedical_science/bmed_pk_nca_iv_bolus
settle 2
scroll_down 800 500 10
settle
shot nca-explanation
click 116 341  # the topic "Pharmacokinetic models" opens
settle
shot tree-long-names
# Right of the side panel, where only the hover text can change the picture.
before=$(region 340 362 450 40)
xdotool mousemove --window "$WINDOW" 180 361
settle
shot tree-hover
[ "$(region 340 362 450 40)" != "$before" ] || fail "hovering a cut name in the tree showed no whole name"

ERROR_DARK="255 138 122"
has_colour 357 50 920 200 "$ERROR_DARK" && fail "the top of the scrolled page already shows the error colour"
click "$ASK_X" "$BAR_Y"
xdotool type --delay 10 "zzqx wibble"
key Return
settle
shot notice-scrolled-page
has_colour 357 50 920 200 "$ERROR_DARK" || fail "the notice of a question not read is not in view"

xdotool windowsize "$WINDOW" 760 520
settle
geometry=$(xwininfo -id "$WINDOW")
[ "$(awk '/^ *Width:/ {print $2}' <<<"$geometry")x$(awk '/^ *Height:/ {print $2}' <<<"$geometry")" = 760x520 ] ||
  fail "the window did not take the smallest size"
scroll_down 600 300 22
settle
shot nca-explanation-smallest
stop_traced nca

echo "PASS (screenshots in $OUT)"
exit 0
