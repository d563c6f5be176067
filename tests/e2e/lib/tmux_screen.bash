# Reading a program's screen in a real terminal: a private tmux server runs it in an 80 x 25
# pane, and every check polls (no fixed sleeps: the program draws a screen in several writes
# and tmux takes them in on its own time).
#
#   tmux_start WORKDIR COMMAND   starts the server (socket $SOCKET, made here) with COMMAND
#                                in the pane "app"; the server goes when the script ends.
#   screen                       the pane as text; cursor: "x y" (1-based column and row)
#   at ROW COLUMN TEXT           TEXT stands there (characters, not bytes)
#   wait_for WHAT COMMAND...     polls COMMAND for up to 15 s, else fails
#   expect_at ROW COLUMN TEXT    as at, given up to 15 s
#   expect_cursor COLUMN ROW     the terminal's cursor stands there, given up to 15 s
#   keys KEY...                  tmux send-keys to the pane
#   fail MESSAGE                 the message and the screen, then exit 1
export LC_ALL=C.UTF-8   # ${line:offset:length} counts characters, not bytes

tmux_start() {
  local work="$1" command="$2"
  SOCKET="vx-$$-$RANDOM"
  cat >"$work/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g escape-time 0
CONF
  # shellcheck disable=SC2064
  trap "tmux -L '$SOCKET' kill-server >/dev/null 2>&1 || true; rm -rf '$work'" EXIT
  tmux -L "$SOCKET" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s app "$command"
}

screen() { tmux -L "$SOCKET" capture-pane -p -t app; }
cursor() {
  local x y
  read -r x y < <(tmux -L "$SOCKET" display -p -t app '#{cursor_x} #{cursor_y}')
  echo "$((x + 1)) $((y + 1))"
}
fail() { echo "FAIL: $*"; echo "--- screen:"; screen || true; echo "--- cursor: $(cursor)"; exit 1; }

wait_for() {
  local what="$1"; shift
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}

at() {
  local line
  line="$(screen | sed -n "${1}p")"
  [ "${line:$(($2 - 1)):${#3}}" = "$3" ]
}

expect_at() {
  for _ in $(seq 300); do
    if at "$@"; then return 0; fi
    sleep 0.05
  done
  fail "row $1, column $2: want [$3], row is [$(screen | sed -n "${1}p")]"
}

expect_cursor() {
  for _ in $(seq 300); do
    if [ "$(cursor)" = "$1 $2" ]; then return 0; fi
    sleep 0.05
  done
  fail "cursor: want column $1, row $2"
}

keys() { tmux -L "$SOCKET" send-keys -t app "$@"; }
