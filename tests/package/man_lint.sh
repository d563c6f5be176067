#!/usr/bin/env bash
# The manual pages are lint-clean for mandoc (every level, style included) and for groff
# with all warnings, and every program has its page.
set -euo pipefail
source "$(dirname "$0")/lib/installed.bash"
SRC="${VX_SOURCE_DIR:?VX_SOURCE_DIR is not set}"
for page in vextrel kelvanto vextrel-db; do
  f="$SRC/man/$page.1"
  [ -f "$f" ] || fail "no manual page $f"
  out=$(mandoc -Tlint -Wstyle "$f" 2>&1) || { echo "$out"; fail "mandoc -Tlint: $page.1"; }
  [ -z "$out" ] || { echo "$out"; fail "mandoc -Tlint: $page.1"; }
  out=$(groff -ww -man -Tutf8 -z "$f" 2>&1) || { echo "$out"; fail "groff -ww: $page.1"; }
  [ -z "$out" ] || { echo "$out"; fail "groff -ww: $page.1"; }
done
# vextrel(1) covers the other profiles: its NAME line names them.
grep -q '^vextrel, vextrel\\-os2, vextrel\\-host \\-' "$SRC/man/vextrel.1" ||
  fail "vextrel(1) does not name vextrel-os2 and vextrel-host"
echo "man_lint: ok"
