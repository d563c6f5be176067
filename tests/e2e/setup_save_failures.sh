#!/usr/bin/env bash
# KELVANTO headless where a save cannot do everything the sysop asked, as a sysop meets it: a
# read-only PCBTEST.OLD after the answer Y, a read-only MORVAINE.INI, and a MORVAINE.INI
# edited by hand with a Ctrl-Z in the middle. Each run ends with its error report and status,
# never "Configuration saved.", and leaves the files as they were with no temporary file
# behind. A Ctrl-Z at the very end of the file, as DOS editors write it, saves normally.
# shellcheck source=lib/setup_env.bash
source "$(dirname "$0")/lib/setup_env.bash"
SRC="${VX_SOURCE_DIR:?VX_SOURCE_DIR is not set}"
GOLDEN="$SRC/tests/setup/golden"
setup_workspace

screen_has() { grep -qxF -- "$1" "$SCREEN" || fail "$2: no line [$1]"; }
not_saved_text() {
  ! grep -qF "Configuration saved." "$SCREEN" || fail "$1: says Configuration saved."
}
no_temporaries() {
  for f in "$DIR/MORVAINE.IN~" "$ROOT/PCB/PCBTEST.BA~" "$ROOT/PCB/PCBTEST.OL~"; do
    [ ! -e "$f" ] || fail "$1: $f left behind"
  done
}

# 1. PCBTEST.BAT on the PATH, no host family, a read-only PCBTEST.OLD, the answer Y: error -4,
#    status 252; MORVAINE.INI is saved, PCBTEST.BAT and PCBTEST.OLD are as they were.
setup_fresh "BBS/DUPE"
cp "$GOLDEN/pcbtest_before.bat" "$ROOT/PCB/PCBTEST.BAT"
printf 'rem kept by the sysop\r\n' >"$ROOT/PCB/PCBTEST.OLD"
chmod a-w "$ROOT/PCB/PCBTEST.OLD"
run_setup '\x1bY'
[ "$status" -eq 252 ] || fail "read-only PCBTEST.OLD: status $status"
screen_has "Execution Error: -4" "read-only PCBTEST.OLD"
screen_has "Error changing PCBTEST.BAT to run Vextrel" "read-only PCBTEST.OLD"
screen_has "        batch file is as it was: it may not pass uploads through Vextrel." \
  "read-only PCBTEST.OLD"
not_saved_text "read-only PCBTEST.OLD"
cmp -s "$ROOT/PCB/PCBTEST.BAT" "$GOLDEN/pcbtest_before.bat" || fail "read-only PCBTEST.OLD: batch changed"
[ "$(cat "$ROOT/PCB/PCBTEST.OLD")" = $'rem kept by the sysop\r' ] || fail "read-only PCBTEST.OLD: copy changed"
grep -q $'^Version=Vextrel 1.0\r$' "$DIR/MORVAINE.INI" || fail "read-only PCBTEST.OLD: MORVAINE.INI not saved"
no_temporaries "read-only PCBTEST.OLD"
# Made writable, the next run asks again and changes the batch file.
chmod u+w "$ROOT/PCB/PCBTEST.OLD"
run_setup '\x1bY'
[ "$status" -eq 0 ] || fail "PCBTEST.OLD writable again: status $status"
cmp "$ROOT/PCB/PCBTEST.BAT" "$GOLDEN/pcbtest_after.bat" || fail "PCBTEST.OLD writable again: new batch"
cmp "$ROOT/PCB/PCBTEST.OLD" "$GOLDEN/pcbtest_before.bat" || fail "PCBTEST.OLD writable again: copy"
no_temporaries "PCBTEST.OLD writable again"

# 2. A read-only MORVAINE.INI: error -3, and no MORVAINE.IN~ left for the sysop to find.
setup_fresh "BBS/DUPE"
printf '[Vextrel]\r\nVersion=Vextrel 1.0\r\n' >"$DIR/MORVAINE.INI"
chmod a-w "$DIR/MORVAINE.INI"
run_setup '\x1b'
[ "$status" -eq 253 ] || fail "read-only MORVAINE.INI: status $status"
no_temporaries "read-only MORVAINE.INI"

# 3. A stray Ctrl-Z: error -5, status 251, the file byte for byte as it was, and no question
#    about PCBTEST.BAT.
setup_fresh "BBS/DUPE"
cp "$GOLDEN/morvaine_stray_ctrl_z.ini" "$DIR/MORVAINE.INI"
cp "$GOLDEN/pcbtest_before.bat" "$ROOT/PCB/PCBTEST.BAT"
run_setup '\x1bY'
[ "$status" -eq 251 ] || fail "stray Ctrl-Z: status $status"
screen_has "Execution Error: -5" "stray Ctrl-Z"
screen_has "Stray Ctrl-Z in MORVAINE.INI" "stray Ctrl-Z"
screen_has "Remedy: Remove the stray Ctrl-Z with a text editor, keeping the text after" "stray Ctrl-Z"
not_saved_text "stray Ctrl-Z"
cmp "$DIR/MORVAINE.INI" "$GOLDEN/morvaine_stray_ctrl_z.ini" || fail "stray Ctrl-Z: MORVAINE.INI changed"
cmp -s "$ROOT/PCB/PCBTEST.BAT" "$GOLDEN/pcbtest_before.bat" || fail "stray Ctrl-Z: batch changed"
no_temporaries "stray Ctrl-Z"

# 4. A Ctrl-Z as the last byte, as a DOS editor leaves it: saved as without it.
setup_fresh "BBS/DUPE"
cp "$GOLDEN/morvaine_ctrl_z_end.ini" "$DIR/MORVAINE.INI"
run_setup '\x1b'
[ "$status" -eq 0 ] || fail "Ctrl-Z at the end: status $status"
screen_has "Configuration saved." "Ctrl-Z at the end"
grep -q $'^Plugins=Vextrel\r$' "$DIR/MORVAINE.INI" || fail "Ctrl-Z at the end: not registered"
! grep -q $'\x1a' "$DIR/MORVAINE.INI" || fail "Ctrl-Z at the end: the Ctrl-Z is still there"
no_temporaries "Ctrl-Z at the end"

echo "setup save failures: ok"
