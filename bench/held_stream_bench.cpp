// FileStream's two buffering backends against stdio over a 10 MB file: random 1-5 byte reads
// and 4-500 byte writes anywhere in the file (the duplicate store's jumps between buckets),
// and a front-to-back read in 512-byte pieces (a copy). Each iteration opens the file, runs
// the steps and closes it, so the write-back at the close is counted. stdio (fseek +
// fread/fwrite on one FILE*) is the reference measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_stream.h"

namespace {

constexpr long kFileSize = 10 * 1000 * 1000;

struct Step {
  long offset;
  int size;
  bool write;
};

std::vector<Step> make_steps(int count) {
  std::vector<Step> steps;
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int i = 0; i < count; ++i) {
    const bool write = next() % 3 == 0;
    const int size = write ? 4 + static_cast<int>(next() % 497) : 1 + static_cast<int>(next() % 5);
    steps.push_back({static_cast<long>(next() % (kFileSize - 500)), size, write});
  }
  return steps;
}

struct TempFile {
  TempFile() {
    std::string pattern = "/tmp/vextrel-bench-XXXXXX";
    dir = mkdtemp(pattern.data());
    path = dir + "/BENCH.DAT";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<char> bytes(kFileSize);
    for (long i = 0; i < kFileSize; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    vx::DriveMap map;
    map.map('C', dir);
    vx::use_drive_map(map);
  }
  ~TempFile() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

const std::vector<Step>& random_steps() {
  static const std::vector<Step> steps = make_steps(200000);
  return steps;
}

void run_stream(benchmark::State& state, bool held, bool random) {
  TempFile file;
  unsigned char bytes[512] = {1, 2, 3, 4};
  long items = 0;
  for (auto _ : state) {
    vx::FileStream stream;
    if (stream.open("C:\\BENCH.DAT", vx::OpenMode::update, vx::Share::deny_read_write) !=
            vx::DosError::ok ||
        (held && !stream.hold_changes({}))) {
      state.SkipWithError("open failed");
      return;
    }
    if (random) {
      for (const Step& s : random_steps()) {
        stream.seek(s.offset);
        if (s.write) {
          stream.write(bytes, static_cast<std::size_t>(s.size));
        } else {
          benchmark::DoNotOptimize(stream.read(bytes, static_cast<std::size_t>(s.size)));
        }
      }
      items += static_cast<long>(random_steps().size());
    } else {
      while (std::size_t n = stream.read(bytes, sizeof bytes)) {
        benchmark::DoNotOptimize(n);
        ++items;
      }
    }
    if (stream.close() != vx::DosError::ok) state.SkipWithError("close failed");
  }
  state.SetItemsProcessed(items);
}

void run_stdio(benchmark::State& state, bool random) {
  TempFile file;
  unsigned char bytes[512] = {1, 2, 3, 4};
  long items = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.path.c_str(), "r+b");
    if (random) {
      for (const Step& s : random_steps()) {
        std::fseek(f, s.offset, SEEK_SET);
        if (s.write) {
          std::fwrite(bytes, 1, static_cast<std::size_t>(s.size), f);
        } else {
          benchmark::DoNotOptimize(std::fread(bytes, 1, static_cast<std::size_t>(s.size), f));
        }
      }
      items += static_cast<long>(random_steps().size());
    } else {
      while (std::size_t n = std::fread(bytes, 1, sizeof bytes, f)) {
        benchmark::DoNotOptimize(n);
        ++items;
      }
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(items);
}

void BM_RandomHeld(benchmark::State& state) { run_stream(state, true, true); }
void BM_RandomWindows(benchmark::State& state) { run_stream(state, false, true); }
void BM_RandomStdio(benchmark::State& state) { run_stdio(state, true); }
void BM_ReadThroughHeld(benchmark::State& state) { run_stream(state, true, false); }
void BM_ReadThroughWindows(benchmark::State& state) { run_stream(state, false, false); }
void BM_ReadThroughStdio(benchmark::State& state) { run_stdio(state, false); }

BENCHMARK(BM_RandomHeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughHeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughStdio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
