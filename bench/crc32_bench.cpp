// CRC-32 over a 256 MiB buffer: our step (as the checker calls it, and each path on its
// own) against zlib's crc32 and libdeflate's libdeflate_crc32, measured in the same run and
// reported as throughput ratios against libdeflate.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/scan/crc32.h"

namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} << 20;

const std::vector<unsigned char>& buffer() {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> v(kBufferBytes);
    std::mt19937_64 gen(42);
    for (std::size_t i = 0; i < v.size(); i += 8) {
      const std::uint64_t r = gen();
      for (int b = 0; b < 8; ++b) v[i + b] = static_cast<unsigned char>(r >> (8 * b));
    }
    return v;
  }();
  return data;
}

template <typename F>
void run(benchmark::State& state, F crc_of) {
  const auto& data = buffer();
  for (auto _ : state) {
    std::uint32_t crc = crc_of(data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}

void BM_vextrel(benchmark::State& state) {
  run(state, [](const unsigned char* p, std::size_t n) {
    return vx::crc32_update(p, n, vx::kCrc32Start) ^ vx::kCrc32Final;
  });
}
void BM_vextrel_clmul(benchmark::State& state) {
  if (!vx::crc32_path::clmul_available()) {
    state.SkipWithError("no PCLMULQDQ");
    return;
  }
  run(state, [](const unsigned char* p, std::size_t n) {
    return vx::crc32_path::clmul(p, n, vx::kCrc32Start) ^ vx::kCrc32Final;
  });
}
void BM_vextrel_slicing8(benchmark::State& state) {
  run(state, [](const unsigned char* p, std::size_t n) {
    return vx::crc32_path::slicing8(p, n, vx::kCrc32Start) ^ vx::kCrc32Final;
  });
}
void BM_vextrel_bytewise(benchmark::State& state) {
  run(state, [](const unsigned char* p, std::size_t n) {
    return vx::crc32_path::bytewise(p, n, vx::kCrc32Start) ^ vx::kCrc32Final;
  });
}
void BM_zlib(benchmark::State& state) {
  run(state, [](const unsigned char* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32_z(0, p, n));
  });
}
void BM_libdeflate(benchmark::State& state) {
  run(state, [](const unsigned char* p, std::size_t n) { return libdeflate_crc32(0, p, n); });
}

BENCHMARK(BM_libdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vextrel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vextrel_clmul)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vextrel_slicing8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vextrel_bytewise)->Unit(benchmark::kMillisecond);

// Prints the usual table and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred) seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
  }
  void print_ratios() const {
    const auto ref = seconds_.find("BM_libdeflate");
    if (ref == seconds_.end()) return;
    std::printf("\nThroughput relative to libdeflate_crc32 (higher is faster):\n");
    for (const auto& [name, time] : seconds_) {
      std::printf("  %-22s %6.3f\n", name.c_str(), ref->second / time);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Make the buffer before timing starts.
  std::uint32_t check = vx::crc32_update(buffer().data(), buffer().size(), vx::kCrc32Start);
  if ((check ^ vx::kCrc32Final) != libdeflate_crc32(0, buffer().data(), buffer().size())) {
    std::fprintf(stderr, "crc32_update disagrees with libdeflate_crc32\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
