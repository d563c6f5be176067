# Shared part of the dearchiver adapters (PKUNZIP.EXE, ARJ.EXE, LHA.EXE, RAR.EXE), sourced by
# each of them. The checker starts an adapter with the DOS dearchiver's argument shape:
#   COMMAND ARCHIVE SWITCHES... WORKDIR\
# where COMMAND may be missing (PKUNZIP has none) and the runner may already have turned the
# DOS paths into host paths. The adapter lists the archive, refuses it when a member could
# land outside the work directory or is a link or device file, extracts it with a Debian
# tool into a private staging directory inside the work directory, clears what must not stay
# (links, devices, FIFOs, sockets, set-id bits) and only then moves the files into place.
#
# Exit status of every adapter:
#   0  extracted cleanly
#   1  usage: no archive among the arguments, or no usable work directory
#   2  refused: the archive holds an unsafe member (nothing extracted)
#   3  not an archive of this type, or the tool reported an error (nothing extracted)
# On any non-zero status nothing is left in the work directory by the adapter.

set -u

VX_ADAPTER="${0##*/}"
VX_STAGE=""

# Runs a Debian tool without a controlling terminal (setsid: it can never stop to ask for a
# password) and under the same time limit as the checker's own (VEXTREL_CHILD_TIMEOUT seconds,
# default 300). setsid puts the tool in a process group of its own, which the checker's kill of
# the adapter's group does not reach, so the tool carries its own limit: a tool that never ends
# is killed and the adapter fails.
vx_run() {
  local limit="${VEXTREL_CHILD_TIMEOUT:-300}"
  case "$limit" in ''|*[!0-9]*|0) limit=300 ;; esac
  setsid -w timeout -s KILL "$limit" "$@"
}

vx_say() { printf '%s: %s\n' "$VX_ADAPTER" "$*" >&2; }

# Removes the staging directory (if any) and ends with the given status.
vx_fail() {
  local status="$1"; shift
  vx_say "$*"
  if [ -n "$VX_STAGE" ] && [ -d "$VX_STAGE" ]; then
    cd / || true
    # Directories only: a file here may be a second name of a file outside, whose mode must
    # not change. Each directory is opened up before find reads it.
    find "$VX_STAGE" -type d ! -perm -u+rwx -exec chmod u+rwx {} \; 2>/dev/null
    rm -rf -- "$VX_STAGE"
  fi
  exit "$status"
}

# A DOS path "X:\DIR\NAME" that the runner left as it was becomes its host path through the
# drive map of VEXTREL_DRIVES (default C: = "/"); any other text is printed unchanged.
vx_host_path() {
  local arg="$1"
  case "$arg" in
    [A-Za-z]:[\\/]*) ;;
    *) printf '%s' "$arg"; return ;;
  esac
  local drive rest map entry root=""
  drive="$(printf '%s' "${arg:0:1}" | tr '[:lower:]' '[:upper:]')"
  rest="${arg:2}"
  map="${VEXTREL_DRIVES:-C=/}"
  local IFS=';'
  for entry in $map; do
    case "$entry" in
      [A-Za-z]=/*)
        if [ "$(printf '%s' "${entry:0:1}" | tr '[:lower:]' '[:upper:]')" = "$drive" ]; then
          root="${entry:2}"
        fi ;;
    esac
  done
  if [ -z "$root" ]; then printf '%s' "$arg"; return; fi
  rest="${rest//\\//}"
  printf '%s/%s' "${root%/}" "${rest#/}"
}

# Sets VX_ARCHIVE (absolute host path of the archive) and VX_WORK (the work directory,
# without trailing separators) from the adapter's arguments. The work directory is the last
# argument; the archive is the first earlier argument that names an existing regular file,
# an absolute path taking precedence over a relative one (so that a command word like "x"
# never wins over the archive's full path).
vx_parse_arguments() {
  [ "$#" -ge 2 ] || vx_fail 1 "usage: $VX_ADAPTER [command] archive [switches] workdir\\"
  local args=("$@") last i candidate relative=""
  last="$(vx_host_path "${args[$#-1]}")"
  while [ "${#last}" -gt 1 ] && { [ "${last%/}" != "$last" ] || [ "${last%\\}" != "$last" ]; }; do
    last="${last%?}"
  done
  [ -n "$last" ] || vx_fail 1 "no work directory given"
  VX_ARCHIVE=""
  for ((i = 0; i < $# - 1; i++)); do
    candidate="$(vx_host_path "${args[$i]}")"
    [ -n "$candidate" ] && [ -f "$candidate" ] || continue
    case "$candidate" in
      /*) VX_ARCHIVE="$candidate"; break ;;
      *) [ -n "$relative" ] || relative="$candidate" ;;
    esac
  done
  [ -n "$VX_ARCHIVE" ] || VX_ARCHIVE="$relative"
  [ -n "$VX_ARCHIVE" ] || vx_fail 1 "no archive found among the arguments"
  case "$VX_ARCHIVE" in /*) ;; *) VX_ARCHIVE="$PWD/$VX_ARCHIVE" ;; esac
  case "$last" in /*) ;; *) last="$PWD/$last" ;; esac
  if [ -L "$last" ]; then vx_fail 1 "work directory $last is a symbolic link"; fi
  if [ ! -d "$last" ]; then
    mkdir -p -- "$last" 2>/dev/null || vx_fail 1 "work directory $last cannot be made"
  fi
  VX_WORK="$last"
}

# Fails with status 2 on the first of the member names (the first argument, one a line)
# that is empty, absolute ("/x", "\x", "C:x"), has a ".." component, or (when the second
# argument is "nodot") has a component that begins with ".". "/" and "\" both separate.
vx_check_names() {
  local names="$1" mode="${2:-}" bad
  bad="$(printf '%s\n' "$names" | awk -v nodot="$mode" '
    {
      name = $0
      if (name == "") { print "an empty member name"; exit }
      if (name ~ /^[\/\\]/ || name ~ /^[A-Za-z]:/) { print "absolute member name " name; exit }
      n = split(name, part, /[\/\\]/)
      for (i = 1; i <= n; i++) {
        if (part[i] == "..") { print "member name with \"..\": " name; exit }
        if (nodot == "nodot" && part[i] ~ /^\./) { print "member name beginning with \".\": " name; exit }
      }
    }')"
  [ -z "$bad" ] || vx_fail 2 "refused: $bad"
}

# Makes the private staging directory inside the work directory and enters it.
vx_enter_stage() {
  VX_STAGE="$(mktemp -d "$VX_WORK/.vx-stage.XXXXXX")" || vx_fail 1 "cannot write in $VX_WORK"
  cd -- "$VX_STAGE" || vx_fail 1 "cannot enter $VX_STAGE"
}

# After a clean extraction: removes every entry that is neither a regular file nor a
# directory, fails (status 2) when a file has another name outside (a hard link), makes the
# directories walkable and removable, drops set-id bits, then moves the top-level entries
# into the work directory, failing (status 3, nothing moved) when one of them exists there.
vx_finish_stage() {
  cd -- "$VX_WORK" || vx_fail 1 "cannot enter $VX_WORK"
  find "$VX_STAGE" -mindepth 1 ! -type f ! -type d -delete
  if [ -n "$(find "$VX_STAGE" -type f -links +1 -print -quit)" ]; then
    vx_fail 2 "refused: an extracted file is a hard link"
  fi
  find "$VX_STAGE" -type d ! -perm -u+rwx -exec chmod u+rwx {} \;
  find "$VX_STAGE" -type f -perm /6000 -exec chmod ug-s {} +
  local entry name
  while IFS= read -r -d '' entry; do
    name="${entry##*/}"
    if [ -e "$VX_WORK/$name" ] || [ -L "$VX_WORK/$name" ]; then
      vx_fail 3 "$name exists already in $VX_WORK"
    fi
  done < <(find "$VX_STAGE" -mindepth 1 -maxdepth 1 -print0)
  find "$VX_STAGE" -mindepth 1 -maxdepth 1 -exec mv -n -t "$VX_WORK" -- {} +
  rmdir -- "$VX_STAGE" || vx_fail 3 "cannot move the extracted files into $VX_WORK"
  VX_STAGE=""
  exit 0
}
