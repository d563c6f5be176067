#!/usr/bin/env bash
# KELVANTO headless with values longer than their fields, as a sysop meets them: a board in a
# deep directory whose default work directory is 59 characters (40 cells on page 3), and the
# longest program names (14 characters in 12 cells) and extension (4 in 3) typed on page 1.
# Each value is edited and saved whole; the last screen of a run whose keys end in the field
# shows the field scrolled, the cursor's cell in view and nothing of the old tail.
# shellcheck source=lib/setup_env.bash
source "$(dirname "$0")/lib/setup_env.bash"
export LC_ALL=C.UTF-8   # ${line:offset:length} counts characters, not bytes
setup_workspace

ESC='\x1b'; TAB='\t'; ENTER='\r'
key() { printf '%s' "\\x00$1"; }
DOWN='\x50'; UP='\x48'; RIGHT='\x4d'; DEL='\x53'
times() { local out=""; for _ in $(seq "$2"); do out+="$1"; done; printf '%s' "$out"; }

# The board directory: C:\ and 47 letters, so that C:\...\DUPEWORK is 59 characters.
DEEP_NAME="BBS$(printf 'D%.0s' $(seq 44))"
DEFAULT_WORK="C:\\$DEEP_NAME\\DUPEWORK"
[ "${#DEFAULT_WORK}" -eq 59 ] || fail "the default work directory is ${#DEFAULT_WORK} characters"

ini_line() { tr -d '\r' <"$DIR/MORVAINE.INI" | grep -Fx -- "$1" >/dev/null; }
row() { sed -n "${1}p" "$SCREEN"; }

# 1. Page 3, the Work field (Up from field 1): to the last character, Del, X typed after it.
#    The value keeps its 58 other characters.
TO_WORK="$(key "$DOWN")$(key "$DOWN")$ENTER$(key "$UP")"
EDIT="$(times "$(key "$RIGHT")" 58)$(key "$DEL")X"
setup_fresh "$DEEP_NAME"
run_setup "$TO_WORK$EDIT"
[ "$status" -eq 1 ] || fail "work, keys ended: status $status"
# The field scrolled to its end: columns 12 to 72 hold its 40 cells, from character 20 of the
# value on, and blanks up to the box's edge (none of the old tail).
want="${DEFAULT_WORK:19:39}X$(printf '%21s' '')"
got="$(row 11)"
[ "${got:11:61}" = "$want" ] || fail "work: row 11 is [$got], want [$want] from column 12"
setup_fresh "$DEEP_NAME"
run_setup "$TO_WORK$EDIT$ESC$ESC"
[ "$status" -eq 0 ] || fail "work: status $status"
ini_line "Work=${DEFAULT_WORK:0:58}X" || { cat -A "$DIR/MORVAINE.INI"; fail "work: not saved whole"; }

# 2. The default, left alone, is saved whole.
setup_fresh "$DEEP_NAME"
run_setup "$TO_WORK$TAB$ESC$ESC"
[ "$status" -eq 0 ] || fail "work untouched: status $status"
ini_line "Work=$DEFAULT_WORK" || fail "work untouched: not saved whole"

# 3. Page 1 of the detected PKZIP definition: a 4-character extension and two 14-character
#    programs typed into their 3- and 12-cell fields.
setup_fresh "$DEEP_NAME"
run_setup "$ENTER$ENTER${TAB}TGZ4${TAB}PKUNZIP386.EXE${TAB}ARJ32BETA1.EXE$ESC$ESC$ESC"
[ "$status" -eq 0 ] || { fail "archiver: status $status"; }
ini_line "Archiver=TGZ4" || fail "archiver: no Archiver=TGZ4"
ini_line "[TGZ4]" || fail "archiver: no [TGZ4] section"
ini_line "extension=TGZ4" || fail "archiver: extension"
ini_line "dearchiver=PKUNZIP386.EXE" || fail "archiver: dearchiver"
ini_line "archiver=ARJ32BETA1.EXE" || fail "archiver: archiver"

echo "setup with long values: ok"
