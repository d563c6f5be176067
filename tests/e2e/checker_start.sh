#!/usr/bin/env bash
# The checker's start as a sysop sees it: usage text, configuration check, arguments.
set -euo pipefail
source "$(dirname "$0")/lib/checker_env.bash"

# The usage screen as the headless console prints it, one golden file per profile (only the
# banner row differs): the system's own words, row by row.
GOLDEN="${VX_SOURCE_DIR:?VX_SOURCE_DIR is not set}/tests/e2e/golden"

for program in $(checker_programs); do
  checker_install "$program"
  limit=255
  [ "$program" = vextrel ] && limit=59

  # Without arguments: the usage text, an old VEXTREL.RES removed all the same, status 0.
  printf 'Passed\r\n' > "$T/NODE1/VEXTREL.RES"
  run_checker
  expect_status 0
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: VEXTREL.RES not removed"
  diff "$GOLDEN/usage-$program.txt" "$T/out.txt" || fail "$program: usage screen differs"

  # Missing, old or too short a version: the configuration error, no log, the status of an
  # error report.
  for ini in missing "Version=Vextrel 0.9" "Version=Vextrel 1." "Version=-"; do
    rm -f "$T/VEXTREL/MORVAINE.INI" "$T/VEXTREL/VEXTREL.LOG"
    [ "$ini" = missing ] || write_ini "$ini"
    run_checker 'C:\PCB'
    expect_status "$not_checked"
    expect_output "Error - MORVAINE.INI is old or missing, please run KELVANTO"
    [ ! -e "$T/VEXTREL/VEXTREL.LOG" ] || fail "$program: log written for $ini"
    [ ! -e "$T/VEXTREL/DUPE.IDX" ] || fail "$program: database opened for $ini"
  done

  # Versions that pass over 11 characters without regard to case.
  for version in "VEXTREL 1.0" "Vextrel 1.07"; do
    write_ini "Version=$version"
    run_checker 'C:\PCB'
    expect_status 0
    grep -q "Error" "$T/out.txt" && fail "$program: $version refused: $(cat "$T/out.txt")"
    [ -e "$T/VEXTREL/DUPE.IDX" ] || fail "$program: no database after $version"
  done

  # A job path over the profile's limit is refused with its own message, never cut.
  write_ini
  long='C:\'$(printf 'A%.0s' $(seq 1 $((limit - 2))))
  run_checker "-a$long"
  expect_status "$not_checked"
  expect_output_joined "Error - Path longer than $limit characters: $long"
  fits='C:\'$(printf 'A%.0s' $(seq 1 $((limit - 3))))
  run_checker "-a$fits"
  expect_status 1   # fits, but there is no such file
  grep -q "Path longer" "$T/out.txt" && fail "$program: a path of $limit characters refused"

  # A work directory named "." cannot be cleared at start-up.
  run_checker 'C:\PCB' '.'
  expect_status "$not_checked"
  expect_output "Error - Work directory . cannot be cleared"

  rm -rf "$T"; trap - EXIT
done
echo "checker_start: ok"
