// CRC-32 over a 256 MiB buffer: our step (as the checker calls it, and each path on its
// own) against zlib's crc32 and libdeflate's libdeflate_crc32, measured in the same run and
// reported as throughput ratios against libdeflate. A 256 KiB run beside it shows the speed
// of the step itself, where the whole input sits in the cache and memory does not set the pace.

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
constexpr std::size_t kCachedBytes = std::size_t{256} << 10;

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
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::uint32_t crc = crc_of(data.data(), length);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(length));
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
void BM_vextrel_vpclmul(benchmark::State& state) {
  if (!vx::crc32_path::vpclmul_available()) {
    state.SkipWithError("no VPCLMULQDQ");
    return;
  }
  run(state, [](const unsigned char* p, std::size_t n) {
    return vx::crc32_path::vpclmul(p, n, vx::kCrc32Start) ^ vx::kCrc32Final;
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

BENCHMARK(BM_libdeflate)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_zlib)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vextrel)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vextrel_clmul)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vextrel_vpclmul)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vextrel_slicing8)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vextrel_bytewise)->Arg(kBufferBytes)->Arg(kCachedBytes)->Unit(benchmark::kMicrosecond);

// Prints the usual table and keeps each benchmark's median time per iteration (or its
// single time, without repetitions) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        seconds_[name] = r.GetAdjustedRealTime();
        medians_ = true;
      } else if (r.run_type == Run::RT_Iteration && !medians_) {
        seconds_[name] = r.GetAdjustedRealTime();
      }
    }
  }
  void print_ratios() const {
    std::printf("\nThroughput relative to libdeflate_crc32 of the same length, %s\n"
                "(higher is faster):\n",
                medians_ ? "medians of the repetitions" : "single runs");
    for (const auto& [name, time] : seconds_) {
      const std::string args = name.substr(name.find('/') + 1);
      const auto ref = seconds_.find("BM_libdeflate/" + args);
      if (ref == seconds_.end()) continue;
      std::printf("  %-32s %6.3f\n", name.c_str(), ref->second / time);
    }
  }

 private:
  std::map<std::string, double> seconds_;
  bool medians_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Without arguments: repetitions in random order, so that a change of load on the
  // machine spreads over all contenders instead of falling on one, and medians.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (argc == 1) args.insert(args.end(), {repetitions, interleave, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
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
