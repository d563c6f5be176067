#!/usr/bin/env bash
# A MORVAINE.INI written by KELVANTO is one the checker runs with: the setup saves its
# defaults headless, then VEXTREL, installed beside it, builds its database from a directory
# without complaining about its configuration, and follows its settings.
set -euo pipefail

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
for p in kelvanto vextrel; do [ -x "$BIN/$p" ] || { echo "missing $BIN/$p"; exit 1; }; done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
ROOT="$WORK/c"
export VEXTREL_DRIVES="C=$ROOT"
mkdir -p "$ROOT/VEXTREL" "$ROOT/FILES/SUB"
cp "$BIN/kelvanto" "$ROOT/VEXTREL/KELVANTO"
cp "$BIN/vextrel" "$ROOT/VEXTREL/VEXTREL"
printf 'first file\r\n' >"$ROOT/FILES/A.TXT"
printf 'second file\r\n' >"$ROOT/FILES/SUB/B.TXT"
fail() { echo "FAIL: $*"; exit 1; }

cd "$ROOT/VEXTREL"
printf '\x1b' | PATH="$ROOT/VEXTREL" ./KELVANTO >"$WORK/setup.txt" || fail "setup status $?"
grep -qxF "Configuration saved." "$WORK/setup.txt" || fail "setup did not save"

set +e
./VEXTREL 'C:\FILES' </dev/null >"$WORK/checker.txt" 2>&1
status=$?
set -e
if grep -q "MORVAINE.INI is old or missing" "$WORK/checker.txt"; then
  cat "$WORK/checker.txt"; fail "the checker refused the configuration"
fi
[ "$status" -eq 0 ] || { cat "$WORK/checker.txt"; fail "checker status $status"; }
[ -s "$ROOT/VEXTREL/DUPE.IDX" ] || fail "no database was built"
# Recurse=Yes, the setup's default, reached the checker: the file in SUB counts too.
grep -q "^Processed: 2 " "$ROOT/VEXTREL/VEXTREL.LOG" || { cat "$ROOT/VEXTREL/VEXTREL.LOG"; fail "not both files"; }
echo "setup and checker: ok"
