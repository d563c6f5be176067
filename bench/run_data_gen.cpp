// Seeded inputs of the whole-run benchmarks (bench/run_build.sh, bench/run_upload.sh). The
// same seed gives the same bytes on every machine: the generator is our own xorshift, not a
// library distribution whose output may differ between standard libraries.
//
//   run_data_gen tree DIR [FILES]
//       A file area under DIR (created): FILES files (default 20000) in 20 x 10
//       directories DIR/Dnn/Snn, names of 8.3 form in capitals. About one file in 90 is
//       large (1 to 16 MiB), the others 1 to 64 KiB; every file has its own random bytes.
//       Prints the number of files and of bytes.
//   run_data_gen upload ZIP STOREDIR [MEMBERS] [KNOWN] [STORED]
//       ZIP: an upload archive of MEMBERS stored members (default 10000), members 3 and 5
//       of every ten named .EXE, each of 200 to 3000 random bytes. STOREDIR (created):
//       DUPE.IDX, DUPE.IXX and DUPE.IZX of a store filled through the store's own
//       interface with STORED random signatures (default 1000000) and the signatures of
//       every KNOWN-th member (default 5, so a fifth of the upload is known). Prints what
//       it made.
// Exit status 0 on success, 1 on a bad argument or a file that cannot be written.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/database/dupe_db.h"
#include "platform/drive_map.h"

namespace {

// xorshift64*: small, fast and defined to the bit, so the data is the same everywhere.
struct Random {
  std::uint64_t state;
  explicit Random(std::uint64_t seed) : state(seed ? seed : 1) {}
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }   // bias is irrelevant here
  void fill(std::vector<unsigned char>& bytes, std::size_t n) {
    bytes.resize(n);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t v = next();
      for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    const std::uint64_t v = next();
    for (int b = 0; i < n; ++i, ++b) bytes[i] = static_cast<unsigned char>(v >> (8 * b));
  }
};

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int make_tree(const std::string& dir, long files) {
  constexpr int kTop = 20, kSub = 10;
  Random random(20261222);
  std::vector<unsigned char> bytes;
  long made = 0;
  std::uint64_t total = 0;
  // No .ZIP among the names: a path run would read such a file as an archive.
  const char* extensions[] = {"DAT", "TXT", "DOC", "EXE"};
  for (int t = 0; t < kTop; ++t) {
    for (int s = 0; s < kSub; ++s) {
      char sub[32];
      std::snprintf(sub, sizeof sub, "/D%02d/S%02d", t, s);
      const std::string folder = dir + sub;
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (ec) return std::fprintf(stderr, "cannot make %s\n", folder.c_str()), 1;
      // Spread the files evenly over the 200 directories.
      const long slot = t * kSub + s;
      const long here = files * (slot + 1) / (kTop * kSub) - files * slot / (kTop * kSub);
      for (long i = 0; i < here; ++i, ++made) {
        const bool large = random.below(1000) < 11;
        const std::size_t size = large ? (1u << 20) + random.below(15u << 20)
                                       : 1024 + random.below(63 * 1024);
        const char* ext = extensions[random.below(4)];
        char name[32];
        std::snprintf(name, sizeof name, "/F%06ld.%s", made, ext);
        random.fill(bytes, size);
        if (!write_file(folder + name, bytes))
          return std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name), 1;
        total += size;
      }
    }
  }
  std::printf("tree: %ld files, %llu bytes\n", made, static_cast<unsigned long long>(total));
  return 0;
}

void put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

struct Member {
  std::string name;
  std::uint32_t crc, size, offset;
};

// A ZIP archive of stored members: local headers with the data, the central directory,
// the end record. The date is fixed so the archive's bytes depend on the seed alone.
int make_upload(const std::string& zip, const std::string& store_dir, long members,
                long known_every, long stored) {
  Random random(19930415);
  std::vector<unsigned char> out, data;
  std::vector<Member> list;
  constexpr unsigned kTime = 0x6000, kDate = 0x1B8F;   // 12:00:00, 1993-12-15
  for (long i = 0; i < members; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "PART%02ld/FILE%05ld.%s", i / 500, i,
                  i % 10 == 3 || i % 10 == 5 ? "EXE" : "TXT");
    random.fill(data, 200 + random.below(2801));
    Member m{name, static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size()))),
             static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(out.size())};
    put32(out, 0x04034B50); put16(out, 10); put16(out, 0); put16(out, 0);
    put16(out, kTime); put16(out, kDate);
    put32(out, m.crc); put32(out, m.size); put32(out, m.size);
    put16(out, static_cast<unsigned>(m.name.size())); put16(out, 0);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), data.begin(), data.end());
    list.push_back(m);
  }
  const std::uint32_t central = static_cast<std::uint32_t>(out.size());
  for (const Member& m : list) {
    put32(out, 0x02014B50); put16(out, 20); put16(out, 10); put16(out, 0); put16(out, 0);
    put16(out, kTime); put16(out, kDate);
    put32(out, m.crc); put32(out, m.size); put32(out, m.size);
    put16(out, static_cast<unsigned>(m.name.size())); put16(out, 0); put16(out, 0);
    put16(out, 0); put16(out, 0); put32(out, 0); put32(out, m.offset);
    out.insert(out.end(), m.name.begin(), m.name.end());
  }
  const std::uint32_t central_size = static_cast<std::uint32_t>(out.size()) - central;
  const unsigned entries = static_cast<unsigned>(members > 0xFFFF ? 0xFFFF : members);
  put32(out, 0x06054B50); put16(out, 0); put16(out, 0); put16(out, entries); put16(out, entries);
  put32(out, central_size); put32(out, central); put16(out, 0);
  if (!write_file(zip, out)) return std::fprintf(stderr, "cannot write %s\n", zip.c_str()), 1;

  std::error_code ec;
  std::filesystem::create_directories(store_dir, ec);
  vx::DriveMap map;
  map.map('C', store_dir);
  vx::use_drive_map(map);
  vx::DupeDatabase db;
  if (vx::dupe_db_open("C:\\DUPE", db, 'w') != 0)
    return std::fprintf(stderr, "cannot open a store in %s\n", store_dir.c_str()), 1;
  long known = 0;
  // The known members go in among the random signatures, as a board's store fills over time.
  const long spacing = known_every > 0 ? stored / (members / known_every + 1) : 0;
  std::size_t next_member = 0;
  for (long i = 0; i < stored; ++i) {
    vx::dupe_db_insert(db, static_cast<std::uint32_t>(random.next()),
                       static_cast<std::uint32_t>(random.below(100000000)));
    if (spacing > 0 && i % spacing == 0) {
      while (next_member < list.size() && next_member % known_every != 0) ++next_member;
      if (next_member < list.size()) {
        const Member& m = list[next_member++];
        const std::vector<std::int32_t> sizes = vx::dupe_db_lookup(db, m.crc);
        bool has = false;
        for (std::size_t k = 1; k < sizes.size(); ++k) has |= sizes[k] == static_cast<std::int32_t>(m.size);
        if (!has) vx::dupe_db_insert(db, m.crc, m.size);
        ++known;
      }
    }
  }
  vx::dupe_db_close(db);
  std::printf("upload: %ld members, %zu bytes; store: %ld random signatures and %ld members\n",
              members, out.size(), stored, known);
  return known == (known_every > 0 ? (members + known_every - 1) / known_every : 0) ? 0 : 1;
}

long number(int argc, char** argv, int index, long fallback) {
  return argc > index ? std::atol(argv[index]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "tree" && argc >= 3) return make_tree(argv[2], number(argc, argv, 3, 20000));
  if (what == "upload" && argc >= 4)
    return make_upload(argv[2], argv[3], number(argc, argv, 4, 10000), number(argc, argv, 5, 5),
                       number(argc, argv, 6, 1000000));
  std::fprintf(stderr,
               "usage: run_data_gen tree DIR [FILES]\n"
               "       run_data_gen upload ZIP STOREDIR [MEMBERS] [KNOWN] [STORED]\n");
  return 1;
}
