#!/usr/bin/env bash
# Runs every benchmark program of a build (BUILD_DIR/bin/bench_*), then the whole-run
# benchmarks of the checker (run_build.sh, run_upload.sh). Usage: run.sh BUILD_DIR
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
# Whole runs of the checker against the everyday tools that do part of the same work.
for script in run_build.sh run_upload.sh; do
  echo "== $script"
  bash "$(dirname "$0")/$script" "$build" || status=1
done
exit "$status"
