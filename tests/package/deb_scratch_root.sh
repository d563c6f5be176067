#!/usr/bin/env bash
# The package that deb_build.sh made, unpacked into a scratch root (dpkg -x, no root
# filesystem touched), and the installed programs used from there.
set -euo pipefail
source "$(dirname "$0")/lib/installed.bash"
BUILD="${VX_BUILD_DIR:?VX_BUILD_DIR is not set}"
deb=$(ls "$BUILD"/test-package/vextrel_*_*.deb) || fail "no package: deb_build.sh first"

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
dpkg -x "$deb" "$T/root"
exercise_installation "$T/root" /usr
echo "deb_scratch_root: ok"
