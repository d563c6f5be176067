#!/usr/bin/env bash
# The terminal console in a real terminal: tmux runs the terminal probe in an 80 x 25 pane; we
# read the cells and colours it drew and type the keys the programs use, checking the DOS key
# codes it received. Every wait polls for its condition; nothing relies on a fixed sleep.
set -euo pipefail

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
PROBE="$BIN/term_probe"
[ -x "$PROBE" ] || { echo "missing $PROBE"; exit 1; }

WORK="$(mktemp -d)"
# A private tmux server for each phase: tests may run side by side, and a server being shut
# down is never reused.
BASE="vx-console-$$-$RANDOM"
SOCKET="$BASE-16"
cleanup() {
  tmux -L "$BASE-16" kill-server >/dev/null 2>&1 || true
  tmux -L "$BASE-8" kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g escape-time 0
CONF

fail() { echo "FAIL: $*"; echo "--- screen:"; tmux -L "$SOCKET" capture-pane -p -t probe || true;
         echo "--- keys:"; cat "$WORK/keys.txt" 2>/dev/null || true
         echo "--- cursor (shown x y):"
         tmux -L "$SOCKET" display -p -t probe '#{cursor_flag} #{cursor_x} #{cursor_y}' || true
         exit 1; }

# wait_for DESCRIPTION COMMAND...: polls COMMAND every 50 ms for up to 15 s.
wait_for() {
  local what="$1"; shift
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}

lines() { [ -f "$WORK/keys.txt" ] && wc -l <"$WORK/keys.txt" || echo 0; }
has_lines() { [ "$(lines)" -ge "$1" ]; }
row() { tmux -L "$SOCKET" capture-pane -p -t probe | sed -n "${1}p"; }

# colours_at ROW TEXT: the SGR foreground and background in force where TEXT first begins on
# ROW of the escaped capture, as "fg bg" (30-37/90-97 and 40-47, or 38;5;N / 48;5;N as N). The
# capture carries colours over from row to row, so every row up to ROW is read.
colours_at() {
  tmux -L "$SOCKET" capture-pane -p -e -t probe | awk -v want="$2" -v target="$1" '
    BEGIN { fg = "default"; bg = "default"; esc = sprintf("%c", 27) }
    {
      line = $0
      while (length(line) > 0) {
        if (NR == target && substr(line, 1, length(want)) == want) { print fg, bg; found = 1; exit }
        if (substr(line, 1, 2) == esc "[") {
          end = index(line, "m")
          n = split(substr(line, 3, end - 3), p, ";")
          for (i = 1; i <= n; i++) {
            c = p[i] + 0
            if (c == 0) { fg = "default"; bg = "default"; bold = 0 }
            else if (c == 1) { fg = "bold+" fg }
            else if (c == 38 && p[i+1] == 5) { fg = p[i+2]; i += 2 }
            else if (c == 48 && p[i+1] == 5) { bg = p[i+2]; i += 2 }
            else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) {
              fg = (substr(fg, 1, 5) == "bold+" ? "bold+" : "") c }
            else if (c == 39) fg = "default"
            else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) bg = c
            else if (c == 49) bg = "default"
          }
          line = substr(line, end + 1)
        } else {
          line = substr(line, 2)
        }
      }
      if (NR == target) { print "absent"; exit }
    }'
}

start_probe() {  # start_probe TERM LANG
  # After the probe, the pane's shell waits (cat) as a prompt would, so the pane and the last
  # screen the probe left on it stay until the server is killed.
  rm -f "$WORK/keys.txt"
  tmux -L "$SOCKET" -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 -s probe \
    "env TERM=$1 LANG=$2 LC_ALL= '$PROBE' '$WORK/keys.txt'; cat >/dev/null"
  wait_for "the probe to draw its screen" grep -qx ready "$WORK/keys.txt"
  wait_for "the screen to show" sh -c "tmux -L '$SOCKET' capture-pane -p -t probe | grep -q 'Keys received'"
  local size
  size="$(tmux -L "$SOCKET" display -p -t probe '#{pane_width}x#{pane_height}')"
  [ "$size" = "80x25" ] || fail "pane is $size, not 80x25"
}

expect_eq() {  # expect_eq WHAT GOT WANT
  [ "$2" = "$3" ] || fail "$1: got [$2], want [$3]"
}

# ---- 16 colours: TERM=tmux-256color ------------------------------------------------------
start_probe tmux-256color C.UTF-8

# Title bar: "Terminal probe" (14 characters): pad = 40 - 7, so pad - 1 = 32 blanks first.
title="Terminal probe"
pad=$(( 40 - ${#title} / 2 ))
expect_eq "title bar" "$(row 1)" "$(printf '%*s' $((pad - 1)) '')$title"
expect_eq "title bar colours" "$(colours_at 1 "$title")" "30 47"

# The box 3..40 x 3..8 in white on blue, its shadow in dark grey on black. The glyphs are the
# C library's own code page 437 conversion, not our table.
cp() { printf "$1" | iconv -f IBM437 -t UTF-8; }
h=""; for _ in $(seq 36); do h+="$(cp '\xc4')"; done
expect_eq "box top" "$(row 3)" "  $(cp '\xda')$h$(cp '\xbf')"
expect_eq "box side" "$(row 4)" "  $(cp '\xb3')$(printf '%36s' '')$(cp '\xb3\xb0')"
expect_eq "box text" "$(row 5)" "  $(cp '\xb3') HOT$(printf '%32s' '')$(cp '\xb3\xb0')"
expect_eq "box bottom" "$(row 8)" "  $(cp '\xc0')$h$(cp '\xd9\xb0')"
s=""; for _ in $(seq 38); do s+="$(cp '\xb0')"; done
expect_eq "box shadow" "$(row 9)" "   $s"
expect_eq "light red on blue" "$(colours_at 5 HOT)" "91 44"
expect_eq "yellow on black" "$(colours_at 6 WARM)" "93 40"
expect_eq "frame white on blue" "$(colours_at 4 "$(cp '\xb3')")" "97 44"
expect_eq "shadow dark grey on black" "$(colours_at 9 "$(cp '\xb0')")" "90 40"

# Rows 12-14: code page 437 glyphs, against the C library's table.
all=""; for c in $(seq 176 223); do all+="$(printf "\\x$(printf %x "$c")")"; done
expect_eq "box drawing glyphs" "$(row 12)" "$(printf '%s' "$all" | iconv -f IBM437 -t UTF-8)"
expect_eq "accented and greek" "$(row 14)" "$(cp '\x80\x81\x82\xe0\xe1\xe2\xf8\xfb\xfe')"
# The control range shows its screen symbols: smiley first, down triangle last.
r13="$(row 13)"
expect_eq "control glyphs" "$r13" "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"

# Keys: each is typed, then we wait until the probe has recorded it before the next, so an
# Escape is never taken as the start of an Alt key. Codes are DOS's: 0 then the scan code.
keys=(Up Down Left Right PPage NPage Home End IC DC F1 F10 BTab M-w M-i M-d Escape Enter BSpace Tab C-h)
want=("0 72" "0 80" "0 75" "0 77" "0 73" "0 81" "0 71" "0 79" "0 82" "0 83" "0 59" "0 68" "0 15"
      "0 17" "0 23" "0 32" "27" "13" "8" "9" "8")
for i in "${!keys[@]}"; do
  before=$(lines)
  n=$(wc -w <<<"${want[$i]}")
  tmux -L "$SOCKET" send-keys -t probe "${keys[$i]}"
  wait_for "key ${keys[$i]}" has_lines $((before + n))
  got="$(tail -n "$n" "$WORK/keys.txt" | tr '\n' ' ' | sed 's/ $//')"
  expect_eq "key ${keys[$i]}" "$got" "${want[$i]}"
done
# Literal text arrives as its bytes; the count on the screen follows.
before=$(lines)
tmux -L "$SOCKET" send-keys -t probe -l 'aZ'
wait_for "literal keys" has_lines $((before + 2))
expect_eq "literal keys" "$(tail -n 2 "$WORK/keys.txt" | tr '\n' ' ')" "97 90 "
received=$(( $(lines) - 1 ))   # every line after "ready" is one key byte
wait_for "the key count" sh -c "tmux -L '$SOCKET' capture-pane -p -t probe | grep -qx 'Keys received: $received'"

# The cursor: hidden while the probe waited, shown at column 30, row 20 after 'v'.
cursor() { tmux -L "$SOCKET" display -p -t probe '#{cursor_flag} #{cursor_x} #{cursor_y}'; }
expect_eq "hidden cursor" "$(cursor | cut -d' ' -f1)" "0"
tmux -L "$SOCKET" send-keys -t probe v
wait_for "the cursor to show" grep -qx "cursor shown" "$WORK/keys.txt"
# The terminal gets "show the cursor" and "move it" as separate writes, and tmux may have
# read only the first when it answers, so the wait is for the whole state: shown, at 30,20.
# A cursor that never gets there fails the wait; fail shows where it is.
cursor_is() { [ "$(cursor)" = "$1" ]; }
wait_for "the cursor shown at 30,20 (\"1 29 19\")" cursor_is "1 29 19"

# 'q' ends the probe: the terminal is given back and the last screen stays readable on it.
tmux -L "$SOCKET" send-keys -t probe q
wait_for "the probe to end" grep -qx end "$WORK/keys.txt"
wait_for "the final screen" sh -c "tmux -L '$SOCKET' capture-pane -p -t probe | grep -qx 'probe done'"
tmux -L "$SOCKET" kill-server

# ---- 8 colours: TERM=xterm shows bright foregrounds as bold ------------------------------
# The locale is plain C here: the console still draws its glyphs in UTF-8, as tmux expects.
SOCKET="$BASE-8"
start_probe xterm C
expect_eq "8 colours, C locale: box top" "$(row 3)" "  $(cp '\xda')$h$(cp '\xbf')"
expect_eq "8 colours: light red is bold red" "$(colours_at 5 HOT)" "bold+31 44"
expect_eq "8 colours: yellow is bold brown" "$(colours_at 6 WARM)" "bold+33 40"
expect_eq "8 colours: title" "$(colours_at 1 "$title")" "30 47"
tmux -L "$SOCKET" send-keys -t probe Up
wait_for "8 colours: a key" has_lines 3
tmux -L "$SOCKET" send-keys -t probe q
wait_for "8 colours: the end" grep -qx end "$WORK/keys.txt"

echo "terminal console: all checks passed"
