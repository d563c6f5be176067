#pragma once
// A temporary directory for one store, and direct access to the bytes of its files.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/database/dupe_db.h"
#include "checker/database/journal_format.h"
#include "checker/database/run_journal.h"
#include "platform/boot_id.h"
#include "checker/database/store_check.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {

using Bytes = std::vector<std::uint8_t>;

inline Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The free stretches that DUPE.IZX lists (offset, length), up to its end marker.
inline std::vector<std::pair<std::uint32_t, std::uint32_t>> listed_free(const Bytes& izx) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  auto u32 = [&](std::size_t at) {
    return std::uint32_t{izx[at]} | std::uint32_t{izx[at + 1]} << 8 | std::uint32_t{izx[at + 2]} << 16 |
           std::uint32_t{izx[at + 3]} << 24;
  };
  for (std::size_t at = 5; at + 8 <= izx.size() && u32(at + 4) != 0xFFFFFFFFu; at += 8)
    out.emplace_back(u32(at), u32(at + 4));
  return out;
}

// DUPE.IDX with every byte of the free stretches that DUPE.IZX lists set to 0: what the
// store's records are, whatever free space holds. A rollback restores exactly this.
inline Bytes records_of(const StoreBytes& store) {
  Bytes idx = store.idx;
  for (const auto& [offset, length] : listed_free(store.izx))
    for (std::uint64_t at = offset; at < std::uint64_t{offset} + length && at < idx.size(); ++at) idx[at] = 0;
  return idx;
}

// The same store: the same records, directory and control file (free space may differ).
inline bool same_store(const StoreBytes& a, const StoreBytes& b) {
  return records_of(a) == records_of(b) && a.ixx == b.ixx && a.izx == b.izx;
}

struct ToolRun {
  int status = -1;
  std::string out;   // standard output and standard error
};

// Makes fsync free: the tests stop processes, they never cut the power, and the kernel keeps
// every write of a stopped process.
class NoSyncHost : public ForwardingHostCalls {
 public:
  NoSyncHost() : ForwardingHostCalls(posix_host()) {}
  int fsync(int) override { return 0; }
};

// Stands in for the machine's boot: the boot id reads as `id` (empty: it cannot be read).
// fsync is free, as in NoSyncHost.
class OtherBootHost : public ForwardingHostCalls {
 public:
  explicit OtherBootHost(std::string id) : ForwardingHostCalls(posix_host()), id_(std::move(id)) {
    file_ = std::filesystem::temp_directory_path() / ("vx-boot-id-" + std::to_string(::getpid()));
    std::ofstream(file_) << id_ << "\n";
  }
  ~OtherBootHost() override { std::filesystem::remove(file_); }
  int open(const char* p, int f, mode_t m) override {
    if (std::string_view(p) == BOOT_ID_PATH) {
      if (id_.empty()) {
        errno = ENOENT;
        return -1;
      }
      return inner().open(file_.c_str(), f, m);
    }
    return inner().open(p, f, m);
  }
  int fsync(int) override { return 0; }

 private:
  std::string id_;
  std::filesystem::path file_;
};

// The journal with its commit record made anew for another boot id (the same ranges).
inline Bytes with_boot_id(const Bytes& journal, const std::string& id) {
  JournalContents contents;
  if (parse_journal(journal, contents) != JournalParse::ok || !contents.committed) return {};
  Bytes out(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(contents.commit_at));
  CommitRecord record = contents.commit;
  record.boot_id = id;
  append_commit_record(out, record);
  return out;
}

// C: is a temporary directory; the store lies in its root, as C:\DUPE.*.
class StoreTest : public test::TempDrive {
 protected:
  NoSyncHost no_sync_;
  HostCallsScope no_sync_scope_{no_sync_};
  void TearDown() override { dupe_db_close(db_); }

  // The base name the store is opened with.
  std::string base() const { return "C:\\DUPE"; }
  std::filesystem::path host(const std::string& name) const {
    return std::filesystem::path(root()) / name;
  }

  Bytes file(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void put_file(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(host(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(host(name)); }
  StoreBytes store_bytes() const { return {file("DUPE.IDX"), file("DUPE.IXX"), file("DUPE.IZX")}; }
  // Every file of the directory (the store's, its journals') by name.
  std::map<std::string, Bytes> directory_files() const {
    std::map<std::string, Bytes> out;
    for (const auto& entry : std::filesystem::directory_iterator(root()))
      if (entry.is_regular_file()) {
        const std::string name = entry.path().filename().string();
        out[name] = file(name);
      }
    return out;
  }
  // Makes the directory hold exactly these files.
  void put_directory(const std::map<std::string, Bytes>& files) const {
    for (const auto& entry : std::filesystem::directory_iterator(root()))
      if (entry.is_regular_file()) std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : files) put_file(name, bytes);
  }

  void open() { ASSERT_EQ(dupe_db_open(base(), db_, 'w'), 0); }
  void close() { dupe_db_close(db_); }
  // Closes, checks every rule of the store, and opens again.
  void close_and_verify() {
    close();
    const CheckResult check = verify_store(store_bytes());
    ASSERT_TRUE(check.ok) << check.message << "\n" << dump_store(store_bytes());
    open();
  }
  // Runs the built vextrel-db with C: mapped to this test's drive, after the shell commands
  // of `before` (a limit, say).
  ToolRun tool(const std::string& arguments, const std::string& before = "") const {
    const std::string command = before + "VEXTREL_DRIVES='C=" + root() + "' " + VX_BIN_DIR +
                                "/vextrel-db " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  // Lets the store go without its close, as a killed run leaves it: whatever the streams
  // still hold is written (after the journal), and the journal stays.
  static void abandon(DupeDatabase& db) {
    (void)db.idx_file.close();
    (void)db.ixx_file.close();
    (void)db.izx_file.close();
    (void)db.journal->stream.close();
  }
  std::vector<std::int32_t> lookup(std::uint32_t crc) { return dupe_db_lookup(db_, crc); }
  void insert(std::uint32_t crc, std::uint32_t size) { dupe_db_insert(db_, crc, size); }

  DupeDatabase db_;
};

}  // namespace vx
