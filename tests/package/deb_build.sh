#!/usr/bin/env bash
# Makes the Debian package from the build, as `make deb` does, into the build's test-package
# directory for the package tests that follow (deb_lintian.sh, deb_scratch_root.sh), and
# checks its control fields.
set -euo pipefail
source "$(dirname "$0")/lib/installed.bash"
BUILD="${VX_BUILD_DIR:?VX_BUILD_DIR is not set}"
OUT="$BUILD/test-package"

rm -rf "$OUT"
(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$BUILD/test-package.log" 2>&1) ||
  { cat "$BUILD/test-package.log"; fail "cpack: status $?"; }
deb=$(ls "$OUT"/vextrel_*_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = vextrel ] || fail "package name"
[ -n "$(dpkg-deb -f "$deb" Version)" ] || fail "no version"
depends=$(dpkg-deb -f "$deb" Depends)
for p in ncurses-term unzip arj lhasa unar 7zip libncursesw6 libc6; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done
# Every path under /usr, programs under /usr/bin, the adapters in /usr/lib/vextrel.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
outside=$(grep -v '^\./usr/' <<<"$listing" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "package files outside /usr: $outside"
grep -qx '\./usr/lib/vextrel/ARJ\.EXE' <<<"$listing" || fail "no adapter in /usr/lib/vextrel"
for p in vextrel vextrel-os2 vextrel-host; do
  grep -qx "\./usr/bin/$p" <<<"$listing" || fail "no /usr/bin/$p"
done
echo "deb_build: ok"
