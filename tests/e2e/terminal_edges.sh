#!/usr/bin/env bash
# Both programs at the edges of a real terminal, as a sysop meets them: tmux runs KELVANTO
# (and the checker) in a pane whose size and TERM we choose. The terminal is resized in the
# middle of an edit, made too small, given a TERM that terminfo does not hold or one that
# cannot place the cursor, and the program is stopped by Ctrl-C and by signals. Each time
# the program must show what it acts on, never save what the sysop did not see, and leave
# the terminal as it found it: the same modes (stty -g before and after), the normal screen,
# the cursor shown. Every wait polls; no fixed sleep decides.
#
# Arguments (optional) name the phases to run; without any, all of them run.
set -euo pipefail
export LC_ALL=C.UTF-8   # ${line:offset:length} counts characters, not bytes

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
for p in kelvanto vextrel; do [ -x "$BIN/$p" ] || { echo "missing $BIN/$p"; exit 1; }; done

SHELL_BIN="$(command -v bash)"
WORK="$(mktemp -d)"
# A private tmux server for each start: tests run side by side, and a server being shut down
# is never reused.
BASE="vx-edges-$$-$RANDOM"
STARTS=0
SOCKET="$BASE-0"
cleanup() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g escape-time 0
CONF

screen() { tmux -L "$SOCKET" capture-pane -p -t edge; }
pane() { tmux -L "$SOCKET" display -p -t edge "$1"; }
fail() {
  echo "FAIL [$phase]: $*"; echo "--- screen:"; screen || true
  echo "--- stderr:"; cat "$WORK/stderr" 2>/dev/null || true; exit 1
}
wait_for() {  # wait_for DESCRIPTION COMMAND...: polls every 50 ms for up to 15 s
  local what="$1"; shift
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}
at() {  # at ROW COLUMN TEXT: TEXT stands on the screen from that column of that row
  local line
  line="$(screen | sed -n "${1}p")"
  [ "${line:$(($2 - 1)):${#3}}" = "$3" ]
}
expect_at() { wait_for "row $1, column $2: [$3]" at "$@"; }
keys() { tmux -L "$SOCKET" send-keys -t edge "$@"; }
resize() { tmux -L "$SOCKET" resize-window -t edge -x "$1" -y "$2"; }
ended() { [ -s "$WORK/status" ] && [ -s "$WORK/after" ]; }

# A fresh installation and a pane running PROGRAM-COMMAND as its foreground job, so that the
# signals reach it with their default dispositions. The pane's shell notes the terminal's
# modes before and after, and the exit status.
#   start COLUMNS ROWS TERM DIRECTORY COMMAND
start() {
  local columns=$1 rows=$2 term=$3 dir=$4 command=$5
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
  STARTS=$((STARTS + 1))
  SOCKET="$BASE-$STARTS"
  rm -f "$WORK/status" "$WORK/before" "$WORK/after" "$WORK/pid" "$WORK/stderr"
  tmux -L "$SOCKET" -f "$WORK/tmux.conf" new-session -d -x "$columns" -y "$rows" -s edge \
    "cd '$dir'; stty -g >'$WORK/before'; env TERM=$term LANG=C.UTF-8 VEXTREL_DRIVES='C=$ROOT' \
     PATH='$ROOT/UTIL' '$SHELL_BIN' -c 'echo \$\$ >\"$WORK/pid\"; exec $command' 2>'$WORK/stderr'; \
     echo \$? >'$WORK/status'; stty -g >'$WORK/after'; cat >/dev/null"
  wait_for "the program to start" test -s "$WORK/pid"
}

install_setup() {
  ROOT="$WORK/c"
  rm -rf "$ROOT"
  mkdir -p "$ROOT/BBS/DUPE" "$ROOT/UTIL"
  cp "$BIN/kelvanto" "$ROOT/BBS/DUPE/KELVANTO"
  : >"$ROOT/UTIL/ARJ.EXE"
  printf '[Morvaine]\r\nVersion=1\r\n' >"$ROOT/BBS/DUPE/MORVAINE.INI"   # no PCBTEST.BAT step
  cp "$ROOT/BBS/DUPE/MORVAINE.INI" "$WORK/ini.before"
}
start_setup() {  # start_setup COLUMNS ROWS TERM
  install_setup
  start "$1" "$2" "$3" "$ROOT/BBS/DUPE" ./KELVANTO
}
main_menu() { expect_at 1 28 "Vextrel Setup: Main Menu"; expect_at 24 1 "Menu Page"; }
page_3() {  # from the main menu
  keys Down Down Enter
  expect_at 24 1 "Page 3 of 4"
  expect_at 6 50 "Y"
}

# The program has ended with STATUS and given the terminal back as it found it.
expect_given_back() {
  wait_for "the program to end" ended
  [ "$(cat "$WORK/status")" = "$1" ] || fail "exit status $(cat "$WORK/status"), want $1"
  cmp -s "$WORK/before" "$WORK/after" ||
    fail "terminal modes changed: [$(cat "$WORK/before")] -> [$(cat "$WORK/after")]"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
}
expect_not_saved() {
  cmp -s "$ROOT/BBS/DUPE/MORVAINE.INI" "$WORK/ini.before" || fail "MORVAINE.INI was changed"
}

phase_resize() {
  # A resize to 50 x 15 and back in the middle of an edit: every row is drawn again.
  start_setup 80 25 tmux-256color
  main_menu
  page_3
  keys n
  expect_at 6 50 "n"
  resize 50 15
  expect_at 1 1 "Screen too small: needs 80 x 25, is 50 x 15"
  resize 80 25
  expect_at 24 1 "Page 3 of 4     F1  Help    PgDn  Next Page     PgUp  Previous Page    Esc  Menu"
  expect_at 1 26 "Vextrel Setup: Database Build"
  expect_at 23 1 "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"
  expect_at 11 12 "C:\\BBS\\DUPE\\DUPEWORK"
  expect_at 6 50 "n"
  keys Escape Escape
  expect_given_back 0
  grep -q $'^Recurse=No\r$' "$ROOT/BBS/DUPE/MORVAINE.INI" || fail "the edit was not saved"
}

phase_small() {
  # Too small from the start: a notice, and keys typed blind are dropped.
  start_setup 70 20 tmux-256color
  expect_at 1 1 "Screen too small: needs 80 x 25, is 70 x 20"
  keys Escape   # on the main menu this would save
  resize 80 25
  main_menu
  # Made too small in the middle of an edit: the edit waits, and Esc typed meanwhile never
  # reaches the page.
  page_3
  keys n
  expect_at 6 50 "n"
  resize 79 25
  expect_at 1 1 "Screen too small: needs 80 x 25, is 79 x 25"
  keys Escape Escape
  resize 80 25
  expect_at 24 1 "Page 3 of 4"
  expect_at 6 50 "n"
  [ ! -s "$WORK/status" ] || fail "the program ended while the terminal was too small"
  expect_not_saved
  keys Escape
  main_menu
  keys Escape
  expect_given_back 0
  grep -q $'^Recurse=No\r$' "$ROOT/BBS/DUPE/MORVAINE.INI" || fail "the edit was not kept"
}

phase_ctrl_c() {
  # Ctrl-C on a page leaves at once without saving, as on DOS.
  start_setup 80 25 tmux-256color
  main_menu
  page_3
  keys n
  expect_at 6 50 "n"
  keys C-c
  expect_given_back 1
  expect_not_saved
  # ... and on the main menu, where Esc would save.
  start_setup 80 25 tmux-256color
  main_menu
  keys C-c
  expect_given_back 1
  expect_not_saved
}

phase_signals() {
  local sig number
  for sig in HUP QUIT TERM INT; do
    start_setup 80 25 tmux-256color
    main_menu
    page_3
    kill -"$sig" "$(cat "$WORK/pid")"
    number=$(kill -l "$sig")
    expect_given_back $((128 + number))
    expect_not_saved
  done
}

phase_term() {
  # Types that terminfo does not hold are drawn as xterm-256color; Enter is Enter.
  local term
  for term in xterm-kitty foot wezterm vx-no-such-terminal; do
    start_setup 80 25 "$term"
    main_menu
    page_3
    keys Escape
    main_menu
  done
  keys Escape
  expect_given_back 0
  # A terminal that cannot place the cursor, or none named, is refused at once.
  for term in dumb ""; do
    start_setup 80 25 "$term"
    expect_given_back 1
    local want="KELVANTO: TERM=$term is a terminal that cannot place the cursor."
    [ -n "$term" ] || want="KELVANTO: TERM is not set"
    grep -qF "$want" "$WORK/stderr" || fail "no refusal naming TERM: want [$want]"
    expect_not_saved
  done
}

# ---- the checker ------------------------------------------------------------------------
install_checker() {
  ROOT="$WORK/k"
  rm -rf "$ROOT"
  mkdir -p "$ROOT/VEXTREL" "$ROOT/NODE1" "$ROOT/BIG"
  cp "$BIN/vextrel" "$ROOT/VEXTREL/VEXTREL"
  printf '[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=C:\\~DUP1\r\nRecurse=Yes\r\n' \
    >"$ROOT/VEXTREL/MORVAINE.INI"
  local i
  for ((i = 1; i <= ${1:-30}; i++)); do printf 'file %d\n' "$i" >"$ROOT/BIG/F$i.TXT"; done
}
start_checker() {  # start_checker COLUMNS ROWS TERM
  start "$1" "$2" "$3" "$ROOT/NODE1" "$ROOT/VEXTREL/VEXTREL C:/BIG"
}
# The run is held (stopped), not ended: a zombie or a reaped process fails.
held_stopped() {
  local state _
  for _ in $(seq 300); do
    state=$(awk '{print $3}' "/proc/$(cat "$WORK/pid")/stat" 2>/dev/null || true)
    case "$state" in
      T) return 0 ;;
      "" | Z | X) return 1 ;;
    esac
    sleep 0.01
  done
  return 1
}
# The closing screen as text, nothing drawn before it: its message begins with a line end.
closing_banner() {
  [ -z "$(screen | sed -n 1p)" ] && at 2 1 "Morvaine Duplicate Monitor 1.05 DOS, Copyright"
}

phase_checker() {
  install_checker 30
  # TERM=dumb: no screen is drawn, the run goes on and leaves its closing text.
  start_checker 80 25 dumb
  expect_given_back 0
  wait_for "the closing text alone on the screen" closing_banner
  # Too small: the run never waits for the sysop.
  rm -f "$ROOT/VEXTREL/DUPE."*
  start_checker 60 20 xterm-256color
  expect_given_back 0
  tr -d '\r' <"$ROOT/VEXTREL/VEXTREL.LOG" | grep -qF "Processed: 30 " || fail "log totals"
  # A hang-up in the middle of a run: held, signalled, let go.
  install_checker 3000
  local held=no _
  for _ in 1 2 3 4 5; do
    rm -f "$ROOT/VEXTREL/DUPE."*
    start_checker 80 25 xterm-256color
    wait_for "the progress screen" sh -c "tmux -L '$SOCKET' capture-pane -p -t edge | grep -q 'Files scanned'"
    if kill -STOP "$(cat "$WORK/pid")" 2>/dev/null && held_stopped; then
      kill -HUP "$(cat "$WORK/pid")"
      kill -CONT "$(cat "$WORK/pid")"
      held=yes
      break
    fi
    wait_for "the run to end" ended
  done
  [ $held = yes ] || fail "the run always ended before the hang-up"
  expect_given_back 129
}

phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=(resize small ctrl_c signals term checker)
for phase in "${phases[@]}"; do "phase_$phase"; done
echo "terminal edges: all checks passed"
