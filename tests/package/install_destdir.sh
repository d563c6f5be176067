#!/usr/bin/env bash
# `make install` with PREFIX and DESTDIR, as a sysop runs it (the build is already made: the
# Makefile's build step is not remade), then the installed programs used from there.
set -euo pipefail
source "$(dirname "$0")/lib/installed.bash"
BUILD="${VX_BUILD_DIR:?VX_BUILD_DIR is not set}"
SRC="${VX_SOURCE_DIR:?VX_SOURCE_DIR is not set}"

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
make -s -C "$SRC" -o build install BUILD="$BUILD" DESTDIR="$T/stage" PREFIX=/opt/vextrel \
  >"$T/install.txt" 2>&1 || { cat "$T/install.txt"; fail "make install: status $?"; }
# Everything went below DESTDIR and PREFIX.
[ "$(ls -A "$T/stage")" = opt ] || fail "installed outside the prefix: $(ls -A "$T/stage")"
[ -x "$T/stage/opt/vextrel/bin/vextrel" ] || fail "no vextrel in PREFIX/bin"
exercise_installation "$T/stage" /opt/vextrel
echo "install_destdir: ok"
