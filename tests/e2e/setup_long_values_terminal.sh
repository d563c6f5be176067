#!/usr/bin/env bash
# KELVANTO in a real terminal with values longer than their fields: tmux runs the built
# program in an 80 x 25 pane, in a board directory deep enough that the default work directory
# is 59 characters (its field has 40 cells), and we type a 14-character dearchiver into its
# 12 cells. The fields scroll with the cursor always on screen, nothing of an old value stays
# beside them, and the values are saved whole.
set -euo pipefail
# shellcheck source=lib/tmux_screen.bash
source "$(dirname "$0")/lib/tmux_screen.bash"

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
[ -x "$BIN/kelvanto" ] || { echo "missing $BIN/kelvanto"; exit 1; }

WORK="$(mktemp -d)"
ROOT="$WORK/c"
DEEP_NAME="BBS$(printf 'D%.0s' $(seq 44))"
DEFAULT_WORK="C:\\$DEEP_NAME\\DUPEWORK"
[ "${#DEFAULT_WORK}" -eq 59 ] || { echo "the default work directory is ${#DEFAULT_WORK} long"; exit 1; }
mkdir -p "$ROOT/$DEEP_NAME" "$ROOT/UTIL"
cp "$BIN/kelvanto" "$ROOT/$DEEP_NAME/KELVANTO"
: >"$ROOT/UTIL/PKUNZIP.EXE"
printf '[Morvaine]\r\nVersion=1\r\n' >"$ROOT/$DEEP_NAME/MORVAINE.INI"   # no PCBTEST.BAT step

tmux_start "$WORK" "cd '$ROOT/$DEEP_NAME' && env TERM=tmux-256color LANG=C.UTF-8 \
  VEXTREL_DRIVES='C=$ROOT' PATH='$ROOT/UTIL' ./KELVANTO; echo \$? >'$WORK/status'; cat >/dev/null"
repeat() { local out=(); for _ in $(seq "$2"); do out+=("$1"); done; keys "${out[@]}"; }
blanks() { printf '%*s' "$1" ''; }

# Page 1 of the detected PKZIP definition (archive menu, item 1), the dearchiver field.
wait_for "the main menu" at 1 28 "Vextrel Setup: Main Menu"
keys Enter
wait_for "the archive menu" at 1 27 "Vextrel Setup: Archive Menu"
keys Enter
wait_for "page 1" at 24 1 "Page 1 of 4"
keys Tab Tab
expect_at 6 40 "_PKUNZIP.EXE$(blanks 2)"
expect_cursor 40 6
# Typed past its 12 cells: the field scrolls, the cursor stays on its last cell, and the two
# columns where the value goes on are blank while it is edited.
keys P K U N Z I P 3 8 6 . E X E
expect_at 6 40 "UNZIP386.EXE$(blanks 2)"
expect_cursor 51 6
keys Tab
expect_at 6 40 "PKUNZIP386.EXE "
expect_at 17 10 "PKUNZIP386.EXE not found!  Please put in path."

# Page 3 by paging back from page 1, the Work field (Up from the first field).
keys PageUp PageUp
wait_for "page 3" at 24 1 "Page 3 of 4"
expect_at 11 12 "$DEFAULT_WORK"
keys Up
# The editor shows its first 40 cells and blanks what the page drew after them.
expect_at 11 12 "${DEFAULT_WORK:0:40}$(blanks 21)│"
expect_cursor 12 11
repeat Right 58
expect_at 11 12 "${DEFAULT_WORK:19:40}$(blanks 21)│"
expect_cursor 51 11
keys DC X
expect_at 11 12 "${DEFAULT_WORK:19:39}X$(blanks 21)│"
expect_cursor 51 11
repeat Left 45
expect_at 11 12 "${DEFAULT_WORK:13:40}"
expect_cursor 12 11
keys Tab
EDITED="${DEFAULT_WORK:0:58}X"
expect_at 11 12 "$EDITED  │"

# Esc to the archive menu, to the main menu, and Esc to save.
keys Escape
wait_for "the archive menu again" at 1 27 "Vextrel Setup: Archive Menu"
keys Escape
wait_for "the main menu again" at 1 28 "Vextrel Setup: Main Menu"
keys Escape
wait_for "the program to end" test -s "$WORK/status"
[ "$(cat "$WORK/status")" = "0" ] || fail "exit status $(cat "$WORK/status")"
INI="$(tr -d '\r' <"$ROOT/$DEEP_NAME/MORVAINE.INI")"
grep -Fxq "Work=$EDITED" <<<"$INI" || fail "Work not saved whole: $INI"
grep -Fxq "dearchiver=PKUNZIP386.EXE" <<<"$INI" || fail "dearchiver not saved whole: $INI"

echo "long values in a terminal: all checks passed"
