#!/usr/bin/env bash
# The demo of the checker's main job, on a sample that this script makes: a small file area
# of plain files and ZIP archives, a database built from it with a path run, then two uploads
# checked as PCBoard's upload test checks them (-a): one mostly new, one mostly known. Each
# step shows the checker's closing screen, its exit status, VEXTREL.RES and the log.
set -euo pipefail
bin=${1:-build/bin}
bin=$(cd "$bin" && pwd)

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export VEXTREL_DRIVES="C=$demo"   # C: is the demo directory
mkdir -p "$demo/VEXTREL" "$demo/FILES/UTILS" "$demo/PCB/UPLOAD" "$demo/NODE1" "$demo/src"
cp "$bin/vextrel" "$demo/VEXTREL/VEXTREL"
printf '%s\r\n' '[Vextrel]' 'Version=Vextrel 1.0' 'Work=C:\~DUP1' 'Recurse=Yes' \
  'LogDupes=Yes' 'LogUploads=Yes' 'PercentEXE=75' 'PercentALL=80' 'Archiver=ARJ' \
  'EXEExt=EXE' 'EXEExt=COM' '[ARJ]' 'name=ARJ' 'extension=ARJ' 'dearchiver=ARJ.EXE' \
  > "$demo/VEXTREL/MORVAINE.INI"

sample() {   # sample FILE TAG LINES: a text of its own for every tag
  local i
  for ((i = 1; i <= $3; i++)); do printf '%s, line %d of the demo sample\n' "$2" "$i"; done > "$1"
}
for name in README.TXT NEWS.TXT RULES.TXT; do sample "$demo/FILES/$name" "$name" 30; done
sample "$demo/FILES/UTILS/LIST.COM" "a listing tool" 40
for name in EDITOR.EXE EDITOR.DOC EDITOR.HLP; do sample "$demo/src/$name" "$name" 60; done
(cd "$demo/src" && zip -q -X "$demo/FILES/UTILS/EDITOR.ZIP" EDITOR.EXE EDITOR.DOC EDITOR.HLP)
for name in GAME.EXE GAME.DAT; do sample "$demo/src/$name" "$name" 80; done
(cd "$demo/src" && zip -q -X "$demo/FILES/GAME.ZIP" GAME.EXE GAME.DAT)

show() {   # show TITLE ARGS...: run the checker from C:\NODE1 and show what it left
  echo "=== $1"
  shift
  echo "\$ VEXTREL $*"
  local status=0 before=0
  [ -e "$demo/VEXTREL/VEXTREL.LOG" ] && before=$(stat -c %s "$demo/VEXTREL/VEXTREL.LOG")
  (cd "$demo/NODE1" && "$demo/VEXTREL/VEXTREL" "$@" </dev/null) || status=$?
  echo "--- exit status: $status"
  if [ -e "$demo/NODE1/VEXTREL.RES" ]; then
    echo "--- VEXTREL.RES:"; tr -d '\r' < "$demo/NODE1/VEXTREL.RES"
  else
    echo "--- no VEXTREL.RES"
  fi
  echo "--- what the run added to VEXTREL.LOG:"
  tail -c +$((before + 1)) "$demo/VEXTREL/VEXTREL.LOG" | tr -d '\r' | sed '/^$/d'
  echo
}

echo "The file area (C: is $demo):"
(cd "$demo" && find FILES -type f | sort | sed 's|/|\\|g; s|^|  C:\\|')
echo

show "Database build from the file area" 'C:\FILES'

# Upload 1: four new texts and one the board carries (1 of 5 known: 20%, limit 20%).
for n in 1 2 3 4; do sample "$demo/src/NEW$n.TXT" "new text $n" 25; done
cp "$demo/FILES/NEWS.TXT" "$demo/src/NEWS.TXT"
(cd "$demo/src" && zip -q -X "$demo/PCB/UPLOAD/FRESH.ZIP" NEW1.TXT NEW2.TXT NEW3.TXT NEW4.TXT NEWS.TXT)
show "Upload checked: mostly new" '-aC:\PCB\UPLOAD\FRESH.ZIP' 'C:\~DUP1'

# Upload 2: the game repacked with the readme and one new file (3 of 4 known, the program too).
sample "$demo/src/CHEATS.TXT" "cheats" 10
cp "$demo/FILES/README.TXT" "$demo/src/README.TXT"
(cd "$demo/src" && zip -q -X "$demo/PCB/UPLOAD/REPACK.ZIP" GAME.EXE GAME.DAT README.TXT CHEATS.TXT)
show "Upload checked: mostly known" '-aC:\PCB\UPLOAD\REPACK.ZIP' 'C:\~DUP1'
