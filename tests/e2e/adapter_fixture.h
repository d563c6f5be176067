#pragma once
// Shared pieces of the dearchiver adapter tests: a sandbox with a work directory, a place
// outside it that must never change, and makers of ZIP, ARJ, LZH and RAR archives from
// (name, bytes) members. ARJ archives come from Debian's arj; hostile ARJ names are made by
// renaming members of such an archive in place (same length, header CRC recomputed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_writers.h"
#include "tests/support/host_sandbox.h"
#include "tests/support/zip_builder.h"

namespace vx::test {

namespace fs = std::filesystem;

enum class Kind { zip, arj, lzh, rar };

struct KindInfo {
  Kind kind;
  const char* adapter;                    // the program the configuration names
  const char* command;                    // its command word ("" for PKUNZIP)
  std::vector<std::string> switches;      // its default switches, split at blanks
  const char* suffix;
};

// Test names and messages show the adapter's name.
inline void PrintTo(const KindInfo& k, std::ostream* os) { *os << k.adapter; }

inline const std::vector<KindInfo>& kinds() {
  static const std::vector<KindInfo> all = {
      {Kind::zip, "PKUNZIP.EXE", "", {"-n", "-d", "-o-"}, ".ZIP"},
      {Kind::arj, "ARJ.EXE", "x", {"-&", "-y", "-n", "-jo"}, ".ARJ"},
      {Kind::lzh, "LHA.EXE", "x", {"/m2"}, ".LZH"},
      {Kind::rar, "RAR.EXE", "x", {"-std", "-c-", "-y"}, ".RAR"},
  };
  return all;
}

using Members = std::vector<std::pair<std::string, std::string>>;

inline std::string lower_text(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class AdapterTest : public ::testing::Test {
 protected:
  AdapterTest() {
    fs::create_directories(work());
    fs::create_directories(archives());
    write_host_file(outside() / "victim.txt", "must stay as it is");
  }

  fs::path tree() const { return box_.tree(); }
  fs::path work() const { return tree() / "WORK"; }
  fs::path outside() const { return tree() / "outside"; }
  fs::path archives() const { return tree() / "archives"; }
  std::string bin(const char* program) const { return std::string(VX_BIN_DIR) + "/" + program; }

  // Everything in the sandbox but the work directory.
  std::map<std::string, std::string> outside_work() const { return tree_snapshot(tree(), work()); }

  // Regular files in the work directory by lower-case relative path ("/" separated); any
  // other entry but a directory is a test failure.
  std::map<std::string, std::string> work_files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(work())) {
      const fs::file_status st = fs::symlink_status(e.path());
      if (fs::is_regular_file(st)) {
        files[lower_text(fs::relative(e.path(), work()).string())] = read_host_file(e.path());
      } else if (!fs::is_directory(st)) {
        ADD_FAILURE() << "left in the work directory: " << e.path();
      }
    }
    return files;
  }
  bool work_empty() const { return fs::is_empty(work()); }

  // Runs the adapter with the DOS argument shape: command, archive, switches, work dir.
  RunResult run_adapter(const KindInfo& k, const std::string& archive, int limit_s = 60,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    std::vector<std::string> argv{bin(k.adapter)};
    if (*k.command) argv.push_back(k.command);
    argv.push_back(archive);
    argv.insert(argv.end(), k.switches.begin(), k.switches.end());
    argv.push_back(work().string() + "\\");
    return box_.run(argv, {}, env, limit_s);
  }

  // Writes an archive of the members (names with "\" separators, which ZIP and ARJ get as
  // "/")
  // and returns its host path.
  std::string make_archive(const KindInfo& k, const Members& members, const std::string& stem) {
    const fs::path path = archives() / (stem + k.suffix);
    switch (k.kind) {
      case Kind::zip: {
        std::vector<ZipEntry> entries;
        // ZIP names always separate with "/".
        for (auto [name, data] : members) {
          std::replace(name.begin(), name.end(), '\\', '/');
          entries.emplace_back(name, data);
        }
        write_host_file(path, build_zip(entries).bytes);
        break;
      }
      case Kind::lzh: {
        std::vector<LzhMember> list;
        for (const auto& [name, data] : members) list.emplace_back(name, data);
        write_host_file(path, build_lzh(list));
        break;
      }
      case Kind::rar: {
        std::vector<RarMember> list;
        for (const auto& [name, data] : members) list.emplace_back(name, data);
        write_host_file(path, build_rar(list).bytes);
        break;
      }
      case Kind::arj:
        write_host_file(path, make_arj(members, stem));
        break;
    }
    return path.string();
  }

  // An ARJ archive made by `arj a` (stored, so that the data can be found and damaged).
  std::string make_arj(const Members& members, const std::string& stem) {
    const fs::path src = tree() / ("arj-src-" + stem);
    std::vector<std::string> argv{"arj", "a", "-m0", "-y", (src / "out.arj").string()};
    for (const auto& [name, data] : members) {
      std::string host_name = name;
      std::replace(host_name.begin(), host_name.end(), '\\', '/');
      write_host_file(src / host_name, data);
      argv.push_back(host_name);
    }
    const RunResult made = box_.run(argv, src, {}, 60);
    EXPECT_EQ(made.status, 0) << made.output;
    std::string bytes = read_host_file(src / "out.arj");
    fs::remove_all(src);
    return bytes;
  }

  HostSandbox box_;
};

// Renames a member of an ARJ archive in place: the new name must have the old one's length.
// The basic header's CRC-32 is recomputed so that arj and 7-Zip take the header as sound.
inline bool rename_arj_member(std::string& bytes, const std::string& from, const std::string& to) {
  if (from.size() != to.size()) return false;
  auto le16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  auto le32 = [&](std::size_t at) { return le16(at) | (le16(at + 2) << 16); };
  std::size_t pos = 0;
  bool main_header = true;
  while (pos + 4 <= bytes.size() && static_cast<unsigned char>(bytes[pos]) == 0x60 &&
         static_cast<unsigned char>(bytes[pos + 1]) == 0xEA) {
    const std::size_t size = le16(pos + 2);
    if (size == 0) break;
    const std::size_t basic = pos + 4;
    const std::size_t name_at = basic + static_cast<unsigned char>(bytes[basic]);
    if (!main_header && bytes.compare(name_at, from.size() + 1, from + '\0') == 0) {
      bytes.replace(name_at, to.size(), to);
      put_le32(bytes, basic + size, reference_crc32(std::string_view(bytes).substr(basic, size)));
      return true;
    }
    std::size_t next = basic + size + 4;
    while (std::size_t ext = le16(next)) next += 2 + ext + 4;
    next += 2;
    if (!main_header) next += le32(basic + 12);   // compressed size
    main_header = false;
    pos = next;
  }
  return false;
}

}  // namespace vx::test
