#!/usr/bin/env bash
# KELVANTO run as a sysop runs it, headless: standard output is no terminal, so the keys are
# raw DOS key bytes from standard input and the last screen comes out as text. Each flow runs
# the built program from a temporary installation with C: mapped to a temporary directory,
# and checks MORVAINE.INI, PCBTEST.BAT, the last screen and the exit status.
set -euo pipefail

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
SRC="${VX_SOURCE_DIR:?VX_SOURCE_DIR is not set}"
[ -x "$BIN/kelvanto" ] || { echo "missing $BIN/kelvanto"; exit 1; }

WORK="$(mktemp -d)"
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
ROOT="$WORK/c"            # drive C:
export VEXTREL_DRIVES="C=$ROOT"

# Keys as DOS delivers them, written as printf escapes (a shell variable cannot hold the 0
# byte of an extended key); run() turns them into bytes.
ESC='\x1b'; TAB='\t'; ENTER='\r'
key() { printf '%s' "\\x00$1"; }     # an extended key: 0 and its scan code
DOWN='\x50'; UP='\x48'; PGDN='\x51'; DEL='\x53'; ALT_I='\x17'; ALT_D='\x20'

fail() { echo "FAIL: $*"; exit 1; }

# fresh: an empty drive with the installation: the program in C:\BBS\DUPE, PKUNZIP.EXE and
# ARJ.EXE (the dearchiver adapters when the build has them) in C:\UTIL on the PATH.
fresh() {
  chmod -R u+w "$ROOT" 2>/dev/null || true
  rm -rf "$ROOT"
  mkdir -p "$ROOT/BBS/DUPE" "$ROOT/UTIL" "$ROOT/PCB"
  cp "$BIN/kelvanto" "$ROOT/BBS/DUPE/KELVANTO"
  for p in PKUNZIP.EXE ARJ.EXE; do
    if [ -e "$BIN/$p" ]; then cp "$BIN/$p" "$ROOT/UTIL/$p"; else : >"$ROOT/UTIL/$p"; fi
  done
}

# run KEYS [ARGS...]: runs the setup in C:\BBS\DUPE with PATH = C:\UTIL and C:\PCB;
# the screen goes to $WORK/screen.txt, the status to $status.
run() {
  local keys="$1"; shift
  set +e
  printf '%b' "$keys" >"$WORK/keys.bin"
  (cd "$ROOT/BBS/DUPE" && PATH="$ROOT/UTIL:$ROOT/PCB" ./KELVANTO "$@") \
    <"$WORK/keys.bin" >"$WORK/screen.txt" 2>"$WORK/stderr.txt"
  status=$?
  set -e
}

# same FILE EXPECTED-TEXT: the file's bytes equal the text with every line ended by CR LF.
same() {
  printf '%s\n' "$2" | sed 's/$/\r/' >"$WORK/expected"
  if ! cmp -s "$1" "$WORK/expected"; then
    echo "--- expected"; cat -A "$WORK/expected"; echo "--- got"; cat -A "$1"
    fail "$3"
  fi
}

screen_has() { grep -qxF "$1" "$WORK/screen.txt" || { cat "$WORK/screen.txt"; fail "$2"; }; }

ZIP_SECTION='[ZIP]
name=PKZIP
extension=ZIP
dearchiver=PKUNZIP.EXE
archiver=PKZIP.EXE
dearchivecommand=
archivecommand=
addcommentcommand=
deletefilecommand=
dearchiveparms=-n -d -o-
archiveparms=-p -r
addcommentparms=-z <
deletefileparms=-d'
ARJ_SECTION='[ARJ]
name=ARJ
extension=ARJ
dearchiver=ARJ.EXE
archiver=ARJ.EXE
dearchivecommand=x
archivecommand=a
addcommentcommand=c
deletefilecommand=d
dearchiveparms=-& -y -n -jo
archiveparms=-& -y -r
addcommentparms=-z
deletefileparms='
SINGLE='Version=Vextrel 1.0
Work=C:\BBS\DUPE\DUPEWORK
Recurse=Yes
LogDupes=No
LogUploads=No
PercentEXE=1
PercentALL=50'

# 1. No MORVAINE.INI: Esc on the main menu saves the detected archivers and the defaults.
fresh
run "$ESC"
[ "$status" -eq 0 ] || { cat "$WORK/screen.txt"; fail "defaults: status $status"; }
same "$ROOT/BBS/DUPE/MORVAINE.INI" "[Vextrel]
EXEExt=COM
EXEExt=EXE
Archiver=ARJ
Archiver=ZIP
$SINGLE
$ZIP_SECTION
$ARJ_SECTION" "defaults: MORVAINE.INI"
screen_has "Configuration saved." "defaults: closing text"
screen_has "Morvaine Duplicate Monitor Setup 1.00 - Copyright (c) the Vextrel developers" \
  "defaults: closing line"
[ ! -e "$ROOT/BBS/DUPE/MORVAINE.IN~" ] || fail "defaults: temporary file left"

# 2. An existing file, with the host family's section, loaded and saved twice: the lists
#    turn round at each save; [Morvaine] gets Plugins=Vextrel once.
fresh
printf '[Morvaine]\r\nVersion=2.00\r\n[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=C:\\WORK\r\nArchiver=ZIP\r\nArchiver=ARJ\r\nEXEExt=EXE\r\nEXEExt=BAT\r\nPercentALL=75\r\n' \
  >"$ROOT/BBS/DUPE/MORVAINE.INI"
printf '%s\n' "$ZIP_SECTION" "$ARJ_SECTION" | sed 's/$/\r/' >>"$ROOT/BBS/DUPE/MORVAINE.INI"
LOADED_SINGLE='Version=Vextrel 1.0
Work=C:\WORK
Recurse=Yes
LogDupes=No
LogUploads=No
PercentEXE=1
PercentALL=75'
run "$ESC"
[ "$status" -eq 0 ] || fail "saved once: status $status"
same "$ROOT/BBS/DUPE/MORVAINE.INI" "[Morvaine]
Plugins=Vextrel
Version=2.00
[Vextrel]
EXEExt=BAT
EXEExt=EXE
Archiver=ARJ
Archiver=ZIP
$LOADED_SINGLE
$ZIP_SECTION
$ARJ_SECTION" "saved once"
run "$ESC"
[ "$status" -eq 0 ] || fail "saved twice: status $status"
same "$ROOT/BBS/DUPE/MORVAINE.INI" "[Morvaine]
Plugins=Vextrel
Version=2.00
[Vextrel]
EXEExt=EXE
EXEExt=BAT
Archiver=ZIP
Archiver=ARJ
$LOADED_SINGLE
$ARJ_SECTION
$ZIP_SECTION" "saved twice"

# 3. Add and delete: archive menu, Alt-I adds a third definition, typed RAR there (which
#    fills in RAR's values), then Alt-D on item 1 (ZIP). The file is given as an argument.
fresh
mkdir -p "$ROOT/CFG"
printf '[Morvaine]\r\nVersion=1\r\nPlugins=Vextrel\r\n' >"$ROOT/CFG/MORVAINE.INI"
run "$ENTER$(key "$ALT_I")$(key "$UP")${ENTER}${TAB}rar$ESC$(key "$DOWN")$(key "$ALT_D")$ESC$ESC" \
  'C:\CFG\MORVAINE.INI'
[ "$status" -eq 0 ] || fail "add and delete: status $status"
same "$ROOT/CFG/MORVAINE.INI" "[Morvaine]
Version=1
Plugins=Vextrel
[Vextrel]
EXEExt=COM
EXEExt=EXE
Archiver=RAR
Archiver=ARJ
$SINGLE
$ARJ_SECTION
[RAR]
name=RAR
extension=RAR
dearchiver=RAR.EXE
archiver=RAR.EXE
dearchivecommand=x
archivecommand=a
addcommentcommand=c
deletefilecommand=d
dearchiveparms=-std -c- -y
archiveparms=-std -c- -r
addcommentparms=-z
deletefileparms=-std -c- -y" "add and delete"
[ ! -e "$ROOT/BBS/DUPE/MORVAINE.INI" ] || fail "add and delete: wrote the default path"

# 4. The extension page packs its list: slots EXE, (emptied), BAT typed into slot 4.
fresh
printf '[Morvaine]\r\nVersion=1\r\n' >"$ROOT/BBS/DUPE/MORVAINE.INI"
run "$(key "$DOWN")$ENTER$TAB$(key "$DEL")$(key "$DEL")$(key "$DEL")$TAB${TAB}BAT$(key "$PGDN")$ESC$ESC"
[ "$status" -eq 0 ] || fail "extensions: status $status"
grep -q $'^\[Vextrel\]\r$' "$ROOT/BBS/DUPE/MORVAINE.INI" || fail "extensions: no [Vextrel]"
got=$(sed -n '/^\[Vextrel\]/,/^Archiver/p' "$ROOT/BBS/DUPE/MORVAINE.INI" | tr -d '\r' | grep '^EXEExt=' | tr '\n' ' ')
[ "$got" = "EXEExt=BAT EXEExt=EXE " ] || fail "extensions: got '$got'"

# 5. PCBTEST.BAT on the PATH, no host family: answered Y it becomes the worked example of
#    docs/pcbtest-bat.md and the old file PCBTEST.OLD; answered N nothing changes.
fresh
cp "$SRC/tests/setup/golden/pcbtest_before.bat" "$ROOT/PCB/PCBTEST.BAT"
run "${ESC}n"
[ "$status" -eq 0 ] || fail "pcbtest N: status $status"
cmp -s "$ROOT/PCB/PCBTEST.BAT" "$SRC/tests/setup/golden/pcbtest_before.bat" || fail "pcbtest N: changed"
[ ! -e "$ROOT/PCB/PCBTEST.OLD" ] || fail "pcbtest N: made a copy"
rm "$ROOT/BBS/DUPE/MORVAINE.INI"
run "${ESC}Y"
[ "$status" -eq 0 ] || fail "pcbtest Y: status $status"
cmp "$ROOT/PCB/PCBTEST.BAT" "$SRC/tests/setup/golden/pcbtest_after.bat" || fail "pcbtest Y: new file"
cmp "$ROOT/PCB/PCBTEST.OLD" "$SRC/tests/setup/golden/pcbtest_before.bat" || fail "pcbtest Y: copy"
screen_has "Configuration saved." "pcbtest Y: closing text"
# Changed once, it is recognised: no question, the key after Esc stays unread.
run "${ESC}Y"
[ "$status" -eq 0 ] || fail "pcbtest again: status $status"
cmp -s "$ROOT/PCB/PCBTEST.BAT" "$SRC/tests/setup/golden/pcbtest_after.bat" || fail "pcbtest again: changed"

# 6. A read-only MORVAINE.INI: "Execution Error: -3", its message, status 253.
fresh
printf '[Vextrel]\r\nVersion=Vextrel 1.0\r\n' >"$ROOT/BBS/DUPE/MORVAINE.INI"
chmod a-w "$ROOT/BBS/DUPE/MORVAINE.INI"
run "$ESC"
[ "$status" -eq 253 ] || { cat "$WORK/screen.txt"; fail "read-only: status $status"; }
screen_has "Execution Error: -3" "read-only: error line"
screen_has "Error writing MORVAINE.INI or MORVAINE.IN~" "read-only: message"
screen_has "        file MORVAINE.IN~ failed or was denied." "read-only: cause"

# 7. The end of the keys ends the program without saving.
fresh
run "$(key "$DOWN")$ENTER"
[ "$status" -eq 1 ] || fail "end of input: status $status"
[ ! -e "$ROOT/BBS/DUPE/MORVAINE.INI" ] || fail "end of input: saved"
screen_has "Page 2 of 4     F1  Help    PgDn  Next Page     PgUp  Previous Page    Esc  Menu" \
  "end of input: the last screen is page 2"

# 8. Started where the default work directory would be 60 characters long: error -1 before
#    any menu, status 255. C:\ (3) + 48 + \DUPEWORK (9) = 60.
fresh
DEEP="$ROOT/$(printf 'D%.0s' $(seq 48))"
mkdir -p "$DEEP"
cp "$BIN/kelvanto" "$DEEP/KELVANTO"
set +e
(cd "$DEEP" && printf "\x1b" | ./KELVANTO) >"$WORK/screen.txt" 2>&1
status=$?
set -e
[ "$status" -eq 255 ] || { cat "$WORK/screen.txt"; fail "deep directory: status $status"; }
screen_has "Execution Error: -1" "deep directory: error line"
screen_has "Path to work directory exceeds 60 bytes" "deep directory: title"
grep -q "Main Menu" "$WORK/screen.txt" && fail "deep directory: a menu was shown"
[ ! -e "$DEEP/MORVAINE.INI" ] || fail "deep directory: saved"

echo "setup headless flows: ok"
