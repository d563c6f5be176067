#!/usr/bin/env bash
# Runs each fuzz target for a set time:  fuzz/run.sh BUILD SECONDS TARGET...
# (make fuzz calls it; docs/fuzzing.md). A target fuzz_<name> in BUILD/bin starts from the
# committed corpus fuzz/corpus/<name> and from what earlier runs added to BUILD/corpus/<name>,
# where it keeps the new inputs it finds. An input that breaks a rule or crashes the target is
# written to BUILD/crashes/<name>/ and ends that target's run; the other targets still run.
# The output of each run is in BUILD/fuzz-<name>.log. Exit status 1 when any target found a
# fault.
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# A fault of undefined behaviour is reported with its stack, like AddressSanitizer's.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The targets make and remove thousands of small files a second: in memory when it can be.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

status=0
for target in "$@"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$crashes"
  case $target in
    ini) max_len=4096 ;;
    store) max_len=32768 ;;
    *) max_len=65536 ;;
  esac
  # -close_fd_mask=1: the store writes "Bucket size overflow!" to standard output.
  start=$SECONDS
  if "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
       -rss_limit_mb=2048 -malloc_limit_mb=512 -close_fd_mask=1 -print_final_stats=1 \
       -dict="$here/dict/$target.dict" -artifact_prefix="$crashes/" \
       "$corpus" "$here/corpus/$target" 2> "$log"; then
    result="ran clean"
  else
    result="FOUND A FAULT: $log, the input in $crashes/"
    status=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz $target: $((SECONDS - start)) s, ${execs:-?} executions, $(ls "$corpus" | wc -l) inputs kept in $corpus: $result"
done
exit $status
