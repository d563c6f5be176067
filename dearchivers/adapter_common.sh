# Shared part of the dearchiver adapters (PKUNZIP.EXE, ARJ.EXE, LHA.EXE, RAR.EXE), sourced by
# each of them. The checker starts an adapter with the DOS dearchiver's argument shape:
#   COMMAND ARCHIVE SWITCHES... WORKDIR\
# where COMMAND may be missing (PKUNZIP has none) and the runner may already have turned the
# DOS paths into host paths. The adapter lists the archive, refuses it when a member could
# land outside the work directory or is a link or device file, extracts it with a Debian
# tool into a private staging directory inside the work directory, clears what must not stay
# (links, devices, FIFOs, sockets, set-id bits), puts members stored with DOS separators into
# their directories, and only then moves the files into place.
#
# Exit status of every adapter:
#   0  extracted cleanly
#   1  usage: no archive among the arguments; the last argument names no existing directory
#      (the checker makes the work directory; an adapter never does); VEXTREL_DRIVES holds an
#      entry that is not understood
#   2  refused: the archive holds an unsafe member (nothing extracted)
#   3  not an archive of this type (nothing extracted)
#   4  the tool failed: it reported an error or is missing, or what it extracted could not be
#      put in place (nothing extracted)
#   5  the time limit ended it (nothing extracted)
# On any non-zero status nothing is left in the work directory by the adapter, unless the
# checker killed it at the time limit; the checker then clears the directory itself.
#
# Processes: the checker starts the adapter in a session of its own without a controlling
# terminal and kills everything it started when it ends or at the time limit, so the tools
# never need a session of their own and can never outlive the adapter's run.

set -u

VX_ADAPTER="${0##*/}"
VX_STAGE=""
VX_INBOX=""

vx_say() { printf '%s: %s\n' "$VX_ADAPTER" "$*" >&2; }

# Removes the staging directory and the archive's link (if any) and ends with the status.
vx_fail() {
  local status="$1"; shift
  vx_say "$*"
  cd / || true
  if [ -n "$VX_STAGE" ] && [ -d "$VX_STAGE" ]; then
    # Directories only: a file here may be a second name of a file outside, whose mode must
    # not change. Each directory is opened up before find reads it.
    find "$VX_STAGE" -type d ! -perm -u+rwx -exec chmod u+rwx {} \; 2>/dev/null
    rm -rf -- "$VX_STAGE"
  fi
  if [ -n "$VX_INBOX" ]; then rm -rf -- "$VX_INBOX"; fi
  exit "$status"
}

# VEXTREL_CHILD_TIMEOUT as the checker reads it (platform/child_timeout.h): a positive whole
# number of seconds, at most 86400; anything else (empty, 0, 00, a sign, letters) is 300.
vx_child_timeout() {
  local text="${1-}"
  case "$text" in ''|*[!0123456789]*) echo 300; return ;; esac
  text="${text#"${text%%[!0]*}"}"
  if [ -z "$text" ]; then echo 300
  elif [ "${#text}" -gt 5 ] || [ "$text" -gt 86400 ]; then echo 86400
  else echo "$text"
  fi
}

# The wall clock in milliseconds. (bash's SECONDS counts whole seconds of the clock, not of
# the run, so a limit measured with it could be up to a second short.)
vx_now_ms() {
  local now="${EPOCHREALTIME-}"
  if [ -z "$now" ]; then now="$(date +%s.%6N)"; fi
  now="${now/[.,]/}"
  echo $((10#$now / 1000))
}

# One limit for the whole run, listings and extraction together. The checker kills
# everything at the same limit (counted from a moment earlier); this one holds when an
# adapter runs on its own.
VX_LIMIT="$(vx_child_timeout "${VEXTREL_CHILD_TIMEOUT-}")"
VX_DEADLINE_MS=$(($(vx_now_ms) + VX_LIMIT * 1000))

# Runs a tool under what is left of the limit (timeout kills the tool and its children);
# out of time, nothing runs and the status is 124.
vx_run() {
  local left=$((VX_DEADLINE_MS - $(vx_now_ms)))
  [ "$left" -gt 0 ] || return 124
  timeout -s KILL "$((left / 1000)).$(printf '%03d' $((left % 1000)))" "$@"
}

# A tool or a listing failed: the time limit, if it has passed, is the reason (status 5);
# otherwise the given status and message.
vx_tool_failed() {
  if [ "$(vx_now_ms)" -ge "$VX_DEADLINE_MS" ]; then
    vx_fail 5 "the time limit of $VX_LIMIT seconds ended the dearchiving"
  fi
  vx_fail "$@"
}

# VEXTREL_DRIVES as the programs read it (docs/drives.md): entries separated by ";", each
# "L=DIR" or "L:=DIR" with L a drive letter A-Z in either case and DIR an absolute host
# directory (beginning with "/"); empty entries are ignored; blanks or tabs around an entry,
# a letter mapped twice, and anything else end the adapter with status 1 and the programs'
# message naming the entry. Unset or empty: C: is "/".
declare -A VX_ROOTS=() VX_ENTRY_OF=()
vx_read_drives() {
  local rest="${VEXTREL_DRIVES-}" entry letter
  if [ -z "$rest" ]; then VX_ROOTS[C]=/; return; fi
  while :; do
    entry="${rest%%;*}"
    case "$entry" in
      '') ;;
      *[[:blank:]]) vx_drive_entry_refused "$entry" ;;
      [ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz]=/*|[ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz]:=/*)
        letter="$(printf '%s' "${entry:0:1}" | tr 'a-z' 'A-Z')"
        if [ -n "${VX_ENTRY_OF[$letter]-}" ]; then
          vx_fail 1 "VEXTREL_DRIVES: drive $letter: is mapped twice, by \"${VX_ENTRY_OF[$letter]}\" and \"$entry\"; each drive letter may be mapped once"
        fi
        VX_ENTRY_OF[$letter]="$entry"
        VX_ROOTS[$letter]="${entry#*=}" ;;
      *) vx_drive_entry_refused "$entry" ;;
    esac
    [ "$rest" != "${rest#*;}" ] || break
    rest="${rest#*;}"
  done
}

vx_drive_entry_refused() {
  vx_fail 1 "VEXTREL_DRIVES: the entry \"$1\" is not understood; each entry is L=DIR or L:=DIR, with L a drive letter and DIR an absolute host directory, entries separated by \";\""
}

# A DOS path "X:\DIR\NAME" that the runner left as it was becomes its host path through the
# drive map; any other text, and a path on a drive that is not mapped, is printed unchanged.
vx_host_path() {
  local arg="$1"
  case "$arg" in
    [ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz]:[\\/]*) ;;
    *) printf '%s' "$arg"; return ;;
  esac
  local drive root rest="${arg:2}"
  drive="$(printf '%s' "${arg:0:1}" | tr 'a-z' 'A-Z')"
  root="${VX_ROOTS[$drive]-}"
  if [ -z "$root" ]; then printf '%s' "$arg"; return; fi
  rest="${rest//\\//}"
  printf '%s/%s' "${root%/}" "${rest#/}"
}

# Sets VX_ARCHIVE (absolute host path of the archive) and VX_WORK (the work directory,
# without trailing separators) from the adapter's arguments, and enters the work directory.
# The work directory is the last argument and must exist already; the archive is the first
# earlier argument that names an existing regular file, an absolute path taking precedence
# over a relative one (so that a command word like "x" never wins over the archive's full
# path).
vx_parse_arguments() {
  vx_read_drives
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
  # A last argument that is no directory is a command line that lost its work directory
  # (a redirection in the switches cuts it off): nothing is made there.
  [ -d "$last" ] || vx_fail 1 "work directory $last does not exist"
  VX_WORK="$last"
  cd -- "$VX_WORK" || vx_fail 1 "cannot enter $VX_WORK"
}

# Gives the archive a plain name that no tool can read as a pattern ("[X].ARJ" is a wildcard
# to arj and unzip): a symbolic link NAME in a private directory of the work directory.
# Sets VX_INPUT, the link's path relative to the work directory; a tool started from the
# staging directory takes "../$VX_INPUT".
vx_plain_archive() {
  local name="$1" inbox
  inbox="$(mktemp -d .vx-in.XXXXXX)" || vx_fail 4 "cannot write in $VX_WORK"
  VX_INBOX="$VX_WORK/$inbox"
  ln -s -- "$VX_ARCHIVE" "$inbox/$name" || vx_fail 4 "cannot link the archive in $VX_WORK"
  VX_INPUT="$inbox/$name"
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
  VX_STAGE="$(mktemp -d "$VX_WORK/.vx-stage.XXXXXX")" || vx_fail 4 "cannot write in $VX_WORK"
  cd -- "$VX_STAGE" || vx_fail 4 "cannot enter $VX_STAGE"
}

# The name that DOS would have made of an extracted path holding "\": every "\" a
# separator, empty components dropped. Fails on a "." or ".." component or on nothing left.
vx_dos_name() {
  local rest="${1//\\//}" part name=""
  while [ -n "$rest" ]; do
    part="${rest%%/*}"
    if [ "$part" = "$rest" ]; then rest=""; else rest="${rest#*/}"; fi
    case "$part" in
      '') continue ;;
      .|..) return 1 ;;
    esac
    name="${name:+$name/}$part"
  done
  [ -n "$name" ] || return 1
  printf '%s' "$name"
}

# Members stored with DOS separators that the tool wrote as one host name holding "\"
# ("A\B.ZIP", as arj does) move into the directories that the name means, as on DOS. Run in
# the staging directory once links and special files are gone, so that no directory made
# here is reached through a link. A translated name that exists already, or that would need a
# file as a directory, refuses the archive: two members would be one file on DOS.
vx_translate_dos_names() {
  local entries entry rel target
  mapfile -d '' -t entries < <(find . -mindepth 1 -depth -path '*\\*' -print0)
  for entry in ${entries[@]+"${entries[@]}"}; do
    rel="${entry#./}"
    target="$(vx_dos_name "$rel")" || vx_fail 2 "refused: member name $rel"
    if [ -d "$rel" ] && [ ! -L "$rel" ]; then
      # Depth first: its entries have all moved already.
      if [ -e "$target" ] || [ -L "$target" ]; then
        [ -d "$target" ] && [ ! -L "$target" ] || vx_fail 2 "refused: two members named $target"
      else
        mkdir -p -- "$target" 2>/dev/null || vx_fail 2 "refused: member name $rel"
      fi
      rmdir -- "$rel" || vx_fail 4 "cannot put $rel in place"
    else
      if [ -e "$target" ] || [ -L "$target" ]; then vx_fail 2 "refused: two members named $target"; fi
      case "$target" in
        */*) mkdir -p -- "${target%/*}" 2>/dev/null || vx_fail 2 "refused: member name $rel" ;;
      esac
      mv -n -T -- "$rel" "$target" || vx_fail 4 "cannot put $rel in place"
    fi
  done
}

# After a clean extraction: removes every entry that is neither a regular file nor a
# directory, moves names with DOS separators into their directories, fails (status 2) when a
# file has another name outside (a hard link), makes the directories walkable and removable,
# drops set-id bits, then moves the top-level entries into the work directory, failing
# (status 4, nothing moved) when one of them exists there.
vx_finish_stage() {
  cd -- "$VX_STAGE" || vx_fail 4 "cannot enter $VX_STAGE"
  find . -mindepth 1 ! -type f ! -type d -delete
  find . -mindepth 1 -type d ! -perm -u+rwx -exec chmod u+rwx {} \;
  vx_translate_dos_names
  cd -- "$VX_WORK" || vx_fail 4 "cannot enter $VX_WORK"
  if [ -n "$(find "$VX_STAGE" -type f -links +1 -print -quit)" ]; then
    vx_fail 2 "refused: an extracted file is a hard link"
  fi
  find "$VX_STAGE" -type f -perm /6000 -exec chmod ug-s {} +
  local entry name
  while IFS= read -r -d '' entry; do
    name="${entry##*/}"
    if [ -e "$VX_WORK/$name" ] || [ -L "$VX_WORK/$name" ]; then
      vx_fail 4 "$name exists already in $VX_WORK"
    fi
  done < <(find "$VX_STAGE" -mindepth 1 -maxdepth 1 -print0)
  find "$VX_STAGE" -mindepth 1 -maxdepth 1 -exec mv -n -t "$VX_WORK" -- {} +
  rmdir -- "$VX_STAGE" || vx_fail 4 "cannot move the extracted files into $VX_WORK"
  VX_STAGE=""
  rm -rf -- "$VX_INBOX"
  VX_INBOX=""
  exit 0
}
