/*
 * Builds each log entry as a plain string; writing it is left to the caller. Paths and names pass
 * through the control-byte filter on the way in, while the line breaks belong to the entry and are
 * added outside the filter. Entries with a time share stamped, and the two counter lines share
 * counters_line.
 */
#include "checker/driver/log_entries.h"

#include <cinttypes>
#include <cstdio>

#include "checker/driver/printable_name.h"

namespace vx {
namespace {

// Only the argument is filtered; what is the program's own text and brings its own trailing blank,
// as in "Scanned ".
std::string stamped(const DosDateTime& t, std::string_view what, std::string_view argument) {
  std::string entry = "\r\n" + log_timestamp(t) + " ";
  entry.append(what);
  entry.append(printable_name(argument));
  return entry;
}

// The format arrives as a variable, so its four PRId32 fields must match the arguments in number
// and order. The longer of the two formats has 41 fixed characters; with four numbers of up to 11
// characters that makes 85, which fits the 128 bytes with the terminator.
std::string counters_line(const char* format, std::int32_t a, std::int32_t b, std::int32_t c,
                          std::int32_t d) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

}  // namespace

std::string log_timestamp(const DosDateTime& t) {
  char text[64];
  // Only minutes and seconds are padded to two digits; month, day and hour are written without a
  // leading zero.
  std::snprintf(text, sizeof text, "(%d-%d-%d %d:%02d:%02d)", t.month, t.day, t.year, t.hour,
                t.minute, t.second);
  return text;
}

std::string log_list_start(const DosDateTime& t, std::string_view list_path) {
  return stamped(t, "Scanning list ", list_path);
}

std::string log_list_entry_done(const DosDateTime& t, std::string_view line) {
  return stamped(t, "Scanned ", line);
}

// Has no line break in front, unlike the other entries: the leading blank lets it continue the
// line of the entry written before it.
std::string log_running_totals(const ScanCounters& c) {
  return counters_line(" Processed: %" PRId32 "  Dupes: %" PRId32 "  Exes: %" PRId32
                       "  ExeDupes: %" PRId32,
                       c.processed, c.dupes, c.exes, c.exe_dupes);
}

std::string log_job_start(const DosDateTime& t, std::string_view job_path) {
  return stamped(t, "Scanning ", job_path);
}

std::string log_cannot_open(std::string_view path) {
  return "\r\nCannot open: " + printable_name(path);
}

// Differs from log_cannot_open only in its line break, "\n\r" in place of "\r\n".
std::string log_cannot_open_archive(std::string_view path) {
  return "\n\rCannot open: " + printable_name(path);
}

std::string log_no_central_dir(std::string_view path) {
  return "\n" + printable_name(path) + ": couldn't find central dir";
}

std::string log_dupe(std::string_view path) { return "\r\nDupe: " + printable_name(path); }

// Joins the raw names first and filters them in place afterwards. kHead is 8 bytes long, so
// filtering starts at index 8 and the leading "\r\n" survives: archive "A.ZIP" with a member "B",
// carriage return, ".TXT" ends as "Dupe: A.ZIP -> B?.TXT".
std::string log_dupe_in_zip(std::string_view archive, std::string_view member) {
  // One entry per known member of an upload: built in one allocation, not one per piece.
  constexpr std::string_view kHead = "\r\nDupe: ";
  constexpr std::string_view kArrow = " -> ";
  std::string entry;
  entry.reserve(kHead.size() + archive.size() + kArrow.size() + member.size());
  entry.append(kHead).append(archive).append(kArrow).append(member);
  // Only the names' bytes can be control bytes; the entry's own line break stays.
  make_printable(entry, kHead.size());
  return entry;
}

std::string log_lookup_failure() { return "\r\nDatabase read access timeout"; }

std::string log_directory_bound() {
  return "\r\nDatabase directory limit reached, signatures not stored";
}

std::string log_not_dearchived(std::string_view path) {
  return "\r\nNot dearchived, the name cannot go on a command line: " + printable_name(path);
}

// The reason goes in as given; only the path is filtered.
std::string log_dearchive_failed(std::string_view reason, std::string_view path) {
  return "\r\nNot dearchived, " + std::string(reason) + ": " + printable_name(path);
}

std::string log_journal_set_aside(std::string_view name) {
  return "\r\nJournal set aside, it does not belong to the store: " + printable_name(name);
}

std::string log_path_too_long(std::string_view path) {
  return "\r\nPath too long: " + printable_name(path);
}

std::string log_path_off_drives(std::string_view path) {
  return "\r\nPath outside every drive: " + printable_name(path);
}

// The second "Dupes:" is the count of exe_dupes, which log_running_totals labels "ExeDupes:". The
// spacing differs between the two as well, so they cannot share one format.
std::string log_totals(const ScanCounters& c) {
  return counters_line("\r\nProcessed: %" PRId32 "  Dupes: %" PRId32 " Exes: %" PRId32
                       " Dupes: %" PRId32,
                       c.processed, c.dupes, c.exes, c.exe_dupes);
}

std::string log_exiting(const DosDateTime& t) {
  return "\r\n" + log_timestamp(t) + " Exiting";
}

}  // namespace vx
