# Shared by the checker's end-to-end scripts (tests/e2e/checker_*.sh): a temporary
# installation of a built checker, C: mapped to a temporary directory, and checks.
#
#   checker_programs          the programs a script runs: VX_CHECKER_PROGRAM when the test
#                             run names one (tests/CMakeLists.txt runs such a script once per
#                             profile), else vextrel, vextrel-os2 and vextrel-host
#   checker_install PROGRAM   PROGRAM is one of them. Makes $T (C:\), installs the program as
#                             C:\VEXTREL\VEXTREL with MORVAINE.INI beside it, C:\PCB\UPLOAD for
#                             uploads and C:\NODE1 as the current directory; sets $not_checked,
#                             the status of an error report (3 for vextrel-host, else 0).
#   write_ini [KEY=VALUE...]  writes C:\VEXTREL\MORVAINE.INI; arguments override defaults.
#   run_checker ARGS...       runs the checker headless from C:\NODE1; sets $status, output in
#                             $T/out.txt.
#   expect_status N, expect_output TEXT, expect_output_joined TEXT, expect_file_bytes HOSTPATH PRINTF-FORMAT, fail MSG.
set -u

fail() { echo "FAIL: $*" >&2; exit 1; }

checker_programs() { echo "${VX_CHECKER_PROGRAM:-vextrel vextrel-os2 vextrel-host}"; }

checker_install() {
  local program=$1
  [ -x "$VX_BIN_DIR/$program" ] || fail "no built program $VX_BIN_DIR/$program"
  T=$(mktemp -d)
  trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
  mkdir -p "$T/VEXTREL" "$T/PCB/UPLOAD" "$T/NODE1"
  cp "$VX_BIN_DIR/$program" "$T/VEXTREL/VEXTREL"
  export VEXTREL_DRIVES="C=$T"
  not_checked=0
  [ "$program" = vextrel-host ] && not_checked=3
  write_ini
}

write_ini() {
  declare -A v=(
    [Version]="Vextrel 1.0" [Work]='C:\~DUP1' [Recurse]=Yes [LogDupes]=Yes [LogUploads]=Yes
    [PercentEXE]=75 [PercentALL]=80
  )
  local kv
  for kv in "$@"; do v[${kv%%=*}]=${kv#*=}; done
  {
    printf '[Vextrel]\r\n'
    local k
    for k in Version Work Recurse LogDupes LogUploads PercentEXE PercentALL; do
      [ "${v[$k]}" = "-" ] || printf '%s=%s\r\n' "$k" "${v[$k]}"
    done
    printf 'Archiver=ARJ\r\nEXEExt=EXE\r\nEXEExt=COM\r\n'
    printf '[ARJ]\r\nname=ARJ\r\nextension=ARJ\r\ndearchiver=ARJ.EXE\r\narchiver=ARJ.EXE\r\n'
    printf 'dearchivecommand=x\r\narchivecommand=a\r\naddcommentcommand=c\r\n'
    printf 'deletefilecommand=d\r\ndearchiveparms=-y\r\narchiveparms=-y\r\n'
    printf 'addcommentparms=\r\ndeletefileparms=\r\n'
  } > "$T/VEXTREL/MORVAINE.INI"
}

run_checker() {
  set +e
  (cd "$T/NODE1" && "$T/VEXTREL/VEXTREL" "$@" </dev/null >"$T/out.txt" 2>"$T/err.txt")
  status=$?
  set -e
}

expect_status() {
  [ "$status" = "$1" ] || fail "exit status $status, expected $1 (output: $(cat "$T/out.txt"))"
}

expect_output() {
  grep -qF -- "$1" "$T/out.txt" || fail "output lacks '$1': $(cat "$T/out.txt")"
}

# As expect_output, over the output with its rows joined (long texts wrap at column 80).
expect_output_joined() {
  tr -d '\n' < "$T/out.txt" | grep -qF -- "$1" || fail "output lacks '$1': $(cat "$T/out.txt")"
}

# The bytes of a file against a printf format (printf interprets \r, \n and \\).
expect_file_bytes() {
  local file=$1 format=$2
  [ -e "$file" ] || fail "missing $file"
  printf "$format" > "$T/expected.bin"
  cmp -s "$file" "$T/expected.bin" ||
    fail "$file differs: $(od -c "$file" | head -20) expected $(od -c "$T/expected.bin" | head -20)"
}

# The log with every time stamp replaced by (T), for comparison.
log_without_times() {
  sed -E 's/\([0-9]{1,2}-[0-9]{1,2}-[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}\)/(T)/g' "$T/VEXTREL/VEXTREL.LOG"
}

# A file of N deterministic lines with a tag, so that distinct tags give distinct signatures.
make_text() {
  local path=$1 tag=$2 lines=${3:-20} i
  for ((i = 1; i <= lines; i++)); do printf '%s line %d of the sample\n' "$tag" "$i"; done > "$path"
}
