#!/usr/bin/env bash
# Runs every benchmark program of a build: BUILD_DIR/bin/bench_*. Usage: run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
shopt -s nullglob
found=0
status=0
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" || status=1
done
if [ "$found" -eq 0 ]; then
  echo "no benchmark programs in $build/bin" >&2
  exit 1
fi
exit "$status"
