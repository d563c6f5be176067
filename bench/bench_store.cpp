// The duplicate store against SQLite doing the same work in the same process:
//   1. one million random signatures checked into a new store (lookup, insert when absent);
//   2. one million lookups of present signatures;
//   3. one million lookups of absent signatures.
// SQLite: one table keyed by (crc, size), one transaction, synchronous off, prepared
// statements; a check is "SELECT size WHERE crc = ?" and, when the size is not among the
// rows, an INSERT. Each figure is printed as microseconds per operation and as the ratio
// store / SQLite. Then the cost of one changing run on the full store, as an upload check
// makes it: open, 10,000 signatures checked (2,000 stored, 8,000 new, inserted), close; wall
// and processor time, the median of five such runs (each with new signatures). Usage:
// bench_store [COUNT] (default 1000000).

#include <sqlite3.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "checker/database/dupe_db.h"
#include "platform/drive_map.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Signature {
  std::uint32_t crc, size;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
  double check_insert = 0, present = 0, absent = 0;   // seconds
  long found = 0, inserted = 0;
  bool bounded = false;   // the directory's bound refused an insertion (random keys never meet it)
};

Figures run_store(const std::vector<Signature>& sigs, const std::vector<Signature>& absent) {
  Figures f;
  vx::DupeDatabase db;
  if (vx::dupe_db_open("C:\\DUPE", db, 'w') != 0) {
    std::fprintf(stderr, "cannot open the store\n");
    std::exit(1);
  }
  auto start = Clock::now();
  for (const Signature& s : sigs) {
    const std::vector<std::int32_t> sizes = vx::dupe_db_lookup(db, s.crc);
    if (std::find(sizes.begin() + 1, sizes.end(), static_cast<std::int32_t>(s.size)) == sizes.end()) {
      vx::dupe_db_insert(db, s.crc, s.size);
      ++f.inserted;
    }
  }
  f.check_insert = seconds_since(start);
  f.bounded = db.notices.directory_bound;
  start = Clock::now();
  for (const Signature& s : sigs) f.found += vx::dupe_db_lookup(db, s.crc)[0] > 0;
  f.present = seconds_since(start);
  start = Clock::now();
  for (const Signature& s : absent) f.found += vx::dupe_db_lookup(db, s.crc)[0] > 0;
  f.absent = seconds_since(start);
  vx::dupe_db_close(db);
  return f;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// One run as an upload check makes it, on the full store: wall and processor seconds.
std::pair<double, double> changing_run(const std::vector<Signature>& sigs, std::mt19937& random) {
  std::vector<Signature> checks;
  for (int i = 0; i < 10000; ++i) {
    if (i % 5 == 0)
      checks.push_back(sigs[random() % sigs.size()]);
    else
      checks.push_back({static_cast<std::uint32_t>(random()), 100000000u + static_cast<std::uint32_t>(random() % 1000)});
  }
  const auto start = Clock::now();
  const double cpu = cpu_seconds();
  vx::DupeDatabase db;
  if (vx::dupe_db_open("C:\\DUPE", db, 'w') != 0) std::exit(1);
  for (const Signature& s : checks) {
    const std::vector<std::int32_t> sizes = vx::dupe_db_lookup(db, s.crc);
    if (std::find(sizes.begin() + 1, sizes.end(), static_cast<std::int32_t>(s.size)) == sizes.end())
      vx::dupe_db_insert(db, s.crc, s.size);
  }
  vx::dupe_db_close(db);
  return {seconds_since(start), cpu_seconds() - cpu};
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

Figures run_sqlite(const std::string& path, const std::vector<Signature>& sigs,
                   const std::vector<Signature>& absent) {
  Figures f;
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_exec(db, "PRAGMA synchronous=OFF;"
                         "CREATE TABLE sig(crc INTEGER NOT NULL, size INTEGER NOT NULL,"
                         " PRIMARY KEY(crc, size)) WITHOUT ROWID;"
                         "BEGIN;", nullptr, nullptr, nullptr), db, "setup");
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT size FROM sig WHERE crc = ?", -1, &select, nullptr), db, "select");
  check(sqlite3_prepare_v2(db, "INSERT INTO sig VALUES (?, ?)", -1, &insert, nullptr), db, "insert");
  auto sizes_of = [&](std::uint32_t crc, std::uint32_t want, bool& has) {
    long n = 0;
    has = false;
    sqlite3_bind_int64(select, 1, crc);
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++n;
      has = has || static_cast<std::uint32_t>(sqlite3_column_int64(select, 0)) == want;
    }
    sqlite3_reset(select);
    return n;
  };
  auto start = Clock::now();
  for (const Signature& s : sigs) {
    bool has = false;
    sizes_of(s.crc, s.size, has);
    if (!has) {
      sqlite3_bind_int64(insert, 1, s.crc);
      sqlite3_bind_int64(insert, 2, s.size);
      check(sqlite3_step(insert), db, "step insert");
      sqlite3_reset(insert);
      ++f.inserted;
    }
  }
  f.check_insert = seconds_since(start);
  bool has = false;
  start = Clock::now();
  for (const Signature& s : sigs) f.found += sizes_of(s.crc, s.size, has) > 0;
  f.present = seconds_since(start);
  start = Clock::now();
  for (const Signature& s : absent) f.found += sizes_of(s.crc, s.size, has) > 0;
  f.absent = seconds_since(start);
  check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_finalize(select);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  char pattern[] = "/tmp/vx-bench-store-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  vx::DriveMap map;
  map.map('C', dir);
  vx::use_drive_map(map);

  std::mt19937 random(12345);
  std::vector<Signature> sigs(static_cast<std::size_t>(count));
  for (Signature& s : sigs) s = {static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random() % 100000000)};
  // Absent signatures: CRCs that none of the stored ones has.
  std::vector<std::uint32_t> sorted;
  for (const Signature& s : sigs) sorted.push_back(s.crc);
  std::sort(sorted.begin(), sorted.end());
  std::vector<Signature> absent;
  while (static_cast<long>(absent.size()) < count) {
    const auto crc = static_cast<std::uint32_t>(random());
    if (!std::binary_search(sorted.begin(), sorted.end(), crc)) absent.push_back({crc, 1});
  }
  std::vector<Signature> present = sigs;
  std::shuffle(present.begin(), present.end(), random);

  const Figures store = run_store(sigs, absent);
  std::vector<double> walls, cpus;
  for (int run = 0; run < 5; ++run) {
    const auto [wall, cpu] = changing_run(sigs, random);
    walls.push_back(wall);
    cpus.push_back(cpu);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  const Figures lite = run_sqlite(dir + "/reference.sqlite", sigs, absent);
  const auto bytes = [&](const char* name) {
    std::error_code ec;
    return static_cast<long long>(std::filesystem::file_size(dir + "/" + name, ec));
  };
  std::printf("%ld signatures, %ld inserted (store) / %ld (SQLite)\n", count, store.inserted, lite.inserted);
  std::printf("store files: DUPE.IDX %lld, DUPE.IXX %lld, DUPE.IZX %lld bytes; SQLite %lld bytes%s\n",
              bytes("DUPE.IDX"), bytes("DUPE.IXX"), bytes("DUPE.IZX"), bytes("reference.sqlite"),
              store.bounded ? "; the directory's bound refused insertions" : "");
  const double n = static_cast<double>(count);
  auto line = [&](const char* what, double mine, double theirs, double goal) {
    std::printf("%-28s store %7.3f us   SQLite %7.3f us   ratio %5.2f   (goal <= %.2f)\n", what,
                1e6 * mine / n, 1e6 * theirs / n, mine / theirs, goal);
  };
  line("check-and-insert", store.check_insert, lite.check_insert, 1.5);
  line("lookup, present", store.present, lite.present, 1.0);
  line("lookup, absent", store.absent, lite.absent, 1.0);
  std::printf("changing run on the full store (open, 10,000 checks, 8,000 new, close): "
              "median wall %.1f ms, processor %.1f ms\n", 1e3 * walls[2], 1e3 * cpus[2]);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
