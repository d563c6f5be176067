#!/usr/bin/env bash
# The checker in a real terminal, as a sysop sees it: tmux runs a database build in an
# 80 x 25 pane; the run is held while its progress screen is up and the screen is read row by
# row; then it goes on and leaves its closing banner. Every wait polls; no fixed sleep decides.
set -euo pipefail
source "$(dirname "$0")/lib/checker_env.bash"

SOCKET="vx-checker-$$-$RANDOM"
first=
cleanup() {
  [ -n "$first" ] && { kill -CONT "$first"; kill "$first"; } 2>/dev/null
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
  [ -n "${T:-}" ] && rm -rf "$T"
}

checker_install vextrel
trap cleanup EXIT
mkdir -p "$T/BIG"
for ((i = 1; i <= 4000; i++)); do printf 'file %d of the terminal run\n' "$i" > "$T/BIG/F$i.TXT"; done
BIG_DIR=$(realpath "$T/BIG")
printf 'set -g status off\nset -g remain-on-exit on\n' > "$T/tmux.conf"

pane() { tmux -L "$SOCKET" capture-pane -p -t run; }
dead() { tmux -L "$SOCKET" display -p -t run '#{pane_dead}' | grep -q 1; }

# Starts a build of C:\BIG in a fresh pane and a fresh store; holds it as soon as it counts
# files on its screen. Succeeds when the held screen is the progress screen (the run may
# outpace the polling and already show its closing banner; then the caller tries again).
# Stops the run and waits until it is in the stopped state; fails when the run has ended (a
# signal to an ended process that is not yet reaped still succeeds).
stop_run() {
  kill -STOP "$first" 2>/dev/null || return 1
  local state
  for _ in $(seq 500); do
    state=$(awk '{print $3}' "/proc/$first/stat" 2>/dev/null || true)
    case "$state" in
      T) return 0 ;;
      "" | Z | X) return 1 ;;
    esac
    sleep 0.01
  done
  return 1
}

# Succeeds when the stopped run is inside a system call on one of the files it checks
# (C:\BIG\F*.TXT): between two file names on its screen, never half-way through drawing one.
# The console passes each of its calls on to the terminal at once, so the name and the blanks
# after it arrive in separate updates, with the terminal library's own calls between them;
# stopped anywhere else, the run may be in between.
at_rest() {
  local call
  call=$(cat "/proc/$first/syscall" 2>/dev/null) || return 0   # not readable here: not known
  set -- $call
  [ "${1:-running}" != running ] && [ "$1" != -1 ] || return 1
  local target
  target=$(readlink "/proc/$first/fd/$(( ${2:-0} ))" 2>/dev/null || true)
  case "$target" in
    "$BIG_DIR"/F*.TXT) return 0 ;;
  esac
  return 1
}

hold_run() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
  rm -f "$T/VEXTREL/DUPE."* "$T/VEXTREL/VEXTREL.LOG"
  rm -f "$T/pid" "$T/status"
  # The checker runs as a child of the pane's shell: tmux resumes a pane's own process when
  # it stops, but not a grandchild.
  tmux -L "$SOCKET" -f "$T/tmux.conf" new-session -d -s run -x 80 -y 25 \
    "cd '$T/NODE1'; env TERM=xterm-256color VEXTREL_DRIVES='C=$T' '$T/VEXTREL/VEXTREL' 'C:\\BIG' <&0 & echo \$! > '$T/pid'; wait \$!; echo \$? > '$T/status'"
  local _
  for _ in $(seq 500); do [ -s "$T/pid" ] && break; sleep 0.01; done
  first=$(cat "$T/pid")
  for _ in $(seq 1000); do
    if pane | grep -q "Files scanned: *[0-9]"; then break; fi
    dead && return 1
    sleep 0.01
  done
  # The run draws a screen in several writes to the terminal, so a stop can fall between two
  # of them and leave half an update (a new file name before the blanks after it). The run
  # is held only where it stopped outside its drawing; elsewhere it goes on and is stopped
  # again a moment later.
  local _try
  for _try in $(seq 300); do
    stop_run || return 1
    at_rest && break
    kill -CONT "$first" 2>/dev/null || return 1
    sleep 0.01
  done
  at_rest || return 1
  # Let tmux take in everything the held run had written before the screen is read: a title
  # written to the pane's terminal after the run stopped reaches tmux behind all of it, so
  # once tmux shows that title, the screen is the one the run left.
  local mark tty
  mark="vx-held-$$-$RANDOM"
  tty=$(tmux -L "$SOCKET" display -p -t run '#{pane_tty}')
  printf '\033]2;%s\033\\' "$mark" > "$tty"
  for _ in $(seq 1500); do
    [ "$(tmux -L "$SOCKET" display -p -t run '#{pane_title}')" = "$mark" ] && break
    sleep 0.01
  done
  [ "$(tmux -L "$SOCKET" display -p -t run '#{pane_title}')" = "$mark" ] ||
    fail "tmux never took in what the held run had written"
  screen=$(pane)
  [ -n "${VX_DEBUG:-}" ] && echo "$screen" >&2
  grep -q "Files scanned: *[0-9]" <<<"$screen" && grep -q "^Morvaine\|Morvaine" <<<"$(sed -n 1p <<<"$screen")"
}

held=no
for attempt in 1 2 3 4 5; do
  if hold_run; then held=yes; break; fi
  kill -CONT "$first" 2>/dev/null || true
  for _ in $(seq 500); do dead && break; sleep 0.02; done
done
[ $held = yes ] || fail "never held the run while its progress screen was up"

row() { sed -n "${1}p" <<<"$screen"; }
shade=$'\xe2\x96\x91'   # the light shade as UTF-8, whatever the locale
[[ "$(row 1)" == *"Morvaine Duplicate Monitor 1.05 DOS, Copyright"* ]] || fail "title row: $(row 1)"
[ "$(row 2)" = "$(printf "$shade%.0s" $(seq 80))" ] || fail "background row 2: $(row 2)"
[[ "$(row 5)" == "$shade$shade┌"*"┐$shade$shade$shade" ]] || fail "box top: $(row 5)"
[[ "$(row 7)" == "$shade$shade│ Dir: C:\\BIG\\ "*"│$shade$shade$shade" ]] || fail "Dir row: $(row 7)"
[[ "$(row 8)" == "$shade$shade│ File: F"*".TXT "*"│$shade$shade$shade" ]] || fail "File row: $(row 8)"
[[ "$(row 10)" == "$shade$shade│ Files scanned:      "[0-9]*" "*"│$shade$shade$shade" ]] || fail "count row: $(row 10)"
[[ "$(row 11)" == "$shade$shade│ Duplicates: "* ]] || fail "duplicates row: $(row 11)"
[[ "$(row 20)" == "$shade$shade└"*"┘$shade$shade$shade" ]] || fail "box bottom: $(row 20)"

kill -CONT "$first"
for _ in $(seq 1500); do dead && break; sleep 0.02; done
status=$(cat "$T/status" 2>/dev/null || echo none)
[ "$status" = 0 ] || fail "run not ended with status 0 (status $status): $(pane)"
first=
# tmux may mark the pane dead before it has read the last the run wrote: the banner may need
# a moment to show.
for _ in $(seq 500); do pane | grep -q "^Morvaine Duplicate Monitor 1.05 DOS, Copyright" && break; sleep 0.02; done
pane | grep -q "^Morvaine Duplicate Monitor 1.05 DOS, Copyright" || fail "closing banner: $(pane)"
tr -d '\r' < "$T/VEXTREL/VEXTREL.LOG" | grep -qF "Processed: 4000  Dupes: 0 Exes: 0 Dupes: 0" ||
  fail "log totals"
echo "checker_terminal: ok"
