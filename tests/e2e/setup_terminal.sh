#!/usr/bin/env bash
# KELVANTO in a real terminal, as a person sees it: tmux runs the built program in an 80 x 25
# pane; we read the main menu, a page with its key bar and a help window opened and closed,
# then leave with Esc and find the configuration saved. Every wait polls; no fixed sleeps.
set -euo pipefail
export LC_ALL=C.UTF-8   # ${line:offset:length} counts characters, not bytes

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
[ -x "$BIN/kelvanto" ] || { echo "missing $BIN/kelvanto"; exit 1; }

WORK="$(mktemp -d)"
SOCKET="vx-setup-$$-$RANDOM"
cleanup() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

ROOT="$WORK/c"
mkdir -p "$ROOT/BBS/DUPE" "$ROOT/UTIL"
cp "$BIN/kelvanto" "$ROOT/BBS/DUPE/KELVANTO"
: >"$ROOT/UTIL/ARJ.EXE"
printf '[Morvaine]\r\nVersion=1\r\n' >"$ROOT/BBS/DUPE/MORVAINE.INI"   # no PCBTEST.BAT step

cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g escape-time 0
CONF

screen() { tmux -L "$SOCKET" capture-pane -p -t setup; }
fail() { echo "FAIL: $*"; echo "--- screen:"; screen || true; exit 1; }
wait_for() {  # wait_for DESCRIPTION COMMAND...: polls every 50 ms for up to 15 s
  local what="$1"; shift
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}
# at ROW COLUMN TEXT: TEXT stands on the screen from that column of that row.
at() {
  local line
  line="$(screen | sed -n "${1}p")"
  [ "${line:$(($2 - 1)):${#3}}" = "$3" ]
}
not_at() { ! at "$@"; }
# expect_at ROW COLUMN TEXT: as `at`, given up to 15 s. The program draws a screen in several
# writes and tmux takes them in on its own time, so the row that a wait saw drawn is not proof
# that every other row of the same screen is on it yet.
expect_at() {
  for _ in $(seq 300); do
    if at "$@"; then return 0; fi
    sleep 0.05
  done
  fail "row $1, column $2: want [$3], row is [$(screen | sed -n "${1}p")]"
}
keys() { tmux -L "$SOCKET" send-keys -t setup "$@"; }

tmux -L "$SOCKET" -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 -s setup \
  "cd '$ROOT/BBS/DUPE' && env TERM=tmux-256color LANG=C.UTF-8 VEXTREL_DRIVES='C=$ROOT' \
   PATH='$ROOT/UTIL' ./KELVANTO; echo \$? >'$WORK/status'; cat >/dev/null"

# The main menu.
wait_for "the main menu" at 1 28 "Vextrel Setup: Main Menu"
expect_at 1 1 "                           Vextrel Setup: Main Menu"
expect_at 7 29 " Archiver Setup "
expect_at 8 29 " Executable Extensions "
expect_at 9 29 " Database Building "
expect_at 10 29 " Upload Processing "
expect_at 5 7 "┌──"
expect_at 2 1 "░░░░░░░"
expect_at 24 1 "Menu Page"
expect_at 24 70 " Esc  Exit"

# The archive menu: the detected ARJ, Alt-I (Escape and i from the terminal) adds item 2,
# Esc goes back to the main menu.
keys Enter
wait_for "the archive menu" at 1 27 "Vextrel Setup: Archive Menu"
expect_at 7 29 "1) ARJ "
expect_at 24 15 " Alt-I  Add Archiver"
keys M-i
wait_for "the added item" at 8 29 "2)    "
keys Escape
wait_for "the main menu from the archive menu" at 1 28 "Vextrel Setup: Main Menu"

# Database Building: page 3 with its key bar.
keys Down Down Enter
wait_for "page 3" at 24 1 "Page 3 of 4"
expect_at 24 1 "Page 3 of 4     F1  Help    PgDn  Next Page     PgUp  Previous Page    Esc  Menu"
expect_at 1 26 "Vextrel Setup: Database Build"
expect_at 6 10 "Recurse subdirectories ............."
expect_at 8 10 "Log duplicate files ................"
expect_at 10 10 "Default work directory "
expect_at 6 50 "Y"
expect_at 11 12 "C:\\BBS\\DUPE\\DUPEWORK"

# F1 on the first field: topic 11 from row 8, in its box; Esc puts the page back.
keys F1
wait_for "the help window" at 8 13 "Specify (Y)es if you want Morvaine to scan not only"
expect_at 9 13 "specified paths, but also subdirectories under those"
expect_at 10 13 "paths specified."
expect_at 5 10 "┌"
expect_at 15 75 "┘"
keys Escape
wait_for "the page back" at 8 10 "Log duplicate files ................"
expect_at 6 10 "Recurse subdirectories ............."
wait_for "the help text to leave row 9" not_at 9 13 "specified paths"

# Esc to the menu, Esc to save and end.
keys Escape
wait_for "the main menu again" at 1 28 "Vextrel Setup: Main Menu"
keys Escape
wait_for "the program to end" test -s "$WORK/status"
[ "$(cat "$WORK/status")" = "0" ] || fail "exit status $(cat "$WORK/status")"
grep -q $'^Version=Vextrel 1.0\r$' "$ROOT/BBS/DUPE/MORVAINE.INI" || fail "MORVAINE.INI not saved"
grep -q $'^Plugins=Vextrel\r$' "$ROOT/BBS/DUPE/MORVAINE.INI" || fail "plug-in not registered"
wait_for "the closing text" sh -c "tmux -L '$SOCKET' capture-pane -p -t setup | grep -qx 'Configuration saved.'"

echo "setup in a terminal: all checks passed"
