# Shared by the whole-run benchmarks (run_build.sh, run_upload.sh): a temporary installation
# of the built checker like the end-to-end tests make, hyperfine with medians, ratios.
#
#   run_install BUILD_DIR   makes $W (removed on exit) with C:\VEXTREL\VEXTREL, its
#                           MORVAINE.INI, C:\PCB\UPLOAD and C:\NODE1; exports VEXTREL_DRIVES.
#                           The program is $VX_RUN_PROGRAM (default vextrel) of BUILD_DIR/bin.
#   run_checker ARGS...     one run from C:\NODE1, headless; sets $status.
#   run_median CSV NAME     the median wall time in seconds of the command NAME of a
#                           hyperfine CSV.
#   run_cpu CSV NAME        its mean processor time (user and system) in seconds: the figure
#                           to trust when other work shares the machine.
#   run_ratio A B           A / B with three decimals.
#   run_bench_fail MSG      reports and ends the benchmark with status 1.
set -euo pipefail

run_bench_fail() { echo "FAIL: $*" >&2; exit 1; }

run_install() {
  local build=$1 program=${VX_RUN_PROGRAM:-vextrel}
  command -v hyperfine >/dev/null || run_bench_fail "hyperfine is missing (tools/deps.sh --bench)"
  [ -x "$build/bin/$program" ] || run_bench_fail "no built program $build/bin/$program"
  [ -x "$build/bin/run_data_gen" ] || run_bench_fail "no built program $build/bin/run_data_gen"
  GEN=$build/bin/run_data_gen
  W=$(mktemp -d "${VX_RUN_TMP:-${TMPDIR:-/tmp}}/vx-runbench-XXXXXX")
  trap 'rm -rf "$W"' EXIT
  mkdir -p "$W/VEXTREL" "$W/PCB/UPLOAD" "$W/NODE1"
  cp "$build/bin/$program" "$W/VEXTREL/VEXTREL"
  export VEXTREL_DRIVES="C=$W"
  # A board's usual settings: recursion, the upload log with its duplicates, ARJ configured
  # as an external archiver and the two usual executable extensions.
  {
    printf '[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=C:\\~DUP1\r\nRecurse=Yes\r\n'
    printf 'LogDupes=Yes\r\nLogUploads=Yes\r\nPercentEXE=75\r\nPercentALL=80\r\n'
    printf 'Archiver=ARJ\r\nEXEExt=EXE\r\nEXEExt=COM\r\n'
    printf '[ARJ]\r\nname=ARJ\r\nextension=ARJ\r\ndearchiver=ARJ.EXE\r\narchiver=ARJ.EXE\r\n'
    printf 'dearchivecommand=x\r\narchivecommand=a\r\naddcommentcommand=c\r\n'
    printf 'deletefilecommand=d\r\ndearchiveparms=-y\r\narchiveparms=-y\r\n'
    printf 'addcommentparms=\r\ndeletefileparms=\r\n'
  } > "$W/VEXTREL/MORVAINE.INI"
}

run_checker() {
  set +e
  (cd "$W/NODE1" && "$W/VEXTREL/VEXTREL" "$@" </dev/null >"$W/out.txt" 2>&1)
  status=$?
  set -e
}

run_median() {
  awk -F, -v name="$2" 'NR > 1 && $1 == name { print $4 }' "$1"
}

run_cpu() {
  awk -F, -v name="$2" 'NR > 1 && $1 == name { print $5 + $6 }' "$1"
}

run_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

run_ms() {
  awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'
}
