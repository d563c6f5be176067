#!/usr/bin/env bash
# The dearchiver adapters from a temporary installation, started by name along PATH through
# a symbolic link (as a sysop may install them), with the checker's argument line for the
# detected defaults split at blanks the way the program runner splits it, and the paths in
# DOS form on a mapped drive.
set -euo pipefail

BIN="${VX_BIN_DIR:?VX_BIN_DIR is not set}"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$T/opt/vextrel" "$T/bin" "$T/PCB/UPLOAD" "$T/src/DOCS"
for f in PKUNZIP.EXE ARJ.EXE LHA.EXE RAR.EXE adapter_common.sh; do
  [ -f "$BIN/$f" ] || fail "no $BIN/$f"
  cp "$BIN/$f" "$T/opt/vextrel/$f"
done
for f in PKUNZIP.EXE ARJ.EXE LHA.EXE RAR.EXE; do ln -s "$T/opt/vextrel/$f" "$T/bin/$f"; done
export PATH="$T/bin:$PATH"
export VEXTREL_DRIVES="C=$T"

printf 'Read me first.\r\n' >"$T/src/README.TXT"
printf 'A note.\r\n' >"$T/src/DOCS/NOTE.TXT"
(cd "$T/src" && zip -q "$T/src/INNER.ZIP" README.TXT)
(cd "$T/src" && zip -q "$T/PCB/UPLOAD/NEW.ZIP" README.TXT DOCS/NOTE.TXT INNER.ZIP)
(cd "$T/src" && timeout 60 arj a -y "$T/PCB/UPLOAD/NEW.ARJ" README.TXT DOCS/NOTE.TXT INNER.ZIP \
  </dev/null >/dev/null)

# check_run PROGRAM LINE: runs PROGRAM by name with LINE split at blanks, into C:\~DUP1.
check_run() {
  local program=$1 line=$2
  rm -rf "$T/~DUP1"
  mkdir "$T/~DUP1"
  local -a args
  read -r -a args <<<"$line"
  local status=0
  (cd "$T" && timeout 60 "$program" "${args[@]}" </dev/null >"$T/out.txt" 2>&1) || status=$?
  [ "$status" -eq 0 ] || { cat "$T/out.txt"; fail "$program $line: status $status"; }
  cmp -s "$T/~DUP1/README.TXT" "$T/src/README.TXT" || fail "$program: README.TXT differs"
  cmp -s "$T/~DUP1/DOCS/NOTE.TXT" "$T/src/DOCS/NOTE.TXT" || fail "$program: DOCS/NOTE.TXT differs"
  cmp -s "$T/~DUP1/INNER.ZIP" "$T/src/INNER.ZIP" || fail "$program: INNER.ZIP differs"
  [ -z "$(find "$T/~DUP1" -name '.vx-stage.*')" ] || fail "$program left its staging directory"
}

# The detected defaults: PKUNZIP has no command word, so the line starts with a blank.
check_run PKUNZIP.EXE ' C:\PCB\UPLOAD\NEW.ZIP -n -d -o- C:\~DUP1\'
check_run ARJ.EXE 'x C:\PCB\UPLOAD\NEW.ARJ -& -y -n -jo C:\~DUP1\'
# The same with host paths, as the runner hands them over.
check_run ARJ.EXE "x $T/PCB/UPLOAD/NEW.ARJ -& -y -n -jo $T/~DUP1/"

# A file of the right name that is no archive: non-zero, nothing in the work directory.
printf 'not an archive\r\n' >"$T/PCB/UPLOAD/FAKE.RAR"
rm -rf "$T/~DUP1"; mkdir "$T/~DUP1"
if (cd "$T" && timeout 60 RAR.EXE x 'C:\PCB\UPLOAD\FAKE.RAR' -std -c- -y 'C:\~DUP1\' \
      </dev/null >/dev/null 2>&1); then
  fail "RAR.EXE took a text file for an archive"
fi
[ -z "$(ls -A "$T/~DUP1")" ] || fail "RAR.EXE left files behind"
echo "adapters_install: ok"
