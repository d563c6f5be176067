#!/usr/bin/env bash
# The checker's main jobs as PCBoard's upload test and a sysop run them: a database built
# from a path, from a list file and with -d; uploads checked with -a and -f; the verdict,
# VEXTREL.RES and the log.
set -euo pipefail
source "$(dirname "$0")/lib/checker_env.bash"

# A small file area: three texts and a program at the top, a ZIP archive of three members,
# a subdirectory with one file, and a directory whose name begins with "." (never entered).
make_area() {
  local f=$T/FILES
  mkdir -p "$f/SUB" "$f/.CACHE"
  make_text "$f/A.TXT" alpha; make_text "$f/B.TXT" bravo; make_text "$f/C.TXT" charlie
  make_text "$f/GAME.EXE" game 50
  make_text "$T/M1.TXT" member1; make_text "$T/M2.TXT" member2; make_text "$T/M3.EXE" member3
  (cd "$T" && zip -q -X -j "$f/PACK.ZIP" M1.TXT M2.TXT M3.EXE)
  make_text "$f/SUB/D.TXT" delta
  make_text "$f/.CACHE/E.TXT" echo
}

zip_upload() {   # zip_upload NAME FILE... : an upload archive of the given host files
  local name=$1; shift
  rm -f "$T/PCB/UPLOAD/$name"
  zip -q -X -j "$T/PCB/UPLOAD/$name" "$@"
}

for program in $(checker_programs); do
  checker_install "$program"
  make_area

  # Database build from a path: 4 plain files + 3 members + 1 in SUB; no exes counted.
  run_checker 'C:\FILES'
  expect_status 0
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: a path run wrote VEXTREL.RES"
  expect_file_bytes <(log_without_times) \
    '\r\r\n(T) Scanning C:\\FILES\r\r\nProcessed: 8  Dupes: 0 Exes: 0 Dupes: 0\r\r\n(T) Exiting'
  expect_output "Morvaine Duplicate Monitor 1.05"

  # The same path again: everything known, still no verdict and status 0.
  run_checker 'C:\FILES\'
  expect_status 0
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: a path run wrote VEXTREL.RES"
  log_without_times | tail -c 60 | grep -q "Processed: 8  Dupes: 8 Exes: 0 Dupes: 0" ||
    fail "$program: second build: $(log_without_times)"

  # An upload of mostly new files passes: 5 members, 1 known (20% of all, limit 20%).
  make_text "$T/N1.TXT" new1; make_text "$T/N2.TXT" new2; make_text "$T/N3.TXT" new3
  make_text "$T/N4.TXT" new4; cp "$T/FILES/A.TXT" "$T/A.TXT"
  zip_upload NEWFILE.ZIP "$T/N1.TXT" "$T/N2.TXT" "$T/N3.TXT" "$T/N4.TXT" "$T/A.TXT"
  : > "$T/VEXTREL/VEXTREL.LOG"
  run_checker '-aC:\PCB\UPLOAD\NEWFILE.ZIP' 'C:\~DUP1\'
  expect_status 0
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n5\r\n0\r\n1\r\n0\r\n'
  expect_file_bytes <(log_without_times) \
    '\r\r\n(T) Scanning C:\\PCB\\UPLOAD\\NEWFILE.ZIP\r\r\nDupe: C:\\PCB\\UPLOAD\\NEWFILE.ZIP -> A.TXT\r\r\nProcessed: 5  Dupes: 1 Exes: 0 Dupes: 0\r\r\n(T) Exiting'

  # An upload of mostly known files fails: 4 members, 3 known, its one program known too.
  make_text "$T/N5.TXT" new5; cp "$T/FILES/B.TXT" "$T/FILES/GAME.EXE" "$T/"
  zip_upload OLDFILE.ZIP "$T/A.TXT" "$T/B.TXT" "$T/GAME.EXE" "$T/N5.TXT"
  run_checker '-aC:\PCB\UPLOAD\OLDFILE.ZIP' 'C:\~DUP1'
  expect_status 2
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Failed\r\n4\r\n1\r\n3\r\n1\r\n'

  # The new members of the first upload were recorded: checking it again finds all 5.
  write_ini PercentALL=0 PercentEXE=0
  run_checker '-aC:\PCB\UPLOAD\NEWFILE.ZIP'
  expect_status 0   # 100% known, limit 100%: a share equal to the limit passes
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n5\r\n0\r\n5\r\n0\r\n'

  # The log's own example: an upload of 12 members, 2 of them programs, README.TXT known.
  mkdir -p "$T/EX"
  make_text "$T/EX/README.TXT" "the board's readme"
  run_checker 'C:\EX'
  for i in 1 2 3 4 5 6 7 8 9; do make_text "$T/EX/PART$i.DOC" "part $i"; done
  make_text "$T/EX/SETUP.EXE" setup; make_text "$T/EX/RUN.COM" run
  (cd "$T/EX" && zip -q -X "$T/PCB/UPLOAD/EXAMPLE.ZIP" README.TXT PART?.DOC SETUP.EXE RUN.COM)
  : > "$T/VEXTREL/VEXTREL.LOG"
  run_checker '-aC:\PCB\UPLOAD\EXAMPLE.ZIP' 'C:\~DUP1'
  expect_status 0
  expect_file_bytes <(log_without_times) \
    '\r\r\n(T) Scanning C:\\PCB\\UPLOAD\\EXAMPLE.ZIP\r\r\nDupe: C:\\PCB\\UPLOAD\\EXAMPLE.ZIP -> README.TXT\r\r\nProcessed: 12  Dupes: 1 Exes: 2 Dupes: 0\r\r\n(T) Exiting'
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n12\r\n2\r\n1\r\n0\r\n'

  # 10 files, 3 known, 4 programs of which 1 known, PercentALL 80, PercentEXE 75: the share
  # of all (30%) is over 20%, the programs' share (25%) equals its limit: "Passed".
  mkdir -p "$T/PCB/UP10" "$T/KNOWN10"
  for i in 1 2 3 4 5 6; do make_text "$T/PCB/UP10/T$i.TXT" "ten-set text $i"; done
  for i in 1 2 3 4; do make_text "$T/PCB/UP10/P$i.EXE" "ten-set program $i"; done
  cp "$T/PCB/UP10/T1.TXT" "$T/PCB/UP10/T2.TXT" "$T/PCB/UP10/P1.EXE" "$T/KNOWN10/"
  run_checker 'C:\KNOWN10'
  run_checker '-dC:\PCB\UP10'
  expect_status 0
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n10\r\n4\r\n3\r\n1\r\n'

  # Verdict cases on plain uploads: 3 files, 1 known, no programs, PercentALL 67.
  write_ini PercentALL=67
  mkdir -p "$T/PCB/UP3"
  cp "$T/FILES/C.TXT" "$T/PCB/UP3/"; make_text "$T/PCB/UP3/X1.TXT" x1; make_text "$T/PCB/UP3/X2.TXT" x2
  run_checker '-dC:\PCB\UP3'
  expect_status 2
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Failed\r\n3\r\n0\r\n1\r\n0\r\n'

  # VEXTREL.RES that cannot be opened (a directory of that name): the error, and its
  # log line after the run's closing entries, without an "Exiting" of its own.
  rm -f "$T/NODE1/VEXTREL.RES"; mkdir "$T/NODE1/VEXTREL.RES"
  : > "$T/VEXTREL/VEXTREL.LOG"
  run_checker '-dC:\PCB\UP3'
  expect_status "$not_checked"
  expect_output "Error - Cannot access VEXTREL.RES results file"
  log_without_times | tr -d '\r' | tail -c 80 | grep -qzF $'(T) Exiting\nCannot access VEXTREL.RES results file' ||
    fail "$program: results file error in the log: $(log_without_times)"
  rmdir "$T/NODE1/VEXTREL.RES"

  # -d takes a ZIP archive as a plain file: the archive's own signature, new the first time.
  write_ini
  mkdir -p "$T/PCB/UPD"; cp "$T/FILES/PACK.ZIP" "$T/PCB/UPD/"
  run_checker '-dC:\PCB\UPD'
  expect_status 0
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n1\r\n0\r\n0\r\n0\r\n'

  # -f on a plain file records nothing and fails the upload; -f on a ZIP checks its members.
  run_checker '-fC:\FILES\A.TXT'
  expect_status 1
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: -f on a plain file wrote VEXTREL.RES"
  run_checker '-fC:\FILES\PACK.ZIP'
  expect_status 2   # all three members known, one of them a program
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Failed\r\n3\r\n1\r\n3\r\n1\r\n'

  # -a on a plain program that is known, and on one that is new.
  run_checker '-aC:\FILES\GAME.EXE'
  expect_status 2
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Failed\r\n1\r\n1\r\n1\r\n1\r\n'
  make_text "$T/PCB/UPLOAD/TOOL.COM" tool
  run_checker '-aC:\PCB\UPLOAD\TOOL.COM'
  expect_status 0
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Passed\r\n1\r\n1\r\n0\r\n0\r\n'

  # Unreadable uploads: missing, empty. Nothing processed, no VEXTREL.RES, status 1.
  : > "$T/PCB/UPLOAD/EMPTY.TXT"
  : > "$T/VEXTREL/VEXTREL.LOG"
  for upload in 'C:\PCB\UPLOAD\MISSING.TXT' 'C:\PCB\UPLOAD\EMPTY.TXT' 'C:\PCB\UPLOAD\MISSING.ZIP'; do
    run_checker "-a$upload"
    expect_status 1
    [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: VEXTREL.RES for $upload"
  done
  expect_file_bytes <(log_without_times) \
    '\r\r\n(T) Scanning C:\\PCB\\UPLOAD\\MISSING.TXT\r\r\nCannot open: C:\\PCB\\UPLOAD\\MISSING.TXT\r\r\nProcessed: 0  Dupes: 0 Exes: 0 Dupes: 0\r\r\n(T) Exiting\r\r\n(T) Scanning C:\\PCB\\UPLOAD\\EMPTY.TXT\r\r\nCannot open: C:\\PCB\\UPLOAD\\EMPTY.TXT\r\r\nProcessed: 0  Dupes: 0 Exes: 0 Dupes: 0\r\r\n(T) Exiting\r\r\n(T) Scanning C:\\PCB\\UPLOAD\\MISSING.ZIP\r\n\rCannot open: C:\\PCB\\UPLOAD\\MISSING.ZIP\r\r\nProcessed: 0  Dupes: 0 Exes: 0 Dupes: 0\r\r\n(T) Exiting'

  # Upload checks leave no log without LogUploads, also not for errors.
  write_ini LogUploads=No
  : > "$T/VEXTREL/VEXTREL.LOG"
  run_checker '-aC:\PCB\UPLOAD\MISSING.TXT'
  run_checker '-aC:\PCB\UPLOAD\TOOL.COM'
  [ ! -s "$T/VEXTREL/VEXTREL.LOG" ] || fail "$program: logged without LogUploads: $(log_without_times)"

  # A list run: blank lines skipped, trailing blanks cut; a database build logs always.
  printf 'C:\\FILES\\SUB  \r\n\r\n   \r\nC:\\PCB\\UP3\r\n' > "$T/NODE1/VEXTREL.LST"
  run_checker '-lVEXTREL.LST'
  expect_status 0
  log_without_times | tr -d '\r' | grep -qF '(T) Scanning list VEXTREL.LST' || fail "$program: list start"
  log_without_times | tr -d '\r' | grep -qF '(T) Scanned C:\FILES\SUB Processed: 1  Dupes: 1  Exes: 0  ExeDupes: 0' ||
    fail "$program: first list entry: $(log_without_times)"
  log_without_times | tr -d '\r' | grep -qF '(T) Scanned C:\PCB\UP3 Processed: 4  Dupes: 4  Exes: 0  ExeDupes: 0' ||
    fail "$program: second list entry: $(log_without_times)"
  [ "$(log_without_times | grep -c Scanned)" = 2 ] || fail "$program: blank list lines walked"

  # A missing list file: the error, its log line without "Exiting", store closed.
  : > "$T/VEXTREL/VEXTREL.LOG"
  run_checker '-lNOSUCH.LST'
  expect_status "$not_checked"
  expect_output "Error - Cannot access file containing list of directories to scan"
  expect_file_bytes <(log_without_times) '\r\r\nCannot access file containing list of directories to scan'
  run_checker '-aC:\PCB\UPLOAD\TOOL.COM'   # the store was closed: a later run opens it
  expect_status 2
  expect_file_bytes "$T/NODE1/VEXTREL.RES" 'Failed\r\n1\r\n1\r\n1\r\n1\r\n'

  # An archive of an external type: the OS/2 profile passes it over with status 0; the DOS
  # and host profiles find no ARJ.EXE on this installation's PATH and end with the report for
  # a missing dearchiver. Either way nothing is counted and there is no verdict.
  make_text "$T/PCB/UPLOAD/OTHER.ARJ" notreallyarj
  run_checker '-aC:\PCB\UPLOAD\OTHER.ARJ'
  expect_status "$not_checked"
  [ ! -e "$T/NODE1/VEXTREL.RES" ] || fail "$program: an external archive was counted"
  if [ "$program" != vextrel-os2 ]; then expect_output "Error - Dearchiver program not found"; fi

  rm -rf "$T"; trap - EXIT
done
echo "checker_run: ok"
