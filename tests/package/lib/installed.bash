# Shared by the installation tests (tests/package/*.sh): the installed programs used as a new
# sysop uses them, wherever the installation was unpacked.
#
#   exercise_installation ROOT PREFIX   runs every check below on ROOT/PREFIX/bin and the
#                                       rest of that installation; fails the script on the
#                                       first wrong answer.
# The checks: the layout (programs, adapters, manual pages, documents), --help and --version
# touching nothing, two board directories served by one installation, two more served by the
# host profile with host paths, a bare name on PATH,
# the installation's own directory refused with nothing written, dearchiving and the setup's
# detection through the installed adapters with nothing on PATH, vextrel-db check.
set -u

fail() { echo "FAIL: $*" >&2; exit 1; }

# The whole tree under a directory with every entry's type, size and mode, for before/after.
tree_state() { (cd "$1" && find . -printf '%y %s %m %p\n' | sort); }

# dos HOSTPATH: the DOS path of a host path with C: as the host root.
dos() { local p=$1; printf 'C:%s' "${p//\//\\}"; }

check_layout() {
  local p; local bin=$INST/bin lib=$INST/lib/vextrel
  for p in vextrel vextrel-os2 vextrel-host kelvanto vextrel-db; do
    [ -x "$bin/$p" ] || fail "no program $bin/$p"
  done
  for p in PKUNZIP.EXE ARJ.EXE LHA.EXE RAR.EXE; do
    [ -x "$lib/$p" ] || fail "no adapter $lib/$p"
    [ ! -e "$bin/$p" ] || fail "adapter $p installed among the programs"
  done
  [ -f "$lib/adapter_common.sh" ] || fail "no adapter_common.sh"
  for p in vextrel kelvanto vextrel-db vextrel-os2 vextrel-host; do
    [ -e "$INST/share/man/man1/$p.1.gz" ] || fail "no manual page $p(1)"
    man -l "$INST/share/man/man1/$p.1.gz" 2>/dev/null | grep -q "^NAME" ||
      fail "manual page $p(1) does not format"
  done
  for p in README.md duplicate-store.md morvaine-ini.md dearchivers.md copyright changelog.gz; do
    [ -f "$INST/share/doc/vextrel/$p" ] || fail "no document $p"
  done
}

# --help and --version as the one argument: the text on standard output, status 0, and
# nothing read or written: the current directory holds a results file and a work directory,
# the board directory a MORVAINE.INI that is a FIFO (reading it would block until the
# timeout) naming that work directory.
check_standard_options() {
  local w=$T/opts p option
  mkdir -p "$w/board" "$w/node/~DUP1"
  printf 'Passed\r\n' >"$w/node/VEXTREL.RES"
  printf 'left by a run\r\n' >"$w/node/~DUP1/X.TXT"
  mkfifo "$w/board/MORVAINE.INI"
  for p in vextrel vextrel-os2 vextrel-host kelvanto; do ln -s "$INST/bin/$p" "$w/board/${p^^}"; done
  local before; before=$(tree_state "$w")
  for p in VEXTREL VEXTREL-OS2 VEXTREL-HOST KELVANTO; do
    for option in --help --version; do
      (cd "$w/node" && timeout 10 "$w/board/$p" "$option" >"$T/out.txt" 2>"$T/err.txt") ||
        fail "$p $option: status $?"
      [ ! -s "$T/err.txt" ] || fail "$p $option wrote on stderr: $(cat "$T/err.txt")"
      ! grep -q "Scanning your system" "$T/out.txt" || fail "$p $option opened the screen"
    done
  done
  for p in vextrel vextrel-os2 vextrel-host kelvanto vextrel-db; do
    "$INST/bin/$p" --version >"$T/out.txt" || fail "$p --version: status $?"
    grep -qx "$p (Vextrel) [0-9.]*" "$T/out.txt" || fail "$p --version: $(cat "$T/out.txt")"
    grep -qx "Copyright (c) 2026 the Vextrel developers" "$T/out.txt" ||
      fail "$p --version names no copyright"
    "$INST/bin/$p" --help >"$T/out.txt" || fail "$p --help: status $?"
    grep -q "^See $p(1)\.$" "$T/out.txt" || fail "$p --help names no manual page"
    grep -qi "^usage: " "$T/out.txt" || fail "$p --help shows no usage"
  done
  [ "$(tree_state "$w")" = "$before" ] || fail "--help or --version changed $w"
  rm -rf "$w"
}

# The setup program, headless, saves the detected archivers and defaults (Esc on the main
# menu) in the board directory it was started through; the current directory is elsewhere.
setup_board() {
  local board=$1
  mkdir -p "$board"
  ln -s "$INST/bin/vextrel" "$board/VEXTREL"
  ln -s "$INST/bin/kelvanto" "$board/KELVANTO"
  (cd "$T/elsewhere" && printf '\x1b' | PATH=/usr/bin:/bin "$board/KELVANTO" >"$T/screen.txt" 2>&1) ||
    fail "KELVANTO in $board: status $? $(cat "$T/screen.txt")"
  [ -f "$board/MORVAINE.INI" ] || fail "no MORVAINE.INI in $board"
  [ -z "$(ls -A "$T/elsewhere")" ] || fail "KELVANTO wrote in its current directory"
  # Detection found the installed adapters with no adapter on PATH.
  local a
  for a in ZIP ARJ LZH RAR; do
    tr -d '\r' <"$board/MORVAINE.INI" | grep -qx "Archiver=$a" || fail "$a not detected in $board"
  done
}

# run_checker NODE ARGS...: the board's upload test, from the node's own directory.
run_checker() {
  local node=$1; shift
  mkdir -p "$node"
  set +e
  (cd "$node" && PATH=/usr/bin:/bin "$@" </dev/null >"$T/out.txt" 2>"$T/err.txt")
  status=$?
  set -e
}

check_two_boards() {
  mkdir -p "$T/elsewhere" "$T/files/GAMES" "$T/up" "$T/src"
  setup_board "$T/b1/VEXTREL"
  setup_board "$T/b2/VEXTREL"
  local i
  for i in 1 2 3 4 5; do printf 'game file %d of the board\r\n' "$i" >"$T/files/GAMES/G$i.TXT"; done
  (cd "$T/files/GAMES" && zip -q "$T/files/GAMES.ZIP" G1.TXT G2.TXT G3.TXT G4.TXT G5.TXT)
  # Board 1 knows the games; board 2 knows nothing.
  run_checker "$T/n1" "$T/b1/VEXTREL/VEXTREL" "$(dos "$T/files")"
  [ "$status" = 0 ] || fail "database build: status $status $(cat "$T/err.txt")"
  [ -f "$T/b1/VEXTREL/DUPE.IDX" ] || fail "board 1 has no store"
  [ ! -e "$T/b2/VEXTREL/DUPE.IDX" ] || fail "board 2 got board 1's store"
  # The same upload: failed on board 1, passed on board 2, each node with its results file.
  cp "$T/files/GAMES.ZIP" "$T/up/REPACK.ZIP"
  run_checker "$T/n1" "$T/b1/VEXTREL/VEXTREL" "-a$(dos "$T/up/REPACK.ZIP")" "$(dos "$T/w1")"
  [ "$status" = 2 ] || fail "board 1: status $status, expected 2 (Failed)"
  [ "$(head -1 "$T/n1/VEXTREL.RES" | tr -d '\r')" = Failed ] || fail "board 1's results file"
  run_checker "$T/n2" "$T/b2/VEXTREL/VEXTREL" "-a$(dos "$T/up/REPACK.ZIP")" "$(dos "$T/w2")"
  [ "$status" = 0 ] || fail "board 2: status $status, expected 0 (Passed)"
  [ "$(head -1 "$T/n2/VEXTREL.RES" | tr -d '\r')" = Passed ] || fail "board 2's results file"
  [ -f "$T/b2/VEXTREL/DUPE.IDX" ] || fail "board 2 has no store"
  # An ARJ upload is dearchived through the installed adapter, with nothing on PATH for it.
  printf 'inner\r\n' >"$T/src/IN.TXT"
  (cd "$T/src" && zip -q IN.ZIP IN.TXT && timeout 60 arj a -y "$T/up/NEW.ARJ" IN.ZIP >/dev/null)
  run_checker "$T/n2" "$T/b2/VEXTREL/VEXTREL" "-a$(dos "$T/up/NEW.ARJ")" "$(dos "$T/w2")"
  [ "$status" = 0 ] || fail "ARJ upload: status $status"
  [ "$(sed -n 2p "$T/n2/VEXTREL.RES" | tr -d '\r')" = 1 ] ||
    fail "the ARJ upload's ZIP member was not counted: $(cat "$T/n2/VEXTREL.RES")"
  # A bare name on PATH: the PATH entry it was found in is the board.
  rm -f "$T/n1/VEXTREL.RES"
  (cd "$T/n1" && PATH="$T/b1/VEXTREL:/usr/bin:/bin" VEXTREL "-a$(dos "$T/up/REPACK.ZIP")" \
    "$(dos "$T/w1")" </dev/null >/dev/null 2>&1) && status=0 || status=$?
  [ "$status" = 2 ] || fail "bare name on PATH: status $status, expected board 1's Failed"
  # vextrel-db check against each board's store: the ARJ's inner file is known to board 2
  # only (0 there, 3 on board 1).
  "$INST/bin/vextrel-db" check "$(dos "$T/b2/VEXTREL/DUPE")" "$T/src/IN.TXT" >/dev/null 2>&1 ||
    fail "vextrel-db check: board 2 does not know the file it was given"
  local s=0
  "$INST/bin/vextrel-db" check "$(dos "$T/b1/VEXTREL/DUPE")" "$T/src/IN.TXT" >/dev/null 2>&1 || s=$?
  [ "$s" = 3 ] || fail "vextrel-db check on board 1: status $s, expected 3"
}

# Two boards that run on Linux, served by vextrel-host through links of their own: the board's
# upload test with the upload's host path (blanks in it, far past 59 characters) and a work
# directory per node, an ARJ upload dearchived through the installed adapter with nothing on
# PATH, and status 3 for an upload that could not be checked.
check_host_boards() {
  local b
  for b in h1 h2; do
    mkdir -p "$T/$b/VEXTREL"
    ln -s "$INST/bin/vextrel-host" "$T/$b/VEXTREL/VEXTREL"
    ln -s "$INST/bin/kelvanto" "$T/$b/VEXTREL/KELVANTO"
    (cd "$T/elsewhere" && printf '\x1b' | PATH=/usr/bin:/bin "$T/$b/VEXTREL/KELVANTO" \
      >"$T/screen.txt" 2>&1) || fail "KELVANTO in $T/$b/VEXTREL: status $?"
  done
  local area="$T/host files/a directory name long enough to pass the DOS limit/GAMES"
  mkdir -p "$area" "$T/host uploads/the folder of node one" "$T/work/h1" "$T/work/h2"
  cp "$T/files/GAMES/G1.TXT" "$T/files/GAMES.ZIP" "$area/"
  run_checker "$T/hn1" "$T/h1/VEXTREL/VEXTREL" "$area"
  [ "$status" = 0 ] || fail "host board 1: database build: status $status $(cat "$T/err.txt")"
  cp "$T/files/GAMES.ZIP" "$T/host uploads/the folder of node one/Re packed games.zip"
  local upload="$T/host uploads/the folder of node one/Re packed games.zip"
  [ "${#upload}" -gt 59 ] || fail "the host upload path is too short to test: $upload"
  run_checker "$T/hn1" "$T/h1/VEXTREL/VEXTREL" "-a$upload" "$T/work/h1/node 1"
  [ "$status" = 2 ] || fail "host board 1: status $status, expected 2 (Failed) $(cat "$T/out.txt")"
  run_checker "$T/hn2" "$T/h2/VEXTREL/VEXTREL" "-a$upload" "$T/work/h2/node 1"
  [ "$status" = 0 ] || fail "host board 2: status $status, expected 0 (Passed)"
  [ "$(sed -n 2p "$T/hn2/VEXTREL.RES" | tr -d '\r')" = 5 ] || fail "host board 2's results file"
  # The ARJ upload of check_two_boards, dearchived by the installed adapter as a host program.
  run_checker "$T/hn2" "$T/h2/VEXTREL/VEXTREL" "-a$T/up/NEW.ARJ" "$T/work/h2/node 1"
  [ "$status" = 0 ] || fail "host ARJ upload: status $status $(cat "$T/out.txt")"
  [ "$(sed -n 2p "$T/hn2/VEXTREL.RES" | tr -d '\r')" = 1 ] ||
    fail "the host ARJ upload's ZIP member was not counted: $(cat "$T/hn2/VEXTREL.RES")"
  # A mistyped upload path: nothing to read, status 1; a board directory without its
  # MORVAINE.INI: not checked, status 3.
  run_checker "$T/hn1" "$T/h1/VEXTREL/VEXTREL" "-a$T/host uploads/the folder of node one/no such file.zip"
  [ "$status" = 1 ] || fail "host board: a missing upload gave status $status"
  mv "$T/h2/VEXTREL/MORVAINE.INI" "$T/h2/VEXTREL/MORVAINE.OFF"
  run_checker "$T/hn2" "$T/h2/VEXTREL/VEXTREL" "-a$upload"
  [ "$status" = 3 ] || fail "host board without MORVAINE.INI: status $status, expected 3"
  mv "$T/h2/VEXTREL/MORVAINE.OFF" "$T/h2/VEXTREL/MORVAINE.INI"
  [ ! -e "$T/work/h1/node 1" ] && [ ! -e "$T/work/h2/node 1" ] || fail "a work directory was left"
}

# Started in the installation's own directory (by its path, from inside it, by a bare name
# found there): the board set-up on stderr, status as an error report (0) or 2 for the
# setup program, and nothing written anywhere in the installation or the current directory.
check_installation_refused() {
  local before; before=$(tree_state "$ROOT")
  local p how
  for p in vextrel vextrel-os2 vextrel-host kelvanto; do
    for how in path inside bare; do
      set +e
      case $how in
        path) (cd "$T/elsewhere" && "$INST/bin/$p" -ax </dev/null >"$T/out.txt" 2>"$T/err.txt") ;;
        inside) (cd "$INST/bin" && "./$p" </dev/null >"$T/out.txt" 2>"$T/err.txt") ;;
        bare) (cd "$T/elsewhere" && PATH="$INST/bin:/usr/bin:/bin" "$p" </dev/null \
                 >"$T/out.txt" 2>"$T/err.txt") ;;
      esac
      status=$?
      set -e
      local want=0; [ "$p" = kelvanto ] && want=2; [ "$p" = vextrel-host ] && want=3
      [ "$status" = "$want" ] || fail "$p started $how: status $status"
      grep -q "the installation's own directory" "$T/err.txt" || fail "$p $how: $(cat "$T/err.txt")"
      grep -q "ln -s $INST/bin/" "$T/err.txt" || fail "$p $how: no set-up command"
      [ ! -s "$T/out.txt" ] || fail "$p $how showed a screen: $(cat "$T/out.txt")"
    done
  done
  [ "$(tree_state "$ROOT")" = "$before" ] || fail "a refused start changed the installation"
  [ -z "$(ls -A "$T/elsewhere")" ] || fail "a refused start wrote in its current directory"
}

exercise_installation() {
  ROOT=$1
  INST=$1$2
  check_layout
  check_standard_options
  check_two_boards
  check_host_boards
  check_installation_refused
}
