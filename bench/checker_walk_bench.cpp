// The checker's walk over a file area, against the least work that the same job needs.
//
//   build: scan_directory in MODE_PATH over a fresh store (every file new, every signature
//          inserted), as a sysop's database build;
//   check: the same walk in MODE_DIRECTORY over the filled store (every file a duplicate),
//          as an upload check of a directory;
//   reference: each file opened, read whole and its CRC-32 taken with zlib, through plain
//          POSIX calls, measured in the same iteration.
// Reported: the walk's time (the benchmark's own time) and ratio = walk / reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/database/dupe_db.h"
#include "checker/scan/directory_walk.h"
#include "platform/drive_map.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Area {
  fs::path root;
  std::vector<fs::path> files;
};

Area make_area(int count, int bytes) {
  Area area;
  char pattern[] = "/tmp/vx_bench_walk_XXXXXX";
  area.root = mkdtemp(pattern);
  fs::create_directories(area.root / "FILES");
  fs::create_directories(area.root / "VEXTREL");
  std::string data(static_cast<std::size_t>(bytes), 'x');
  for (int i = 0; i < count; ++i) {
    const std::string tag = "file " + std::to_string(i) + " ";
    data.replace(0, tag.size(), tag);
    const fs::path p = area.root / "FILES" / ("F" + std::to_string(i) + ".DAT");
    std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    area.files.push_back(p);
  }
  vx::use_drive_map(vx::DriveMap::parse("C=" + area.root.string()));
  return area;
}

double reference_seconds(const Area& area) {
  const auto start = Clock::now();
  std::vector<unsigned char> buffer(16384);
  for (const fs::path& p : area.files) {
    const int fd = ::open(p.c_str(), O_RDONLY);
    uLong crc = crc32(0, nullptr, 0);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
      crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    }
    ::close(fd);
    benchmark::DoNotOptimize(crc);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double walk_seconds(vx::ScanMode mode, vx::ScanCounters& counters) {
  vx::MemoryConsole con;
  vx::DupeConfig config;
  vx::DupeDatabase db;
  vx::RunLog log;
  if (vx::dupe_db_open("C:\\VEXTREL\\DUPE", db, 'w') != 0) std::abort();
  vx::ScanContext ctx{con, config, db, counters, log, "C:\\~DUP1", nullptr};
  const auto start = Clock::now();
  (void)vx::scan_directory(ctx, "C:\\FILES", "", mode);
  dupe_db_close(db);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void run(benchmark::State& state, vx::ScanMode mode) {
  const int count = static_cast<int>(state.range(0));
  Area area = make_area(count, 4096);
  double reference = 0, walk = 0;
  for (auto _ : state) {
    if (mode == vx::MODE_PATH) {
      for (const char* ext : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX", "DUPE.JNL"}) {
        fs::remove(area.root / "VEXTREL" / ext);
      }
    } else if (!fs::exists(area.root / "VEXTREL" / "DUPE.IDX")) {
      vx::ScanCounters fill;
      walk_seconds(vx::MODE_PATH, fill);
    }
    reference += reference_seconds(area);
    vx::ScanCounters counters;
    const double seconds = walk_seconds(mode, counters);
    walk += seconds;
    state.SetIterationTime(seconds);
    if (counters.processed != count) state.SkipWithError("not every file was processed");
  }
  state.counters["ratio"] = walk / reference;
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(area.root);
}

void BM_WalkBuild(benchmark::State& state) { run(state, vx::MODE_PATH); }
void BM_WalkCheck(benchmark::State& state) { run(state, vx::MODE_DIRECTORY); }

BENCHMARK(BM_WalkBuild)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WalkCheck)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
