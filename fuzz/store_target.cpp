// Fuzz target: the duplicate store, driven through its own interface as the checker and
// vextrel-db drive it, from the files of a store and its journal as an input gives them
// (the input's layout: fuzz/store_input.h).
//
// For every input, in C:\ of the fuzz drive (fuzz/fuzz_drive.h):
//  1. the files are written, and read as vextrel-db reads a damaged store: verify_store,
//     dump_store and the journal's parse must survive any bytes;
//  2. the store C:\DUPE is opened (dupe_db_open, mode 'w') in the boot the input chooses, which
//     finishes or rolls back the run that its journal tells of; an open that fails ends
//     the input;
//  3. the operations run: lookups and insertions (dupe_db_lookup, dupe_db_insert), clean
//     closes and the next run's open, runs that end without their close, machine restarts;
//  4. the store is closed (dupe_db_close).
//
// Rules checked, besides the sanitizers' and the file size limit:
//  - the first open makes no file longer than the input's files, the ranges of its journal, a
//    DUPE.SAV or a new store justify;
//  - while the store is open, its free list names only stretches inside DUPE.IDX;
//  - a store that verify_store accepts right after an open is accepted after the run's clean
//    close, and no lookup in between fails to read it;
//  - once the store has opened, it opens again after every run of its own;
//  - an open right after a clean close, in this boot or another, keeps every byte the close
//    left (no power is cut, so nothing of the run is lost);
//  - an open after a run that ended without its close gives back the store as that run
//    found it: DUPE.IXX and DUPE.IZX byte for byte, DUPE.IDX byte for byte outside the
//    stretches that DUPE.IZX named free (a run that found a DUPE.SAV is not judged so: its
//    open freed space behind the saved DUPE.IDX that DUPE.IZX does not name).

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "checker/database/dupe_db.h"
#include "checker/database/journal_format.h"
#include "checker/database/little_endian.h"
#include "checker/database/store_check.h"
#include "fuzz/fuzz_drive.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/store_input.h"

namespace vx::fuzz {
namespace {

constexpr std::string_view kTarget = "store";
constexpr const char* kBase = "C:\\DUPE";

StoreBytes files_of_store(const FuzzDrive& drive) {
  return {drive.read("DUPE.IDX"), drive.read("DUPE.IXX"), drive.read("DUPE.IZX")};
}

// DUPE.IDX with every byte of the stretches that DUPE.IZX lists as free set to 0.
Bytes records_of(const StoreBytes& store) {
  Bytes idx = store.idx;
  const Bytes& izx = store.izx;
  for (std::size_t at = 5; at + 8 <= izx.size() && get_u32(&izx[at + 4]) != 0xFFFFFFFFu; at += 8) {
    const std::uint64_t begin = get_u32(&izx[at]), end = begin + get_u32(&izx[at + 4]);
    for (std::uint64_t b = begin; b < end && b < idx.size(); ++b) idx[b] = 0;
  }
  return idx;
}

bool same_files(const StoreBytes& a, const StoreBytes& b) {
  return a.idx == b.idx && a.ixx == b.ixx && a.izx == b.izx;
}

// The longest each file of the store may be after the first open: what the input's files,
// the ranges of its journal, the lengths its DUPE.SAV gives or a new store justify.
std::array<std::uint64_t, 3> justified_lengths(const StoreInput& input) {
  std::array<std::uint64_t, 3> longest{2, 4, 13};   // a new store
  for (int i = 0; i < 3; ++i)
    if (input.files[i]) longest[i] = std::max<std::uint64_t>(longest[i], input.files[i]->size());
  JournalContents journal;
  if (input.files[3] && parse_journal(*input.files[3], journal) == JournalParse::ok) {
    for (const JournalEntry& entry : journal.entries)
      longest[entry.file] = std::max<std::uint64_t>(longest[entry.file], std::uint64_t{entry.offset} + entry.bytes.size());
  }
  if (input.files[4] && input.files[4]->size() >= 20) {
    const Bytes& saved = *input.files[4];
    for (int i = 0; i < 3; ++i)   // after the 8 bytes of its magic
      longest[i] = std::max<std::uint64_t>(longest[i], get_u32(&saved[8 + 4 * static_cast<std::size_t>(i)]));
  }
  return longest;
}

// The report of a broken rule, with the store it was seen in. The rule goes to standard error
// first: the dump of a hostile store is what a fault may lie in.
std::string broken(std::string_view rule, const StoreBytes& store) {
  std::fprintf(stderr, "\nfuzz store: %.*s\n", static_cast<int>(rule.size()), rule.data());
  const CheckResult check = verify_store(store);
  return std::string(rule) + " (verify: " + (check.ok ? "ok" : check.message) + ")\n" + dump_store(store);
}

// One store across the runs of an input.
class StoreRuns {
 public:
  StoreRuns(const FuzzDrive& drive, int boot) : drive_(drive) {
    set_boot(boot == 0 ? std::string(kSeedBootId) : boot == 1 ? "fuzz-boot-1" : "");
  }

  bool open() {
    const bool saved = drive_.read("DUPE.SAV", scratch_);
    db_.emplace();
    if (dupe_db_open(kBase, *db_, 'w') != 0) {
      db_.reset();
      return false;
    }
    at_open_ = files_of_store(drive_);
    valid_at_open_ = verify_store(at_open_).ok;
    saved_at_open_ = saved;
    return true;
  }
  bool is_open() const { return db_.has_value(); }

  void check_lengths(const std::array<std::uint64_t, 3>& longest) const {
    const Bytes* files[3] = {&at_open_.idx, &at_open_.ixx, &at_open_.izx};
    for (int i = 0; i < 3; ++i) {
      if (files[i]->size() > longest[i])
        fuzz_fail(kTarget, std::string(kStoreFileNames[i]) + " grew at the open to " +
                               std::to_string(files[i]->size()) + " bytes; at most " +
                               std::to_string(longest[i]) + " are justified");
    }
  }

  // The free list in memory names only stretches inside DUPE.IDX.
  void check_free_list() {
    const std::int64_t end = db_->idx_file.size();
    for (const FreeBlock& block : db_->free_list.blocks()) {
      if (block.offset < 0 || block.length <= 0 || std::int64_t{block.offset} + block.length > end)
        fuzz_fail(kTarget, "the free list names the stretch {" + std::to_string(block.offset) + ", " +
                               std::to_string(block.length) + "} of a DUPE.IDX of " + std::to_string(end) +
                               " bytes");
    }
  }

  void step(const StoreStep& s) {
    switch (s.op) {
      case StoreOp::check:
        if (!lookup(s.crc, s.size)) dupe_db_insert(*db_, s.crc, s.size);
        break;
      case StoreOp::lookup: (void)lookup(s.crc, s.size); break;
      case StoreOp::insert: dupe_db_insert(*db_, s.crc, s.size); break;
      case StoreOp::reopen: reopen(); break;
      case StoreOp::kill: kill(); break;
      case StoreOp::restart: set_boot("fuzz-boot-" + std::to_string(++restarts_ + 1)); break;
    }
    check_free_list();
  }

  // The run's clean close.
  StoreBytes close() {
    dupe_db_close(*db_);
    db_.reset();
    StoreBytes closed = files_of_store(drive_);
    if (valid_at_open_ && !verify_store(closed).ok)
      fuzz_fail(kTarget, broken("a run left a store that was good at its open broken", closed));
    return closed;
  }

 private:
  // A lookup as the checker makes it: true when `size` is among the sizes stored.
  bool lookup(std::uint32_t crc, std::uint32_t size) {
    dupe_db_lookup(*db_, crc, sizes_);
    if (sizes_.empty() || (sizes_[0] < 0 && valid_at_open_))
      fuzz_fail(kTarget, broken("a lookup could not read a store that was good at its open", at_open_));
    for (std::size_t i = 1; i < sizes_.size(); ++i)
      if (static_cast<std::uint32_t>(sizes_[i]) == size) return true;
    return false;
  }

  void open_again(std::string_view after) {
    if (!open()) fuzz_fail(kTarget, std::string("the store cannot be opened after ") + std::string(after));
  }

  void reopen() {
    const StoreBytes closed = close();
    open_again("a clean close");
    if (!same_files(closed, at_open_))
      fuzz_fail(kTarget, broken("an open after a clean close changed the store", closed) +
                             "\nafter the open:\n" + dump_store(at_open_));
  }

  void kill() {
    const StoreBytes found = at_open_;
    const bool judged = !saved_at_open_;
    db_.reset();   // the streams close without the store's close; the journal stays
    open_again("a run that ended without its close");
    if (judged && (at_open_.ixx != found.ixx || at_open_.izx != found.izx ||
                   records_of(at_open_) != records_of(found)))
      fuzz_fail(kTarget, broken("an open after a killed run did not give back the store it found", found) +
                             "\nafter the open:\n" + dump_store(at_open_));
  }

  void set_boot(const std::string& id) { drive_.set_boot_id(id); }

  const FuzzDrive& drive_;
  std::optional<DupeDatabase> db_;
  StoreBytes at_open_;
  bool valid_at_open_ = false;
  bool saved_at_open_ = false;
  int restarts_ = 0;
  std::vector<std::int32_t> sizes_;
  Bytes scratch_;
};

}  // namespace

void test_one_input(const FuzzDrive& drive, const std::uint8_t* data, std::size_t size) {
  const StoreInput input = parse_store_input(data, size);
  for (int i = 0; i < kStoreInputFiles; ++i)
    if (input.files[i]) drive.write(kStoreFileNames[i], *input.files[i]);

  // What vextrel-db does with whatever it finds: it reads the files as they are.
  const StoreBytes found = files_of_store(drive);
  (void)verify_store(found);
  (void)dump_store(found);
  if (input.files[3]) {
    JournalContents journal;
    (void)parse_journal(*input.files[3], journal);
  }

  StoreRuns runs(drive, input.boot);
  if (!runs.open()) return;
  runs.check_lengths(justified_lengths(input));
  runs.check_free_list();
  for (const StoreStep& step : input.steps) runs.step(step);
  (void)runs.close();
}

}  // namespace vx::fuzz
