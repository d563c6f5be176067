// FileStream against stdio on the duplicate store's access pattern: a seek before every 1- or
// 4-byte read or write, mostly near the last position, over a 1 MiB file. stdio (fseek +
// fread/fwrite on one FILE*) is the reference measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_stream.h"

namespace {

constexpr long kFileSize = 1 << 20;

struct Step {
  long offset;
  int size;     // 1 or 4
  bool write;
};

// Bucket-like locality: runs of steps inside a few hundred bytes, then a jump elsewhere.
std::vector<Step> make_steps(int count) {
  std::vector<Step> steps;
  unsigned seed = 42;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  long base = 0;
  for (int i = 0; i < count; ++i) {
    if (i % 32 == 0) base = static_cast<long>(next() % (kFileSize - 1024));
    steps.push_back({base + static_cast<long>(next() % 512), next() % 2 ? 4 : 1, next() % 4 == 0});
  }
  return steps;
}

struct TempFile {
  TempFile() {
    std::string pattern = "/tmp/vextrel-bench-XXXXXX";
    dir = mkdtemp(pattern.data());
    path = dir + "/BENCH.DAT";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<char> zeros(kFileSize, 0);
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
    vx::DriveMap map;
    map.map('C', dir);
    vx::use_drive_map(map);
  }
  ~TempFile() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

void BM_FileStream(benchmark::State& state) {
  TempFile file;
  std::vector<Step> steps = make_steps(100000);
  vx::FileStream stream;
  if (stream.open("C:\\BENCH.DAT", vx::OpenMode::update, vx::Share::deny_read_write) !=
      vx::DosError::ok) {
    state.SkipWithError("open failed");
    return;
  }
  unsigned char bytes[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    for (const Step& s : steps) {
      stream.seek(s.offset);
      if (s.write) {
        stream.write(bytes, static_cast<std::size_t>(s.size));
      } else {
        benchmark::DoNotOptimize(stream.read(bytes, static_cast<std::size_t>(s.size)));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(steps.size()));
  (void)stream.close();
}

void BM_Stdio(benchmark::State& state) {
  TempFile file;
  std::vector<Step> steps = make_steps(100000);
  std::FILE* f = std::fopen(file.path.c_str(), "r+b");
  unsigned char bytes[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    for (const Step& s : steps) {
      std::fseek(f, s.offset, SEEK_SET);
      if (s.write) {
        std::fwrite(bytes, 1, static_cast<std::size_t>(s.size), f);
      } else {
        benchmark::DoNotOptimize(std::fread(bytes, 1, static_cast<std::size_t>(s.size), f));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(steps.size()));
  std::fclose(f);
}

BENCHMARK(BM_FileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stdio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
