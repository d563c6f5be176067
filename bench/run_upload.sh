#!/usr/bin/env bash
# Whole-run benchmark of an upload check: the checker with -a on a generated ZIP upload of
# 10,000 members, a fifth of them already known, into a store that holds a million
# signatures, against `unzip -l` of the same archive, in the same hyperfine run. Every
# checker run starts from a fresh copy of the primed store, so each does the same work. The
# copy takes the journal DUPE.JNL that the run which primed the store left with its commit
# record along with the store's files, so each timed run also finishes the run before it
# (syncs the store and retires that journal), as a board's next upload does. (The journal of
# the timed run before belongs to the files that run left, not to the copy: an open would set
# it aside.)
# Usage: run_upload.sh BUILD_DIR [MEMBERS] [RUNS]
source "$(dirname "$0")/run_lib.bash"
build="${1:?usage: run_upload.sh BUILD_DIR [MEMBERS] [RUNS]}"
members=${2:-10000}
runs=${3:-30}

run_install "$build"
zip="$W/PCB/UPLOAD/UPLOAD.ZIP"
"$GEN" upload "$zip" "$W/STORE" "$members"
[ -e "$W/STORE/DUPE.JNL" ] || run_bench_fail "the primed store left no journal"
# The copy is then written out (sync): a board's store is not 10 MB of unwritten pages when an
# upload arrives, and the checker's first fsync would otherwise pay for writing the copy.
fresh_store="cp $W/STORE/DUPE.IDX $W/STORE/DUPE.IXX $W/STORE/DUPE.IZX $W/STORE/DUPE.JNL $W/VEXTREL/ && rm -f $W/VEXTREL/VEXTREL.LOG $W/NODE1/VEXTREL.RES && sync"

# The run must check every member: a fifth known, the verdict "Passed".
# Members 3 and 5 of every ten are programs; every fifth member, so half the programs, known.
known=0 exes=0 exe_known=0
for ((i = 0; i < members; i++)); do
  (( i % 5 == 0 )) && known=$((known + 1))
  (( i % 10 == 3 || i % 10 == 5 )) && exes=$((exes + 1))
  (( i % 10 == 5 )) && exe_known=$((exe_known + 1))
done
sh -c "$fresh_store"
run_checker '-aC:\PCB\UPLOAD\UPLOAD.ZIP' 'C:\~DUP1'
[ "$status" = 0 ] || run_bench_fail "the checker ended with status $status: $(cat "$W/out.txt")"
printf 'Passed\r\n%d\r\n%d\r\n%d\r\n%d\r\n' "$members" "$exes" "$known" "$exe_known" > "$W/expected.res"
cmp -s "$W/NODE1/VEXTREL.RES" "$W/expected.res" ||
  run_bench_fail "VEXTREL.RES: $(od -c "$W/NODE1/VEXTREL.RES" | head), expected $(od -c "$W/expected.res" | head)"

cd "$W/NODE1"
hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$W/upload.csv" \
  --prepare "$fresh_store" \
  -n checker "$W/VEXTREL/VEXTREL '-aC:\\PCB\\UPLOAD\\UPLOAD.ZIP' 'C:\\~DUP1' </dev/null >/dev/null" \
  -n unzip "unzip -l $zip >/dev/null"

[ ! -e "$W/VEXTREL/DUPE.J01" ] || run_bench_fail "a run set the journal aside: the copy is not the store it finishes"

checker=$(run_median "$W/upload.csv" checker)
unzip=$(run_median "$W/upload.csv" unzip)
echo "upload check, median wall: checker $(run_ms "$checker"), unzip -l $(run_ms "$unzip")"
echo "upload check, wall: checker / unzip -l = $(run_ratio "$checker" "$unzip") (goal 1.0)"
checker=$(run_cpu "$W/upload.csv" checker)
unzip=$(run_cpu "$W/upload.csv" unzip)
echo "upload check, mean cpu: checker $(run_ms "$checker"), unzip -l $(run_ms "$unzip")"
echo "upload check, cpu: checker / unzip -l = $(run_ratio "$checker" "$unzip")"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
