#!/usr/bin/env bash
# A Linux-native board and its sysop, as docs/linux-boards.md tells them: two board
# directories served by one installation, the database built from the file areas by a list
# file, and the board's upload test (the recipe's script) called as the board calls it, with
# the board acting on its answer: a passed upload is published, a rejected one deleted. Then
# a rebuild, a backup and a restore.
set -euo pipefail
source "$(dirname "$0")/lib/recipes.bash"

recipes_install
export PATH="$INST/bin:/usr/bin:/bin"
unset VEXTREL_DRIVES
mkdir -p "$T/elsewhere"

# set_up_board DIR: the recipes for a board directory and its upload test, with the
# configuration that KELVANTO saves at once (Esc on its main menu).
set_up_board() {
  SRV=$1
  bash -c "$(recipe board-directory)"
  (cd "$T/elsewhere" && printf '\x1b' | "$SRV/VEXTREL/KELVANTO" >"$T/screen.txt" 2>&1) ||
    fail "KELVANTO: status $? $(cat "$T/screen.txt")"
  [ -f "$SRV/VEXTREL/MORVAINE.INI" ] || fail "no MORVAINE.INI in $SRV/VEXTREL"
  recipe upload-test >"$SRV/VEXTREL/upload-test"
  chmod 755 "$SRV/VEXTREL/upload-test"
}

# upload NODE FILE: the board's part. It calls the upload test and publishes the upload into
# its new-uploads area on 0, deletes it on anything else; $answer is the test's status.
upload() {
  local node=$1 file=$2
  set +e
  "$SRV/VEXTREL/upload-test" "$node" "$file" >"$T/test.txt" 2>&1
  answer=$?
  set -e
  if [ "$answer" = 0 ]; then
    mkdir -p "$SRV/files/new"
    mv -n -- "$file" "$SRV/files/new/"
  else
    rm -f -- "$file"
  fi
}

text() { local i; for ((i = 1; i <= 20; i++)); do printf '%s, line %d\r\n' "$1" "$i"; done; }

set_up_board "$T/srv/bbs"
B1=$SRV
mkdir -p "$SRV/files/games" "$SRV/files/utilities" "$T/src"
for g in CHESS GO HALMA; do text "the game $g" >"$SRV/files/games/$g.TXT"; done
text "a utility" >"$SRV/files/utilities/UTIL.DOC"
(cd "$SRV/files/games" && zip -q -X GAMES.ZIP CHESS.TXT GO.TXT HALMA.TXT)

# The database from the board's file areas.
bash -c "$(recipe build-database)" || fail "build: status $?"
[ -s "$SRV/VEXTREL/DUPE.IDX" ] || fail "the build made no store"
log=$(tr -d '\r' <"$SRV/VEXTREL/VEXTREL.LOG")
grep -qF "Scanned C:${SRV//\//\\}\\files\\games Processed: 6" <<<"$log" || fail "games area: $log"
grep -qF "Scanned C:${SRV//\//\\}\\files\\utilities Processed: 7" <<<"$log" || fail "utilities: $log"

# A new upload with blanks in its name, far past 59 characters: passed and published.
incoming="$SRV/uploads/node one's incoming uploads"
mkdir -p "$incoming"
text "a brand new game" >"$T/src/NEWGAME.TXT"
(cd "$T/src" && zip -q -X "$incoming/A new game (v2) & more.zip" NEWGAME.TXT)
upload 1 "$incoming/A new game (v2) & more.zip"
[ "$answer" = 0 ] || fail "a new upload: status $answer $(cat "$SRV/nodes/1/checker.txt")"
[ -f "$SRV/files/new/A new game (v2) & more.zip" ] || fail "the new upload was not published"
[ "$(head -1 "$SRV/nodes/1/VEXTREL.RES" | tr -d '\r')" = Passed ] || fail "node 1's results file"

# The board's own games repacked: rejected; node 2 has a directory and results file of its own.
cp "$SRV/files/games/GAMES.ZIP" "$incoming/repack.zip"
upload 2 "$incoming/repack.zip"
[ "$answer" = 1 ] && [ ! -e "$incoming/repack.zip" ] || fail "a repack: status $answer"
[ "$(head -1 "$SRV/nodes/2/VEXTREL.RES" | tr -d '\r')" = Failed ] || fail "node 2's results file"

# An ARJ upload holding them: dearchived by the installed adapter, rejected the same way.
(cd "$SRV/files/games" && timeout 60 arj a -y "$incoming/OLDIES.ARJ" GAMES.ZIP >/dev/null)
upload 1 "$incoming/OLDIES.ARJ"
[ "$answer" = 1 ] || fail "an ARJ of known games: status $answer $(cat "$SRV/nodes/1/checker.txt")"
[ "$(head -1 "$SRV/nodes/1/VEXTREL.RES" | tr -d '\r')" = Failed ] || fail "the ARJ's verdict"

# A hostile archive (a member that climbs out), as a self-extracting ZIP of a type that the
# adapter unpacks: refused, nothing extracted anywhere, nothing counted, the reason logged.
(cd "$T/src" && mkdir -p sub/aa/zz && printf 'x' >sub/aa/zz/escape.txt &&
  zip -q -X "$T/src/H.ZIP" sub/aa/zz/escape.txt)
sed 's#sub/aa/zz/escape.txt#sub/../../escape.txt#g' "$T/src/H.ZIP" >"$incoming/HOSTILE.SFX"
sed -i -e 's/^Archiver=ZIP\r$/Archiver=ZIP\r\nArchiver=SFX\r/' \
  -e 's/^LogUploads=No\r$/LogUploads=Yes\r/' "$SRV/VEXTREL/MORVAINE.INI"
printf '[SFX]\r\nextension=SFX\r\ndearchiver=PKUNZIP.EXE\r\ndearchiveparms=-n -d -o-\r\n' \
  >>"$SRV/VEXTREL/MORVAINE.INI"
tree() { (cd "$T" && find . -path ./srv/bbs/VEXTREL -prune -o -path ./srv/bbs/nodes -prune -o \
  -print | grep -v HOSTILE.SFX | sort); }
before=$(tree)
upload 1 "$incoming/HOSTILE.SFX"
[ "$answer" = 0 ] || fail "a hostile archive: status $answer"
[ "$(tree)" = "$before" ] || fail "the hostile archive changed the tree"
grep -qa "Not dearchived, its dearchiver refused an unsafe member: C:.*HOSTILE.SFX" \
  "$SRV/VEXTREL/VEXTREL.LOG" || fail "no reason logged: $(cat "$SRV/VEXTREL/VEXTREL.LOG")"
rm -f "$SRV/files/new/HOSTILE.SFX"

# An empty upload, and a path mistyped by the board: rejected.
: >"$incoming/EMPTY.ZIP"
upload 1 "$incoming/EMPTY.ZIP"
[ "$answer" = 1 ] || fail "an empty upload: status $answer"
upload 1 "$incoming/NO SUCH FILE.ZIP"
[ "$answer" = 1 ] || fail "a mistyped path: status $answer"

# Not checked (the board's MORVAINE.INI gone): held for the sysop with the reason, rejected.
text "held for the sysop" >"$T/src/HELD.TXT"
(cd "$T/src" && zip -q -X held-copy.zip HELD.TXT)
cp "$T/src/held-copy.zip" "$incoming/held one.zip"
mv "$SRV/VEXTREL/MORVAINE.INI" "$SRV/VEXTREL/MORVAINE.BAK"
upload 3 "$incoming/held one.zip"
mv "$SRV/VEXTREL/MORVAINE.BAK" "$SRV/VEXTREL/MORVAINE.INI"
[ "$answer" = 1 ] || fail "not checked: status $answer"
held=$(ls "$SRV/hold"/*-node3-held\ one.zip) || fail "nothing held: $(ls -la "$SRV/hold")"
cmp -s "$held" "$T/src/held-copy.zip" || fail "the held copy differs from the upload"
grep -q "MORVAINE.INI is old or missing" "$held.why" || fail "the reason: $(cat "$held.why")"

# A second board, served by the same installation: its own store, so the repack passes there.
set_up_board "$T/srv/bbs2"
B2=$SRV
cp "$B1/files/games/GAMES.ZIP" "$T/src/repack2.zip"
upload 1 "$T/src/repack2.zip"
[ "$answer" = 0 ] || fail "board 2: status $answer"
[ -s "$B2/VEXTREL/DUPE.IDX" ] || fail "board 2 has no store of its own"
SRV=$B1

# Backup, a rebuild after a game left the board, and the restore of the backup.
bash -c "$(recipe backup-database)" || fail "backup: status $?"
backup=$(ls -d "$SRV/backup"/*)
grep -q "^ok: " "$backup/verify.txt" || fail "the backup does not verify: $(cat "$backup/verify.txt")"
rm "$SRV/files/games/GAMES.ZIP" "$SRV/files/games/GO.TXT"
bash -c "$(recipe rebuild-database)" || fail "rebuild: status $?"
text "the game GO" >"$T/src/GO.TXT"
vextrel-db check "$SRV/VEXTREL/DUPE" "$T/src/GO.TXT" >/dev/null 2>&1 && fail "the rebuilt store still knows GO"
cp -p "$backup"/DUPE.I?X "$SRV/VEXTREL/"
vextrel-db check "$SRV/VEXTREL/DUPE" "$T/src/GO.TXT" >/dev/null 2>&1 || fail "the restored store forgot GO"
cp "$T/src/GO.TXT" "$incoming/GO.TXT"
upload 2 "$incoming/GO.TXT"
[ "$answer" = 1 ] || fail "an upload of a restored signature: status $answer"

echo "linux_board: ok"
