#!/usr/bin/env bash
# lintian finds no error in the package that deb_build.sh made.
set -euo pipefail
source "$(dirname "$0")/lib/installed.bash"
BUILD="${VX_BUILD_DIR:?VX_BUILD_DIR is not set}"
deb=$(ls "$BUILD"/test-package/vextrel_*_*.deb) || fail "no package: deb_build.sh first"
report=$(lintian --fail-on error "$deb" 2>&1) || { echo "$report"; fail "lintian: status $?"; }
! grep -q '^E: ' <<<"$report" || { echo "$report"; fail "lintian reports errors"; }
echo "deb_lintian: ok"
