#!/usr/bin/env bash
# The work directory as sysops get it wrong: the installation or the board's tree given as
# the work directory, a blank after -a, a leftover of an earlier build. Nothing that the
# checker did not make is ever deleted; what it made itself (a run killed while it unpacked)
# is cleared at the next start.
set -euo pipefail
source "$(dirname "$0")/lib/checker_env.bash"

# Every entry under $T but the log and the store, which runs may change, with its bytes.
tree_state() {
  (cd "$T" && find . -path ./VEXTREL/VEXTREL.LOG -prune -o -path './VEXTREL/DUPE.*' -prune \
    -o -path ./out.txt -prune -o -path ./err.txt -prune -o -print0 | sort -z |
    xargs -0 -I{} sh -c 'if [ -f "{}" ]; then printf "%s %s\n" "{}" "$(cksum < "{}")"; else echo "{}"; fi')
}

# run_refused WORKDIR-REPORTED WHY ARGS...: the run ends with the report and changes nothing.
run_refused() {
  local reported=$1 why=$2; shift 2
  local before; before=$(tree_state)
  : > "$T/VEXTREL/VEXTREL.LOG"
  run_checker "$@"
  expect_status "$not_checked"
  expect_output "Error - Work directory $reported cannot be cleared"
  expect_output "Nothing was deleted: $why"
  [ "$(tree_state)" = "$before" ] || fail "$program: $*: the tree changed"
  log_without_times | tr -d '\r' | grep -qzF "Work directory $reported cannot be cleared
Nothing was deleted: $why
(T) Exiting" || fail "$program: $*: log: $(log_without_times)"
}

for program in $(checker_programs); do
  checker_install "$program"
  make_text "$T/PCB/UPLOAD/NEW.TXT" "a new upload"
  mkdir -p "$T/FILES"; make_text "$T/FILES/AREA.TXT" "a file area"

  # The installation as the work directory: the program, MORVAINE.INI, the store and the log
  # stay, and the upload is not passed as checked.
  run_checker 'C:\FILES'   # a store and a log to lose
  run_refused 'C:\VEXTREL' "it holds the program directory" '-aC:\PCB\UPLOAD\NEW.TXT' 'C:\VEXTREL'
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: a verdict after the report"
  [ -s "$T/VEXTREL/DUPE.IDX" ] || fail "$program: the store is gone"

  # The board's tree as the configured work directory.
  write_ini 'Work=C:\PCB'
  run_refused 'C:\PCB' 'it holds the job'"'"'s path C:\PCB\UPLOAD\NEW.TXT' '-aC:\PCB\UPLOAD\NEW.TXT'
  write_ini

  # "vextrel -a C:\FILES": the usage text, nothing cleared, nothing opened.
  before=$(tree_state)
  rm -f "$T/VEXTREL/VEXTREL.LOG"
  run_checker -a 'C:\FILES'
  expect_status "$not_checked"
  expect_output "workdir is the empty directory which Vextrel can use for temporary files"
  [ "$(tree_state)" = "$before" ] || fail "$program: -a alone changed the tree"
  [ ! -e "$T/VEXTREL/VEXTREL.LOG" ] || fail "$program: -a alone opened the log"

  # A leftover of an earlier build (never marked) is refused, and named in report and log;
  # once removed by hand, the next run goes on.
  mkdir -p "$T/~DUP1/SUB"; make_text "$T/~DUP1/SUB/OLD.TXT" "left by an earlier build"
  run_refused 'C:\~DUP1' "it is not empty and the checker did not make it" \
    '-aC:\PCB\UPLOAD\NEW.TXT' 'C:\~DUP1'
  rm -rf "$T/~DUP1"
  run_checker '-aC:\PCB\UPLOAD\NEW.TXT' 'C:\~DUP1'
  expect_status 0
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n1\r\n0\r\n0\r\n0\r\n'

  # An empty directory of that name is cleared as always.
  mkdir "$T/~DUP1"
  run_checker '-aC:\PCB\UPLOAD\NEW.TXT' 'C:\~DUP1'
  expect_status 2   # the upload is known since the run before
  [ ! -e "$T/~DUP1" ] || fail "$program: an empty work directory was kept"

  # A run killed while its dearchiver unpacks (as by a reboot) leaves the checker's own,
  # marked work directory, with a read-only file and a link in it: the next start clears it,
  # never following the link. The OS/2 build runs no dearchivers.
  if [ "$program" != vextrel-os2 ]; then
    mkdir -p "$T/BIN" "$T/OUTSIDE"
    make_text "$T/OUTSIDE/KEEP.TXT" "reached only through a link"
    cat > "$T/BIN/ARJ.EXE" <<'SCRIPT'
#!/bin/sh
for a in "$@"; do w=$a; done
mkdir "$w/SUB" && echo half > "$w/SUB/HALF.TXT" && chmod 444 "$w/SUB/HALF.TXT"
ln -s "$VX_OUTSIDE" "$w/OUT"
# The checker is the parent of the process that watches the dearchiver (this one's parent).
kill -KILL "$(cut -d' ' -f4 "/proc/$PPID/stat")"
SCRIPT
    chmod 755 "$T/BIN/ARJ.EXE"
    make_text "$T/PCB/UPLOAD/NEW.ARJ" "an archive"
    set +e
    { (cd "$T/NODE1" && VX_OUTSIDE="$T/OUTSIDE" PATH="$T/BIN:$PATH" "$T/VEXTREL/VEXTREL" \
      '-aC:\PCB\UPLOAD\NEW.ARJ' 'C:\~DUP1' </dev/null >"$T/out.txt" 2>&1); } 2>/dev/null
    status=$?
    set -e
    [ "$status" = 137 ] || fail "the checker was not killed: status $status"
    [ -e "$T/~DUP1/SUB/HALF.TXT" ] || fail "no leftover to clear"
    run_checker '-aC:\PCB\UPLOAD\NEW.TXT' 'C:\~DUP1'
    expect_status 2
    [ ! -e "$T/~DUP1" ] && [ ! -L "$T/~DUP1" ] || fail "the checker's own leftover was kept"
    [ -e "$T/OUTSIDE/KEEP.TXT" ] || fail "a file outside was deleted through a link"
  fi

  rm -rf "$T"; trap - EXIT
done
echo "checker_workdir: ok"
