/*
 * Answers whether signatures are in the duplicate store, taking them from ZIP central directories,
 * from whole files or from typed text. Each signature of a file becomes one store lookup and one
 * printed line, and its status is folded into the worst seen so far. An unreadable store ends the
 * run, while a file that cannot be checked only marks the result and lets the next one proceed.
 */
#include "checker/tools/db_check.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "checker/driver/progress_screen.h"
#include "checker/scan/name_match.h"
#include "checker/scan/shared_file.h"
#include "checker/scan/zip_central.h"
#include "platform/drive_map.h"

namespace vx::tools {
namespace {

// What the store says of one signature: the answer, or nothing when it cannot be read.
std::optional<bool> store_knows(DupeDatabase& db, std::uint32_t crc, std::uint32_t size,
                                std::vector<std::int32_t>& sizes) {
  // The first element of the answer is the number of sizes, negative on failure, and the sizes
  // follow it; the loop is bounded by both that number and the vector's real length.
  dupe_db_lookup(db, crc, sizes);
  if (sizes.empty() || sizes[0] < 0) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(sizes[0]);
  for (std::size_t i = 1; i <= n && i < sizes.size(); ++i) {
    // Sizes are held as signed 32-bit values, so the cast is needed from 2 GiB up: 3000000000 is
    // held as -1294967296 and matches only as unsigned.
    if (static_cast<std::uint32_t>(sizes[i]) == size) return true;
  }
  return false;
}

// Keeps the worst status: broken over trouble over not known over known.
void note(int& status, int result) {
  // The exit numbers are not in order of severity, so they are ranked first: after DB_NOT_KNOWN
  // (3), a DB_TROUBLE (2) replaces it, and a later 3 no longer changes the 2.
  auto rank = [](int s) { return s == DB_BROKEN ? 3 : s == DB_TROUBLE ? 2 : s == DB_NOT_KNOWN ? 1 : 0; };
  if (rank(result) > rank(status)) status = result;
}

// Prints one signature's line; returns its status.
int report(DupeDatabase& db, std::uint32_t crc, std::uint32_t size, const std::string& label,
           std::vector<std::int32_t>& sizes) {
  const std::optional<bool> known = store_knows(db, crc, size, sizes);
  if (!known) {
    std::fprintf(stderr, "vextrel-db: the store cannot be read\n");
    return DB_BROKEN;
  }
  std::printf("%08X %10u %-5s %s\n", crc, size, *known ? "known" : "new", label.c_str());
  return *known ? DB_KNOWN : DB_NOT_KNOWN;
}

int check_zip_members(DupeDatabase& db, const std::string& path, std::vector<std::int32_t>& sizes) {
  FileStream archive = open_shared(path, 'r', kFileCrcTries);
  if (!archive.is_open()) {
    std::fprintf(stderr, "vextrel-db: cannot open %s\n", path.c_str());
    return DB_TROUBLE;
  }
  ZipEnd end;
  if (zip_find_end(archive, end) != ZIP_END_FOUND) {
    (void)archive.close();
    std::fprintf(stderr, "vextrel-db: %s: no ZIP central directory\n", path.c_str());
    return DB_TROUBLE;
  }
  int status = DB_KNOWN;
  ZipCentralWalker walker(archive, end);
  ZipMember member;
  // The status is tested before the next header is read, so no member follows a failed lookup. An
  // archive whose walk yields no member keeps DB_KNOWN.
  while (status != DB_BROKEN && walker.next(member)) {
    // As the checker takes it: the name ends at a NUL; shown without control characters.
    const std::string name = screen_safe(std::string_view(member.name).substr(0, member.name.find('\0')));
    note(status, report(db, member.crc, member.size, path + " -> " + name, sizes));
  }
  (void)archive.close();
  return status;
}

int check_plain_file(DupeDatabase& db, const std::string& path, std::vector<std::int32_t>& sizes) {
  const FileSignature signature = file_signature(path);
  if (!signature.complete) {
    std::fprintf(stderr, "vextrel-db: cannot read %s\n", path.c_str());
    return DB_TROUBLE;
  }
  // Both fields must be zero to count as empty; a size of 0 with another CRC still goes to the
  // store.
  if (signature.size == 0 && signature.crc == 0) {
    std::printf("%08X %10u %-5s %s\n", 0u, 0u, "empty", path.c_str());
    return DB_NOT_KNOWN;
  }
  return report(db, signature.crc, signature.size, path, sizes);
}

}  // namespace

int check_files(DupeDatabase& db, const std::vector<std::string>& files) {
  int status = DB_KNOWN;
  std::vector<std::int32_t> sizes;
  for (const std::string& given : files) {
    std::string path = given;
    if (!given.empty() && given.front() == '/') {
      const std::optional<std::string> dos = to_dos(given);
      if (!dos) {
        std::fprintf(stderr, "vextrel-db: %s is on no drive that VEXTREL_DRIVES maps\n", given.c_str());
        note(status, DB_TROUBLE);
        continue;
      }
      path = *dos;
    }
    note(status, is_zip_name(path) ? check_zip_members(db, path, sizes)
                                   : check_plain_file(db, path, sizes));
    // Nothing outranks DB_BROKEN, so further files could not change the result.
    if (status == DB_BROKEN) break;
  }
  return status;
}

int lookup_signature(DupeDatabase& db, const std::string& crc_text, const std::string* size_text) {
  char* end = nullptr;
  const unsigned long long crc = std::strtoull(crc_text.c_str(), &end, 16);
  // Text without digits leaves `end` at its start and fails the second test, but empty text would
  // pass it, hence the first. Overflow yields the largest 64-bit value and fails the range test;
  // the sign is tested because strtoull accepts a minus and negates.
  if (crc_text.empty() || *end != '\0' || crc > 0xFFFFFFFFull || crc_text.front() == '-') {
    std::fprintf(stderr, "vextrel-db: not a hexadecimal CRC-32: %s\n", crc_text.c_str());
    return DB_TROUBLE;
  }
  unsigned long long size = 0;
  if (size_text != nullptr) {
    size = std::strtoull(size_text->c_str(), &end, 10);
    if (size_text->empty() || *end != '\0' || size > 0xFFFFFFFFull || size_text->front() == '-') {
      std::fprintf(stderr, "vextrel-db: not a file size (0 to 4294967295): %s\n", size_text->c_str());
      return DB_TROUBLE;
    }
  }
  const std::vector<std::int32_t> sizes = dupe_db_lookup(db, static_cast<std::uint32_t>(crc));
  if (sizes.empty() || sizes[0] < 0) {
    std::printf("%08llX: the store cannot be read\n", crc);
    return DB_BROKEN;
  }
  std::printf("%08llX: %d size%s", crc, sizes[0], sizes[0] == 1 ? "" : "s");
  // Without a size, one stored size is enough to be known; with one, this starts false and only an
  // equal size in the loop sets it.
  bool known = size_text == nullptr && sizes[0] > 0;
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    std::printf(" %u", static_cast<std::uint32_t>(sizes[i]));
    if (size_text != nullptr && static_cast<std::uint32_t>(sizes[i]) == size) known = true;
  }
  std::printf("\n");
  return known ? DB_KNOWN : DB_NOT_KNOWN;
}

}  // namespace vx::tools
