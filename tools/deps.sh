#!/usr/bin/env bash
# Makes sure the Debian packages that the build and the tests need are installed.
# As root the missing ones are installed with apt-get; otherwise they are listed and the
# script fails, so that `make test` stops with a clear message.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config libgtest-dev libgmock-dev libncurses-dev
  # tests: a real terminal, real archivers and dearchivers
  tmux zip unzip arj lhasa unar 7zip
  # tests and terminals: terminfo descriptions beyond the base set (alacritty, kitty, ...)
  ncurses-term
  # tests: a second reader of the written RAR and LZH archives (Debian's 7-Zip reads no RAR)
  libarchive-tools
  # tests: the manual pages' linter, and the package built, checked and unpacked
  mandoc dpkg-dev lintian
)
case "${1:-}" in
  --bench) packages+=(libbenchmark-dev zlib1g-dev libdeflate-dev libsqlite3-dev hyperfine) ;;
  # make deb: dpkg-shlibdeps (the programs' library dependencies) and the package's checker
  --deb) packages+=(dpkg-dev lintian) ;;
  # make fuzz: clang with libFuzzer and the sanitizers' runtimes
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them (sudo apt-get install ${missing[*]}) or run make as root." >&2
  exit 1
fi
