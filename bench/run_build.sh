#!/usr/bin/env bash
# Whole-run benchmark of a database build: the checker given the path of a generated file
# area of 20,000 files and about 2.5 GB (mostly 1-64 KiB files, about one in 90 of 1-16 MiB),
# against `find TREE -type f | xargs cksum` over the same tree and against reading the tree
# alone (`xargs cat`), all in the same hyperfine run with a warm cache. Every checker run
# starts from no store. Usage: run_build.sh BUILD_DIR [FILES] [RUNS]
source "$(dirname "$0")/run_lib.bash"
build="${1:?usage: run_build.sh BUILD_DIR [FILES] [RUNS]}"
files=${2:-20000}
runs=${3:-10}

run_install "$build"
"$GEN" tree "$W/TREE" "$files"
# The new tree is then written out (sync): a board's file area is not 2.5 GB of unwritten
# pages, and their writing would otherwise run under the timed runs of all three commands.
sync

# The run must do the whole job before its time means anything.
run_checker 'C:\TREE'
[ "$status" = 0 ] || run_bench_fail "the checker ended with status $status: $(cat "$W/out.txt")"
grep -aq "Processed: $files  Dupes: 0" "$W/VEXTREL/VEXTREL.LOG" ||
  run_bench_fail "the log does not show $files files processed: $(tail -c 300 "$W/VEXTREL/VEXTREL.LOG")"

cd "$W/NODE1"
hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$W/build.csv" \
  --prepare "rm -f $W/VEXTREL/DUPE.* $W/VEXTREL/VEXTREL.LOG" \
  -n checker "$W/VEXTREL/VEXTREL 'C:\\TREE' </dev/null >/dev/null" \
  -n cksum "find $W/TREE -type f | xargs cksum >/dev/null" \
  -n read "find $W/TREE -type f | xargs cat >/dev/null"

checker=$(run_median "$W/build.csv" checker)
cksum=$(run_median "$W/build.csv" cksum)
read=$(run_median "$W/build.csv" read)
echo "database build, median wall: checker $(run_ms "$checker"), cksum $(run_ms "$cksum"), read $(run_ms "$read")"
echo "database build, wall: checker / cksum = $(run_ratio "$checker" "$cksum") (goal 1.3), checker / read = $(run_ratio "$checker" "$read")"
checker=$(run_cpu "$W/build.csv" checker)
cksum=$(run_cpu "$W/build.csv" cksum)
read=$(run_cpu "$W/build.csv" read)
echo "database build, mean cpu: checker $(run_ms "$checker"), cksum $(run_ms "$cksum"), read $(run_ms "$read")"
echo "database build, cpu: checker / cksum = $(run_ratio "$checker" "$cksum"), checker / read = $(run_ratio "$checker" "$read")"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
