# Shared by the setup program's headless scripts: a temporary installation of the built
# KELVANTO on a drive C: mapped to a temporary directory, and runs of it as a sysop runs it,
# with the keys as raw DOS key bytes on standard input and the last screen as text.
#
#   setup_workspace          makes $WORK (removed at exit, read-only entries included) and
#                            $ROOT, the host directory of C:
#   setup_fresh BOARD        an empty C: with the program in C:\BOARD ($DIR), C:\UTIL holding
#                            PKUNZIP.EXE, and C:\PCB; both on the PATH the runs get
#   run_setup KEYS           runs the program in $DIR with KEYS (printf escapes: '\x1b' Esc,
#                            '\x00\x50' cursor down); sets $status, the screen in $SCREEN
#   fail MESSAGE             the message and the last screen, then exit 1
set -euo pipefail

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
[ -x "$BIN/kelvanto" ] || { echo "missing $BIN/kelvanto"; exit 1; }

setup_workspace() {
  WORK="$(mktemp -d)"
  # shellcheck disable=SC2064
  trap "chmod -R u+w '$WORK'; rm -rf '$WORK'" EXIT
  ROOT="$WORK/c"
  SCREEN="$WORK/screen.txt"
  export VEXTREL_DRIVES="C=$ROOT"
}

setup_fresh() {
  chmod -R u+w "$ROOT" 2>/dev/null || true
  rm -rf "$ROOT"
  DIR="$ROOT/$1"
  mkdir -p "$DIR" "$ROOT/UTIL" "$ROOT/PCB"
  cp "$BIN/kelvanto" "$DIR/KELVANTO"
  : >"$ROOT/UTIL/PKUNZIP.EXE"
}

run_setup() {
  set +e
  printf '%b' "$1" >"$WORK/keys.bin"
  (cd "$DIR" && PATH="$ROOT/UTIL:$ROOT/PCB" ./KELVANTO) <"$WORK/keys.bin" >"$SCREEN" 2>&1
  status=$?
  set -e
}

fail() { echo "FAIL: $*"; echo "--- screen:"; cat "$SCREEN" 2>/dev/null || true; exit 1; }
