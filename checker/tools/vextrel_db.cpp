// vextrel-db: looks at a duplicate store without changing it.
//
//   vextrel-db verify BASE        checks every rule of the store; exit 1 at the first broken one
//   vextrel-db stats BASE         depth, buckets, keys, signatures, file sizes, free bytes
//   vextrel-db dump BASE          directory, buckets with their keys and sizes, free list
//   vextrel-db lookup BASE CRC [SIZE]  the sizes stored under a CRC-32 (hexadecimal); exit
//                                 3 when the CRC (with SIZE: that size under it) is not stored
//   vextrel-db check BASE FILE... the signature of each file (each member of a ZIP archive)
//                                 and whether the store knows it; exit 3 when one is new
//                                 (checker/tools/db_check.h)
//
// BASE is the store's base name as the checker uses it, a DOS path such as
// C:\PCB\VEXTREL\DUPE (drives as VEXTREL_DRIVES maps them; by default C: is the host root),
// or a host path such as /srv/bbs/VEXTREL/DUPE, taken in its DOS form.
// The three files are opened exactly as the checker opens them, for exclusive update, so the
// tool waits for a running checker and no checker changes the store while it looks; it
// never writes a byte. Exit status: 0 fine, 1 a broken rule or an unreadable store, 2 usage,
// a VEXTREL_DRIVES that cannot be parsed, or a store that cannot be opened, 3 (lookup, check)
// not known to the store.
//
// A journal DUPE.JNL beside the store: with a good commit record of this boot the last run
// is complete (the next open only makes it durable), and the store is checked as usual. With
// one of an earlier boot, the tool compares the record with the files as the next open will:
// all there, the store is checked as usual; not, verify reports it broken (the next open
// rolls that run back). Without a record the last run never closed: verify reports it. A
// journal that does not belong to the files as they are (restored, deleted, rebuilt since)
// is reported as one the next open sets aside, and the store is checked as usual; so is
// every journal an open set aside before (DUPE.J01 to DUPE.J99).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "checker/database/dupe_db.h"
#include "checker/driver/host_paths.h"
#include "checker/database/dupe_header.h"
#include "checker/database/free_list_io.h"
#include "checker/database/journal_fit.h"
#include "checker/database/run_journal.h"
#include "checker/database/run_snapshot.h"
#include "checker/database/store_check.h"
#include "checker/database/store_file.h"
#include "checker/database/store_io.h"
#include "platform/boot_id.h"
#include "checker/tools/db_check.h"
#include "platform/drive_setup.h"
#include "platform/file_ops.h"
#include "platform/standard_options.h"

namespace {

using namespace vx;

constexpr const char* kUsage =
    "usage: vextrel-db verify BASE\n"
    "       vextrel-db stats BASE\n"
    "       vextrel-db dump BASE\n"
    "       vextrel-db lookup BASE CRC [SIZE]\n"
    "       vextrel-db check BASE FILE...\n"
    "       vextrel-db --help | --version\n"
    "BASE is the store's base name, e.g. C:\\PCB\\VEXTREL\\DUPE; CRC is hexadecimal, SIZE decimal.\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

std::string help_text() {
  return std::string(kUsage) +
         "\n"
         "Looks at the checker's duplicate store (DUPE.IDX, DUPE.IXX, DUPE.IZX) without\n"
         "changing it. FILE is a DOS path or a host path (beginning with /); a ZIP archive\n"
         "is reported member by member. Drives are mapped by VEXTREL_DRIVES (unset: C: is /).\n"
         "\n"
         "Exit status: 0 fine (lookup, check: every signature known); 1 a broken rule or an\n"
         "unreadable store; 2 usage, a store that cannot be opened or a file that cannot be\n"
         "checked; 3 (lookup, check) a signature the store does not know.\n"
         "\n"
         "See vextrel-db(1).\n";
}

// The file's first `most` bytes (all of it when it is shorter).
bool read_all(FileStream& file, std::vector<std::uint8_t>& bytes, std::int64_t most = INT64_MAX) {
  const std::int64_t size = file.size();
  if (size < 0 || !file.seek(0)) return false;
  bytes.resize(static_cast<std::size_t>(std::min(size, most)));
  return file.read(bytes.data(), bytes.size()) == bytes.size();
}

// DUPE.IZX as far as a free list of this DUPE.IDX can reach: its header, one entry more than
// a valid list holds (so that verify finds a longer one broken) and the end marker. The rest
// of a longer file is damage, or lies after the end marker, and is never read.
std::int64_t control_file_reach(std::int64_t idx_length) {
  return HEADER_BYTES + 8 * (free_list_capacity(idx_length) + 2);
}

// Opens the three files as the checker does, without creating any of them. A base that
// begins with "/" is a host path, taken in its DOS form as the host profile takes one.
int open_store(const std::string& given, DupeDatabase& db) {
  const std::optional<std::string> dos = checker_path(given);
  if (!dos) {
    std::fprintf(stderr, "vextrel-db: %s lies outside every drive that VEXTREL_DRIVES maps\n",
                 given.c_str());
    return 2;
  }
  const std::string& base = *dos;
  if (base.size() > BASE_NAME_MAX) {
    std::fprintf(stderr, "vextrel-db: base name longer than %zu characters: %s\n", BASE_NAME_MAX,
                 base.c_str());
    return 2;
  }
  for (const char* extension : {".IDX", ".IXX", ".IZX"}) {
    if (!file_exists(store_file_name(base, extension))) {
      std::fprintf(stderr, "vextrel-db: no store at %s (%s%s is missing)\n", base.c_str(),
                   base.c_str(), extension);
      return 2;
    }
  }
  db.base_name = base;
  if (!open_store_file(store_file_name(base, ".IDX"), 'w', db.idx_file) ||
      !open_store_file(store_file_name(base, ".IXX"), 'w', db.ixx_file) ||
      !open_store_file(store_file_name(base, ".IZX"), 'w', db.izx_file)) {
    std::fprintf(stderr, "vextrel-db: cannot open the store at %s (in use?)\n", base.c_str());
    return 2;
  }
  return 0;
}

void print_stats(const StoreBytes& bytes, std::int64_t izx_length, const StoreFacts& f) {
  std::printf("global depth: %d\n", f.global_depth);
  std::printf("directory slots: %lld\n", static_cast<long long>(f.slots));
  std::printf("buckets: %lld\n", static_cast<long long>(f.buckets));
  std::printf("keys: %lld\n", static_cast<long long>(f.keys));
  std::printf("signatures: %lld\n", static_cast<long long>(f.signatures));
  std::printf("DUPE.IDX: %zu bytes (%lld in records, %lld free in %lld stretches)\n",
              bytes.idx.size(), static_cast<long long>(f.record_bytes),
              static_cast<long long>(f.free_bytes), static_cast<long long>(f.free_stretches));
  std::printf("DUPE.IXX: %zu bytes\n", bytes.ixx.size());
  std::printf("DUPE.IZX: %lld bytes\n", static_cast<long long>(izx_length));
}

// What the journal beside the store says about the last run.
enum class LastRun {
  closed,             // no journal
  committed_here,     // complete, in this boot
  committed_before,   // complete, of an earlier boot, and all of it in the files
  torn,               // complete, of an earlier boot, but not all of it reached the files
  cut_short,          // never closed
  foreign,            // not of the files as they are
};

bool read_journal_bytes(const std::string& name, std::vector<std::uint8_t>& bytes) {
  FileStream in;
  if (in.open(name, OpenMode::read, Share::deny_write) != DosError::ok) return false;
  const bool ok = read_all(in, bytes);
  return in.close() == DosError::ok && ok;
}

// As the checker's next open will judge it (checker/database/journal_fit.h), reading only
// what that open reads of the files.
LastRun last_run(const std::string& base, DupeDatabase& db, JournalContents& journal) {
  const std::string name = journal_name(base);
  if (!file_exists(name)) return LastRun::closed;
  std::vector<std::uint8_t> bytes;
  if (!read_journal_bytes(name, bytes) || parse_journal(bytes, journal) != JournalParse::ok)
    return LastRun::cut_short;
  FileStream* streams[3] = {&db.idx_file, &db.ixx_file, &db.izx_file};
  std::array<std::int64_t, JOURNAL_FILES> lengths{};
  for (int i = 0; i < JOURNAL_FILES; ++i) lengths[i] = streams[i]->size();
  const CommitReader read = [&](int file, std::int64_t offset, std::uint8_t* out, std::size_t n) {
    return read_at(*streams[file], offset, out, n);
  };
  if (journal.committed) {
    bool whole = true;
    for (int i = 0; i < JOURNAL_FILES; ++i) whole = whole && lengths[i] == std::int64_t{journal.commit.lengths[i]};
    const std::string boot = host_boot_id();
    if (!boot.empty() && boot == journal.commit.boot_id) return whole ? LastRun::committed_here : LastRun::foreign;
    if (whole && check_commit(journal.commit, lengths, read) == CommitCheck::intact) return LastRun::committed_before;
  }
  // Rolled back by the next open if the files fit the journal; set aside if not. A file that
  // cannot be read is taken as fitting: the tool then reports the store as not closed.
  if (journal_fits_files(journal, lengths, read) == JournalFit::foreign) return LastRun::foreign;
  return journal.committed ? LastRun::torn : LastRun::cut_short;
}

// The journals that a checker's open set aside beside the store (DUPE.J01 to DUPE.J99).
void report_set_aside_journals(const std::string& base) {
  for (int n = 1; n <= SET_ASIDE_NAMES; ++n) {
    const std::string aside = set_aside_journal_name(base, n);
    if (file_exists(aside))
      std::fprintf(stderr,
                   "vextrel-db: %s is a journal that a checker's open set aside: it did not belong to "
                   "the store, and nothing of it was applied\n",
                   aside.c_str());
  }
}

// What the journal (or a saving of an earlier build) beside the store says of the last run,
// and what the checker's next open does about it. A journal without a commit record, or a
// saving, means the last run never closed: the files may hold a half-done change that only
// the rollback of a checker's next open undoes. The tool reports it and looks at the files as
// they are; it never repairs. True when the store was not closed cleanly.
bool report_last_run(const std::string& base, LastRun last) {
  const bool journal = last == LastRun::cut_short;
  const bool saved = file_exists(saved_store_name(base));
  if (last == LastRun::foreign) {
    std::fprintf(stderr,
                 "vextrel-db: %s.JNL does not belong to the store as it is (restored, deleted or "
                 "rebuilt since its run): the checker's next open sets it aside, untouched, and "
                 "uses the store as it is\n",
                 base.c_str());
  }
  if (last == LastRun::committed_here) {
    std::fprintf(stderr,
                 "vextrel-db: the last run is complete (%s.JNL holds its commit record); the "
                 "checker's next open makes it durable and retires the journal\n",
                 base.c_str());
  }
  if (last == LastRun::committed_before || last == LastRun::torn) {
    std::fprintf(stderr,
                 "vextrel-db: the last run committed before the machine restarted (%s.JNL); the "
                 "checker's next open checks that all of it reached the disk, and rolls it back "
                 "if not\n",
                 base.c_str());
  }
  if (journal) {
    std::fprintf(stderr,
                 "vextrel-db: the last run did not close the store (%s.JNL is present): the "
                 "store needs the rollback that a checker's next open performs, which puts it "
                 "back as it was when that run began\n",
                 base.c_str());
  }
  if (saved) {
    std::fprintf(stderr,
                 "vextrel-db: the last run did not close the store (%s.SAV is present); the "
                 "checker's next open puts the store back as it was when that run began\n",
                 base.c_str());
  }
  return journal || saved;
}

// The three files' bytes, DUPE.IZX only as far as its free list can reach.
bool read_store(DupeDatabase& db, StoreBytes& bytes) {
  return read_all(db.idx_file, bytes.idx) && read_all(db.ixx_file, bytes.ixx) &&
         read_all(db.izx_file, bytes.izx,
                  control_file_reach(static_cast<std::int64_t>(bytes.idx.size())));
}

// The answer of dump, stats or verify on the store's bytes; the exit status.
int report_store(std::string_view command, const StoreBytes& bytes, std::int64_t izx_length,
                 LastRun last, bool unclean) {
  if (command == "dump") {
    std::fputs(dump_store(bytes).c_str(), stdout);
    return 0;
  }
  // A run of an earlier boot that did not wholly reach the disk is rolled back by the next
  // open: the files as they are are no store to judge.
  if (command == "verify" && last == LastRun::torn) {
    std::printf("broken: the last run's writes did not all reach the disk; the checker's next "
                "open rolls that run back\n");
    return 1;
  }
  const CheckResult check = verify_store(bytes);
  if (command == "stats") {
    print_stats(bytes, izx_length, check.facts);
    if (!check.ok) std::printf("broken: %s\n", check.message.c_str());
    return check.ok ? 0 : 1;
  }
  if (!check.ok) {
    std::printf("broken: %s\n", check.message.c_str());
    return 1;
  }
  if (unclean) {
    std::printf("broken: the store was not closed cleanly\n");
    return 1;
  }

  std::printf("ok: %lld keys, %lld signatures in %lld buckets, global depth %d\n",
              static_cast<long long>(check.facts.keys), static_cast<long long>(check.facts.signatures),
              static_cast<long long>(check.facts.buckets), check.facts.global_depth);
  return 0;
}

int run(std::string_view command, const std::string& base, const std::vector<std::string>& rest) {
  DupeDatabase db;
  if (int opened = open_store(base, db); opened != 0) return opened;
  JournalContents contents;
  const LastRun last = last_run(base, db, contents);
  report_set_aside_journals(base);
  const bool unclean = report_last_run(base, last);
  if (command == "lookup") return tools::lookup_signature(db, rest[0], rest.size() == 2 ? &rest[1] : nullptr);
  if (command == "check") return tools::check_files(db, rest);
  StoreBytes bytes;
  const std::int64_t izx_length = db.izx_file.size();
  if (!read_store(db, bytes)) {
    std::fprintf(stderr, "vextrel-db: cannot read the store at %s\n", base.c_str());
    return 1;
  }
  return report_store(command, bytes, izx_length, last, unclean);
}

}  // namespace

int main(int argc, char** argv) {
  if (const StandardOption option = standard_option(argc, argv); option != StandardOption::none)
    return answer_standard_option(option, VX_PROGRAM_NAME, help_text());
  // A mistyped VEXTREL_DRIVES would send BASE to another store, or to none.
  if (const std::string error = drive_map_error(); !error.empty()) {
    std::fprintf(stderr, "vextrel-db: %s\n", error.c_str());
    return 2;
  }
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  if (command == "lookup") {
    if (argc != 4 && argc != 5) return usage();
  } else if (command == "check") {
    if (argc < 4) return usage();
  } else if (command != "verify" && command != "stats" && command != "dump") {
    return usage();
  } else if (argc != 3) {
    return usage();
  }
  const std::vector<std::string> rest(argv + 3, argv + argc);
  const int status = run(command, argv[2], rest);
  std::fflush(stdout);
  // The store is closed without writing: dupe_db_close is never called on it, and the
  // streams, opened outside dupe_db_open, only close.
  return status;
}
