// FileStream's two buffering backends against stdio over a 10 MB file: random 1-5 byte reads
// and 4-500 byte writes anywhere in the file (the duplicate store's jumps between buckets),
// a front-to-back read in 512-byte pieces (a copy), and one byte changed in every 4 KiB block
// in a scattered order (a run that changes nearly every block of a store: each block loaded
// by a jump, so the held blocks lie in no order in memory, and all of them written back at
// the close). Each iteration opens the file, runs the steps and closes it, so the write-back
// at the close is counted. stdio (fseek + fread/fwrite on one FILE*) is the reference
// measured in the same run.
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

enum class Work { random, read_through, every_block };

// Block numbers of the file in a scattered order (a stride prime to the count).
long scattered_block(long i) {
  constexpr long kBlocks = kFileSize / 4096;
  return (i * 7919) % kBlocks;
}

void run_stream(benchmark::State& state, bool held, Work work) {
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
    if (work == Work::random) {
      for (const Step& s : random_steps()) {
        stream.seek(s.offset);
        if (s.write) {
          stream.write(bytes, static_cast<std::size_t>(s.size));
        } else {
          benchmark::DoNotOptimize(stream.read(bytes, static_cast<std::size_t>(s.size)));
        }
      }
      items += static_cast<long>(random_steps().size());
    } else if (work == Work::every_block) {
      for (long i = 0; i < kFileSize / 4096; ++i) {
        stream.seek(scattered_block(i) * 4096 + 10);
        stream.write(bytes, 1);
        ++items;
      }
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

void run_stdio(benchmark::State& state, Work work) {
  TempFile file;
  unsigned char bytes[512] = {1, 2, 3, 4};
  long items = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.path.c_str(), "r+b");
    if (work == Work::random) {
      for (const Step& s : random_steps()) {
        std::fseek(f, s.offset, SEEK_SET);
        if (s.write) {
          std::fwrite(bytes, 1, static_cast<std::size_t>(s.size), f);
        } else {
          benchmark::DoNotOptimize(std::fread(bytes, 1, static_cast<std::size_t>(s.size), f));
        }
      }
      items += static_cast<long>(random_steps().size());
    } else if (work == Work::every_block) {
      for (long i = 0; i < kFileSize / 4096; ++i) {
        std::fseek(f, scattered_block(i) * 4096 + 10, SEEK_SET);
        std::fwrite(bytes, 1, 1, f);
        ++items;
      }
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

void BM_RandomHeld(benchmark::State& state) { run_stream(state, true, Work::random); }
void BM_RandomWindows(benchmark::State& state) { run_stream(state, false, Work::random); }
void BM_RandomStdio(benchmark::State& state) { run_stdio(state, Work::random); }
void BM_ReadThroughHeld(benchmark::State& state) { run_stream(state, true, Work::read_through); }
void BM_ReadThroughWindows(benchmark::State& state) {
  run_stream(state, false, Work::read_through);
}
void BM_ReadThroughStdio(benchmark::State& state) { run_stdio(state, Work::read_through); }
void BM_EveryBlockHeld(benchmark::State& state) { run_stream(state, true, Work::every_block); }
void BM_EveryBlockWindows(benchmark::State& state) {
  run_stream(state, false, Work::every_block);
}
void BM_EveryBlockStdio(benchmark::State& state) { run_stdio(state, Work::every_block); }

BENCHMARK(BM_RandomHeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughHeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryBlockHeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryBlockWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryBlockStdio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
