# The recipes of docs/linux-boards.md as a sysop copies them, for the scripts that play a
# board's part (tests/e2e/linux_board.sh, tests/e2e/dos_board.sh), on an installation made by
# `cmake --install` of this build.
#
#   recipes_install       makes $T (removed at exit) and installs the build below $T/inst ($INST)
#   recipe NAME           the code block after "<!-- recipe: NAME -->", with /srv/bbs moved to
#                         $SRV and /usr/ to $INST/, on standard output
#   fail MESSAGE          the message, then exit 1
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

recipes_install() {
  T=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "chmod -R u+w '$T' 2>/dev/null; rm -rf '$T'" EXIT
  INST=$T/inst
  cmake --install "$(dirname "${VX_BIN_DIR:?}")" --prefix "$INST" >"$T/install.txt" 2>&1 ||
    { cat "$T/install.txt"; fail "cmake --install: status $?"; }
  [ -x "$INST/bin/vextrel-host" ] || fail "no vextrel-host installed"
}

recipe() {
  local page="${VX_SOURCE_DIR:?}/docs/linux-boards.md"
  grep -qxF "<!-- recipe: $1 -->" "$page" || fail "no recipe $1 in $page"
  awk -v name="$1" '
    $0 == "<!-- recipe: " name " -->" { want = 1; next }
    want && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$page" | sed -e "s#/srv/bbs#$SRV#g" -e "s#/usr/#$INST/#g"
}
