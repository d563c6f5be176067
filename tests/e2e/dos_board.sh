#!/usr/bin/env bash
# A DOS board under an emulator, as docs/linux-boards.md tells it: its drive C: a Linux
# directory, mapped the same way for the checker; the database built from the board's DOS
# paths; the bridge of the recipe running on Linux, and PCBTEST.BAT's part of the hand-over
# played here with the same files: the request written and renamed, the answer waited for,
# dupefail.txt copied to pcbfail.txt for a rejected upload.
set -euo pipefail
source "$(dirname "$0")/lib/recipes.bash"

recipes_install
export PATH="$INST/bin:/usr/bin:/bin"
SRV=$T/srv/bbs
DOS=$SRV/dos
export VEXTREL_DRIVES="C=$DOS"

# The board: PCBoard in C:\PCB, its node 1 working in C:\PCB\NODE1, the board directory
# C:\VEXTREL with its links, its configuration and dupefail.txt (a DOS text file).
mkdir -p "$DOS/VEXTREL" "$DOS/PCB/NODE1" "$DOS/PCB/UPLOAD" "$DOS/FILES"
ln -s "$INST/bin/vextrel-host" "$DOS/VEXTREL/VEXTREL"
ln -s "$INST/bin/kelvanto" "$DOS/VEXTREL/KELVANTO"
(cd "$DOS/VEXTREL" && printf '\x1b' | ./KELVANTO >"$T/screen.txt" 2>&1) ||
  fail "KELVANTO: status $? $(cat "$T/screen.txt")"
recipe dupefail | sed 's/$/\r/' >"$DOS/VEXTREL/dupefail.txt"
text() { local i; for ((i = 1; i <= 20; i++)); do printf '%s, line %d\r\n' "$1" "$i"; done; }
for f in ADVENT ZORK; do text "the game $f" >"$DOS/FILES/$f.DOC"; done
(cd "$DOS/VEXTREL" && ./VEXTREL 'C:\FILES' </dev/null >"$T/build.txt") || fail "build: status $?"

recipe dos-bridge >"$T/dos-bridge"
bridge=
trap '{ [ -z "$bridge" ] || kill "$bridge" 2>/dev/null || true; }; chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
bash "$T/dos-bridge" </dev/null >"$T/bridge.txt" 2>&1 &
bridge=$!

# pcbtest NODE UPLOAD: PCBTEST.BAT for one upload, with the board's own test passing it: its
# head block, the board's test, then the hand-over lines of the recipe. $verdict is
# "pass" or "fail" by the files PCBoard looks at in the node's directory.
pcbtest() {
  local node=$1 upload=$2 q=$DOS/VXQ n
  local cwd=$DOS/PCB/NODE$node
  mkdir -p "$cwd"
  rm -f "$cwd/pcbpass.txt" "$cwd/pcbfail.txt"
  echo passed >"$cwd/pcbpass.txt"                              # the board's own test
  rm -f "$q/NODE$node".*                                       # del C:\VXQ\NODE%node%.*
  printf '%s\r\n' "$upload" >"$q/NODE$node.NEW"                # echo %1>C:\VXQ\NODE%node%.NEW
  mv "$q/NODE$node.NEW" "$q/NODE$node.ASK"                     # ren ... NODE%node%.ASK
  for ((n = 0; n < 1200; n++)); do                             # :VxWait (bounded here)
    if [ -e "$q/NODE$node.0" ] || [ -e "$q/NODE$node.3" ]; then break; fi
    if [ -e "$q/NODE$node.1" ] || [ -e "$q/NODE$node.2" ]; then
      cp "$DOS/VEXTREL/dupefail.txt" "$cwd/pcbfail.txt"       # :VxFail
      rm -f "$cwd/pcbpass.txt"
      break
    fi
    sleep 0.05
  done
  [ "$n" -lt 1200 ] || fail "no answer for $upload: $(cat "$T/bridge.txt")"
  answer=$(cd "$q" && ls "NODE$node".[0-9])
  if [ -e "$cwd/pcbfail.txt" ]; then verdict=fail; else verdict=pass; fi
}

mkdir -p "$DOS/VXQ"
# A new upload passes; the board's own file, uploaded again, fails with dupefail.txt's words.
text "a new adventure" >"$DOS/PCB/UPLOAD/NEWADV.DOC"
pcbtest 1 'C:\PCB\UPLOAD\NEWADV.DOC'
[ "$verdict" = pass ] && [ "$answer" = NODE1.0 ] || fail "a new upload: $verdict $answer"
cp "$DOS/FILES/ZORK.DOC" "$DOS/PCB/UPLOAD/ZORK2.DOC"
pcbtest 1 'C:\PCB\UPLOAD\ZORK2.DOC'
[ "$verdict" = fail ] && [ "$answer" = NODE1.2 ] || fail "a known upload: $verdict $answer"
cmp -s "$DOS/PCB/NODE1/pcbfail.txt" "$DOS/VEXTREL/dupefail.txt" || fail "pcbfail.txt"
[ "$(head -1 "$DOS/NODE1/VEXTREL.RES" | tr -d '\r')" = Failed ] || fail "the checker's results"
grep -q "already on this board" "$DOS/PCB/NODE1/pcbfail.txt" || fail "dupefail.txt's words"

# Not checked (the board's MORVAINE.INI gone): answered 3, passed by the recipe's lines, and
# the checker's screen says why.
mv "$DOS/VEXTREL/MORVAINE.INI" "$DOS/VEXTREL/MORVAINE.BAK"
pcbtest 1 'C:\PCB\UPLOAD\NEWADV.DOC'
mv "$DOS/VEXTREL/MORVAINE.BAK" "$DOS/VEXTREL/MORVAINE.INI"
[ "$verdict" = pass ] && [ "$answer" = NODE1.3 ] || fail "not checked: $verdict $answer"
grep -q "MORVAINE.INI is old or missing" "$DOS/VXQ/NODE1.TXT" || fail "$(cat "$DOS/VXQ/NODE1.TXT")"

# A missing upload is rejected (1); a request under a name that is no node's is dropped.
pcbtest 2 'C:\PCB\UPLOAD\MISSING.DOC'
[ "$verdict" = fail ] && [ "$answer" = NODE2.1 ] || fail "a missing upload: $verdict $answer"
printf 'C:\\PCB\\UPLOAD\\NEWADV.DOC\r\n' >"$DOS/VXQ/NODE1;X.ASK"
for ((n = 0; n < 1200; n++)); do [ -e "$DOS/VXQ/NODE1;X.ASK" ] || break; sleep 0.05; done
[ ! -e "$DOS/VXQ/NODE1;X.ASK" ] || fail "the bad request stayed"
[ -z "$(cd "$DOS/VXQ" && ls | grep 'X\.[0-9]')" ] || fail "a bad request was answered"
kill "$bridge"
wait "$bridge" 2>/dev/null || true
bridge=
echo "dos_board: ok"
