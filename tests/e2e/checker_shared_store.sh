#!/usr/bin/env bash
# Two checkers started together on one store: the second waits its retries, then reports
# "Cannot access database files" (the status of an error report, no VEXTREL.RES, no log of its own since the first
# holds the log); the first, held in the middle of its run meanwhile, finishes and loses
# nothing.
set -euo pipefail
source "$(dirname "$0")/lib/checker_env.bash"

files=3000

# True while some process holds a lock on the host file $1 (by its inode in /proc/locks).
locked() {
  local inode
  inode=$(stat -c %i "$1" 2>/dev/null) || return 1
  grep -qE ":$inode " /proc/locks
}

for program in $(checker_programs); do
  checker_install "$program"
  first=
  # Never leave a held checker behind, whatever fails.
  trap '[ -n "$first" ] && { kill -CONT "$first"; kill "$first"; } 2>/dev/null; rm -rf "$T"' EXIT
  mkdir -p "$T/BIG"
  for ((i = 1; i <= files; i++)); do printf 'file %d of the big area\n' "$i" > "$T/BIG/F$i.TXT"; done
  make_text "$T/PCB/UPLOAD/UP.TXT" upload

  caught=no
  for attempt in 1 2 3 4 5; do
    rm -f "$T/VEXTREL/DUPE."* "$T/VEXTREL/VEXTREL.LOG"
    (cd "$T/NODE1" && exec "$T/VEXTREL/VEXTREL" 'C:\BIG' </dev/null >"$T/first.txt" 2>&1) &
    first=$!
    # Hold the first checker while it has the store open.
    while kill -0 "$first" 2>/dev/null; do
      if locked "$T/VEXTREL/DUPE.IDX"; then
        kill -STOP "$first"
        if locked "$T/VEXTREL/DUPE.IDX"; then caught=yes; fi
        break
      fi
      sleep 0.005
    done
    [ $caught = yes ] && break
    kill -CONT "$first" 2>/dev/null || true
    wait "$first" || true
  done
  [ $caught = yes ] || fail "$program: never caught the first checker holding the store"

  run_checker '-aC:\PCB\UPLOAD\UP.TXT' 'C:\~DUP2'
  expect_status "$not_checked"
  expect_output "Error - Cannot access database files"
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: the second checker wrote VEXTREL.RES"

  kill -CONT "$first"
  set +e; wait "$first"; first_status=$?; set -e
  [ $first_status = 0 ] || fail "$program: the first checker ended with $first_status"
  grep -q "Cannot access" "$T/VEXTREL/VEXTREL.LOG" && fail "$program: the second checker wrote the held log"
  log_without_times | tr -d '\r' | grep -qF "Processed: $files  Dupes: 0 Exes: 0 Dupes: 0" ||
    fail "$program: first run's totals: $(log_without_times)"

  # Nothing lost: every file of the first run is in the store.
  run_checker 'C:\BIG'
  expect_status 0
  log_without_times | tr -d '\r' | grep -qF "Processed: $files  Dupes: $files Exes: 0 Dupes: 0" ||
    fail "$program: store lost files: $(log_without_times | tail -c 300)"

  rm -rf "$T"; trap - EXIT
done
echo "checker_shared_store: ok"
