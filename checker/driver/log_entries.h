#pragma once
// The entries of the run log VEXTREL.LOG, as text before the log's DOS text translation.
// Most entries begin with "\r\n" and none ends with a line break, so each run's entries
// start on a new line after the previous run's last one.

#include <string>
#include <string_view>

#include "checker/driver/scan_counters.h"
#include "platform/dos_clock.h"

namespace vx {

// "(month-day-year hour:mm:ss)", e.g. "(3-7-1996 9:05:02)".
std::string log_timestamp(const DosDateTime& t);

std::string log_list_start(const DosDateTime& t, std::string_view list_path);
std::string log_list_entry_done(const DosDateTime& t, std::string_view line);
std::string log_running_totals(const ScanCounters& c);
std::string log_job_start(const DosDateTime& t, std::string_view job_path);
std::string log_cannot_open(std::string_view path);            // unreadable file
std::string log_cannot_open_archive(std::string_view path);    // "\n\r..." as written by the
                                                               // ZIP reader
std::string log_no_central_dir(std::string_view path);
std::string log_dupe(std::string_view path);
std::string log_dupe_in_zip(std::string_view archive, std::string_view member);
std::string log_lookup_failure();
// Signatures that the store refused, once per run: storing them would have doubled a
// directory that already holds more than 8 entries per stored key.
std::string log_directory_bound();
// An archive whose name cannot go on a dearchiver's command line; checked as a plain file.
std::string log_not_dearchived(std::string_view path);
// An archive whose dearchiving gave nothing to count, and why (checker/scan/dearchive_reason.h).
std::string log_dearchive_failed(std::string_view reason, std::string_view path);
std::string log_path_too_long(std::string_view path);
// The store's open set its journal aside under `name`: the journal was not of the store's
// files as they are (checker/database/dupe_db.h, StoreNotices).
std::string log_journal_set_aside(std::string_view name);
// A host path of a list file (host profile) that no mapped drive holds; passed over.
std::string log_path_off_drives(std::string_view path);
std::string log_totals(const ScanCounters& c);
std::string log_exiting(const DosDateTime& t);

}  // namespace vx
