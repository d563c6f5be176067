// Fuzz target: the ZIP central directory reader (checker/scan/zip_central.h) and check_zip,
// on an archive whose every byte a stranger chose. The input is the archive itself.
//
// For every input, on the fuzz drive (fuzz/fuzz_drive.h):
//  1. the archive is written to C:\PCB\UPLOAD\NEW.ZIP; its end record is searched for and its
//     central directory walked, member by member;
//  2. check_zip checks it, as an upload (-a), against a new store at C:\VEXTREL\DUPE (the
//     bytes of a new store written straight in, which costs less than its creation), with the
//     log open and LogDupes set; then the store is closed.
//
// Rules checked, besides the sanitizers' and the file size limit (a stranger's upload that
// makes a store file of 64 MiB is the fault, not the input):
//  - an end record lies whole inside the file and not at its start;
//  - the walk moves strictly forward through headers that lie whole inside the file, visits
//    at most (length / 46) members, and stays finished once it has ended;
//  - check_zip answers 0 exactly when the end record is found, and counts one processed
//    signature per member walked; no more duplicates or executables than that;
//  - the store the upload was checked into is a good one (verify_store).

#include <string>

#include "checker/database/dupe_db.h"
#include "checker/database/store_check.h"
#include "checker/driver/progress_screen.h"
#include "checker/driver/run_log.h"
#include "checker/driver/scan_counters.h"
#include "checker/driver/scan_mode.h"
#include "checker/scan/check_zip.h"
#include "checker/scan/scan_context.h"
#include "checker/scan/zip_central.h"
#include "config/dupe_config.h"
#include "fuzz/fuzz_drive.h"
#include "fuzz/fuzz_target.h"
#include "platform/console/console.h"

namespace vx::fuzz {
namespace {

constexpr std::string_view kTarget = "zip";
constexpr const char* kArchive = "C:\\PCB\\UPLOAD\\NEW.ZIP";

// The members a walk of the archive visits; -1 when no end record is found.
std::int64_t walk_archive() {
  FileStream file;
  if (file.open(kArchive, OpenMode::read, Share::deny_write) != DosError::ok)
    fuzz_fail(kTarget, "the archive cannot be opened");
  const std::int64_t length = file.size();
  ZipEnd end;
  if (zip_find_end(file, end) != ZIP_END_FOUND) return -1;
  if (end.record_offset < 1 || end.record_offset + kZipEndRecordBytes > length)
    fuzz_fail(kTarget, "an end record outside the file, or at its start");
  ZipCentralWalker walker(file, end);
  ZipMember member;
  std::int64_t previous = -1;
  std::int64_t members = 0;
  while (walker.next(member)) {
    if (member.header_offset <= previous) fuzz_fail(kTarget, "the walk moved backwards");
    if (member.header_offset + kZipCentralHeaderBytes > length)
      fuzz_fail(kTarget, "a central header that runs past the end of the file");
    previous = member.header_offset;
    if (++members > length / kZipCentralHeaderBytes)
      fuzz_fail(kTarget, "the walk visits more members than the file can hold");
  }
  if (walker.count() != members) fuzz_fail(kTarget, "the walker miscounts its members");
  if (walker.next(member)) fuzz_fail(kTarget, "a finished walk goes on");
  return members;
}

DupeConfig upload_config() {
  DupeConfig config;
  config.Version = std::string(CONFIG_VERSION);
  config.LogDupes = true;
  config.exe_ext_count = 2;
  config.EXEExt[0] = "EXE";
  config.EXEExt[1] = "COM";
  config.archiver_count = 1;
  config.archivers[0].extension = "ARJ";
  return config;
}

}  // namespace

void test_one_input(const FuzzDrive& drive, const std::uint8_t* data, std::size_t size) {
  drive.write("PCB/UPLOAD/NEW.ZIP", Bytes(data, data + size));
  const std::int64_t members = walk_archive();

  drive.write("VEXTREL/VEXTREL.LOG", {});
  drive.write("VEXTREL/DUPE.IDX", {0, 0});
  drive.write("VEXTREL/DUPE.IXX", {0, 0, 0, 0});
  drive.write("VEXTREL/DUPE.IZX", {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const DupeConfig config = upload_config();
  MemoryConsole console;
  DupeDatabase db;
  ScanCounters counters;
  RunLog log;
  if (dupe_db_open("C:\\VEXTREL\\DUPE", db, 'w') != 0) fuzz_fail(kTarget, "a new store cannot be opened");
  if (!log.open("C:\\VEXTREL\\VEXTREL.LOG")) fuzz_fail(kTarget, "the log cannot be opened");
  console.gotoxy(30, kFileRow);
  ScanContext context{console, config, db, counters, log, "C:\\~DUP1", nullptr};
  const std::int16_t result = check_zip(context, kArchive, MODE_ANY);
  log.close();
  dupe_db_close(db);

  if (result != (members < 0 ? 1 : 0)) fuzz_fail(kTarget, "check_zip's answer does not match the walk");
  if (counters.processed != (members < 0 ? 0 : members))
    fuzz_fail(kTarget, "check_zip counted another number of members than the walk visits");
  if (counters.dupes > counters.processed || counters.exes > counters.processed ||
      counters.exe_dupes > counters.dupes || counters.exe_dupes > counters.exes)
    fuzz_fail(kTarget, "check_zip's counters do not add up");
  const StoreBytes store{drive.read("VEXTREL/DUPE.IDX"), drive.read("VEXTREL/DUPE.IXX"),
                         drive.read("VEXTREL/DUPE.IZX")};
  const CheckResult check = verify_store(store);
  if (!check.ok) fuzz_fail(kTarget, "the upload left a broken store: " + check.message + "\n" + dump_store(store));
}

}  // namespace vx::fuzz
