#!/usr/bin/env bash
# Settings that sysops mistype: VEXTREL_DRIVES in the natural DOS spelling or malformed, a
# program or a current directory outside every mapped drive, COMSPEC in host form. Every
# program either does what was meant or says on standard error what is wrong, before it
# opens anything.
set -euo pipefail
source "$(dirname "$0")/lib/checker_env.bash"

OUT=$(mktemp -d)   # a host directory outside every mapped drive
install() {        # checker_install PROGRAM, and $OUT removed at the end as well
  checker_install "$1"
  trap 'chmod -R u+w "$T" 2>/dev/null || true; rm -rf "$T" "$OUT"' EXIT
}

# run_in DIR PROGRAM ARGS...: runs headless from DIR; $status, $T/out.txt, $T/err.txt.
run_in() {
  local dir=$1; shift
  set +e
  (cd "$dir" && "$@" </dev/null >"$T/out.txt" 2>"$T/err.txt")
  status=$?
  set -e
}

expect_error() {   # the standard error holds TEXT
  grep -qF -- "$1" "$T/err.txt" || fail "standard error lacks '$1': $(cat "$T/err.txt")"
}

malformed=('C:/srv/bbs' 'C=relative' 'C=/a;c:=/b' ' C=/x' 'C=/x;D=/y; ' 'CD=/x')
named=('"C:/srv/bbs"' '"C=relative"' 'drive C: is mapped twice' '" C=/x"' '" "' '"CD=/x"')

for program in $(checker_programs); do
  install "$program"
  mkdir -p "$T/FILES"; make_text "$T/FILES/A.TXT" alpha
  printf 'Passed\r\n' > "$T/NODE1/VEXTREL.RES"

  # Malformed: the entry is named, the status of an error report, nothing opened (not even the old VEXTREL.RES
  # removed), no log, no store.
  for i in "${!malformed[@]}"; do
    VEXTREL_DRIVES=${malformed[$i]} run_in "$T/NODE1" "$T/VEXTREL/VEXTREL" 'C:\FILES'
    expect_status "$not_checked"
    expect_error "VEXTREL_DRIVES: "
    expect_error "${named[$i]}"
    [ -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: ${malformed[$i]}: VEXTREL.RES removed"
    [ ! -e "$T/VEXTREL/VEXTREL.LOG" ] && [ ! -e "$T/VEXTREL/DUPE.IDX" ] ||
      fail "$program: ${malformed[$i]}: the run went on"
  done

  # The DOS spelling C:= maps C:, and empty entries are ignored.
  VEXTREL_DRIVES="C:=$T;;" run_in "$T/NODE1" "$T/VEXTREL/VEXTREL" 'C:\FILES'
  expect_status 0
  [ ! -s "$T/err.txt" ] || fail "$program: C:= refused: $(cat "$T/err.txt")"
  grep -q "Processed: 1 " "$T/VEXTREL/VEXTREL.LOG" || fail "$program: C:= did not map C:"

  # Started from a directory outside every drive: said so, as an error report, and no VEXTREL.RES
  # deleted or written anywhere, the root of C: included.
  printf 'Passed\r\n' > "$T/VEXTREL.RES"
  make_text "$T/PCB/UPLOAD/UP.TXT" upload
  run_in "$OUT" "$T/VEXTREL/VEXTREL" '-aC:\PCB\UPLOAD\UP.TXT'
  expect_status "$not_checked"
  expect_error "the current directory $OUT lies outside every drive that VEXTREL_DRIVES maps"
  expect_file_bytes "$T/VEXTREL.RES" 'Passed\r\n'
  [ ! -e "$OUT/VEXTREL.RES" ] || fail "$program: VEXTREL.RES written outside the drives"

  # The program itself outside every drive: MORVAINE.INI beside it has no DOS name.
  cp "$T/VEXTREL/VEXTREL" "$OUT/VEXTREL"
  run_in "$T/NODE1" "$OUT/VEXTREL" 'C:\FILES'
  expect_status "$not_checked"
  expect_error "the program $OUT/VEXTREL lies outside every drive that VEXTREL_DRIVES maps (\"C=$T\")"
  rm -f "$OUT/VEXTREL" "$T/VEXTREL.RES"

  rm -rf "$T"
done

# KELVANTO: error -6 with the entry named, before MORVAINE.INI is read or written.
install vextrel
cp "$VX_BIN_DIR/kelvanto" "$T/VEXTREL/KELVANTO"
rm -f "$T/VEXTREL/MORVAINE.INI"
for i in "${!malformed[@]}"; do
  VEXTREL_DRIVES=${malformed[$i]} run_in "$T/VEXTREL" ./KELVANTO
  expect_status 250
  expect_error "KELVANTO: VEXTREL_DRIVES: "
  expect_error "${named[$i]}"
  expect_output "Execution Error: -6"
  expect_output "Drive setting VEXTREL_DRIVES cannot be used"
  [ ! -e "$T/VEXTREL/MORVAINE.INI" ] || fail "kelvanto: ${malformed[$i]}: MORVAINE.INI written"
done
# From a directory outside every drive it would read and write MORVAINE.INI at C:\.
printf '\x1b' > "$T/esc.key"
set +e
(cd "$OUT" && "$T/VEXTREL/KELVANTO" <"$T/esc.key" >"$T/out.txt" 2>"$T/err.txt")
status=$?
set -e
expect_status 250
expect_error "the current directory $OUT lies outside every drive"
[ ! -e "$T/MORVAINE.INI" ] && [ ! -e "$OUT/MORVAINE.INI" ] || fail "kelvanto wrote MORVAINE.INI"

# vextrel-db: its usage status, 2.
for i in "${!malformed[@]}"; do
  VEXTREL_DRIVES=${malformed[$i]} run_in "$T/NODE1" "$VX_BIN_DIR/vextrel-db" stats 'C:\VEXTREL\DUPE'
  expect_status 2
  expect_error "vextrel-db: VEXTREL_DRIVES: "
  expect_error "${named[$i]}"
done

# COMSPEC in host form, as a Linux board's environment gives it: a .BAT dearchiver runs
# through that command processor and the ZIP it unpacks is counted.
write_ini
sed -i 's/dearchiver=ARJ.EXE/dearchiver=UNPACK.BAT/' "$T/VEXTREL/MORVAINE.INI"
mkdir -p "$T/BIN"
cat > "$T/BIN/COMMAND.COM" <<'SCRIPT'
#!/bin/sh
# Runs "/c BATCH ARGS..." as a shell script; options before /c are taken and ignored.
while [ $# -gt 0 ] && [ "$1" != /c ]; do shift; done
shift
exec sh "$@"
SCRIPT
cat > "$T/BIN/UNPACK.BAT" <<'SCRIPT'
for a in "$@"; do w=$a; done
cp "$VX_PAYLOAD" "$w/INNER.ZIP"
SCRIPT
chmod 755 "$T/BIN/COMMAND.COM"
make_text "$T/M1.TXT" member1; make_text "$T/M2.TXT" member2
(cd "$T" && zip -q -X "$T/INNER.ZIP" M1.TXT M2.TXT)
make_text "$T/PCB/UPLOAD/PACK.ARJ" "stands for an ARJ archive"
set +e
(cd "$T/NODE1" && VX_PAYLOAD="$T/INNER.ZIP" PATH="$T/BIN:$PATH" COMSPEC="$T/BIN/COMMAND.COM /E:512" \
  "$T/VEXTREL/VEXTREL" '-aC:\PCB\UPLOAD\PACK.ARJ' 'C:\~DUP1' </dev/null >"$T/out.txt" 2>&1)
status=$?
set -e
expect_status 0
expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n2\r\n0\r\n0\r\n0\r\n'
[ ! -e "$T/~DUP1" ] || fail "the work directory was kept"
rm -rf "$T" "$OUT"; trap - EXIT
echo "drive_settings: ok"
