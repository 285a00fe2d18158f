// Serving every file of a realistic front-end build, embedded the way the host
// embeds its own, through serve(), against decoding the same brotli streams
// with plain library calls in the same run. The gap between the two is what
// resolution, headers and the policy cost.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_dist_tables.hpp"
#include "host/embedded_web_files.hpp"
#include "weft/serving.hpp"

namespace {

constexpr std::string_view kHostPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' "
    "https://fonts.googleapis.com; font-src 'self' https://fonts.gstatic.com; img-src 'self' "
    "data: blob: https:; connect-src 'self' http: https: data: blob: ws: wss:; frame-ancestors "
    "'none'; base-uri 'self'; form-action 'self'";

double g_ratio = 0;

host::EmbeddedWebFiles bench_files() {
  return host::EmbeddedWebFiles({&bench_dist::files, &bench_dist::find_file},
                                {&bench_dist::script_hashes}, {&bench_dist::find_page_hashes});
}

// Decoding the natural minimal way: one stream into a buffer that doubles
// when full. It starts at the size get_file starts at, so that the ratio
// shows what serving adds, not a different guess of the size.
std::vector<std::uint8_t> raw_decode(std::span<const std::uint8_t> in) {
  BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::vector<std::uint8_t> out(std::max<std::size_t>(16 * 1024, in.size() * 4));
  std::size_t available_in = in.size();
  const std::uint8_t* next_in = in.data();
  std::size_t pos = 0;
  while (true) {
    std::size_t available_out = out.size() - pos;
    std::uint8_t* next_out = out.data() + pos;
    const auto r = BrotliDecoderDecompressStream(s, &available_in, &next_in, &available_out,
                                                 &next_out, nullptr);
    pos = out.size() - available_out;
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
    out.resize(out.size() * 2);
  }
  out.resize(pos);
  BrotliDecoderDestroyInstance(s);
  return out;
}

void BM_Serve(benchmark::State& state) {
  const auto files = bench_files();
  const weft::ServeOptions options{"weft://localhost", std::string(kHostPolicy), false};
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : bench_dist::files()) {
      auto r = weft::serve(files, entry.key, options);
      benchmark::DoNotOptimize(r);
      bytes += r->body.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(bench_dist::files().size());
}

void BM_RawDecode(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : bench_dist::files()) {
      auto out = raw_decode(entry.data);
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(bench_dist::files().size());
}

// Both paths file by file, alternating, so that a change of load on the
// machine during the run falls on both alike.
void BM_ServeOverRaw(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto files = bench_files();
  const weft::ServeOptions options{"weft://localhost", std::string(kHostPolicy), false};
  Clock::duration serve_time{}, raw_time{};
  bool raw_first = false;
  for (auto _ : state) {
    // Whichever goes first pays for bringing the stream into the cache, so
    // the order changes with every round.
    raw_first = !raw_first;
    for (const auto& entry : bench_dist::files()) {
      const auto t0 = Clock::now();
      auto raw = raw_first ? raw_decode(entry.data) : std::vector<std::uint8_t>{};
      const auto t1 = Clock::now();
      auto served = weft::serve(files, entry.key, options);
      const auto t2 = Clock::now();
      if (!raw_first) raw = raw_decode(entry.data);
      const auto t3 = Clock::now();
      benchmark::DoNotOptimize(raw.data());
      benchmark::DoNotOptimize(served);
      raw_time += raw_first ? t1 - t0 : t3 - t2;
      serve_time += t2 - t1;
    }
  }
  g_ratio = std::chrono::duration<double>(serve_time) / std::chrono::duration<double>(raw_time);
  state.counters["serve/raw"] = g_ratio;
}

BENCHMARK(BM_RawDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServeOverRaw)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of the two separate runs.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const auto& name = run.run_name.function_name;
        if (name == "BM_Serve") serve_ = run.GetAdjustedRealTime();
        if (name == "BM_RawDecode") raw_ = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  [[nodiscard]] double separate_ratio() const { return raw_ > 0 ? serve_ / raw_ : 0; }

 private:
  double serve_ = 0;
  double raw_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("bench-dist: %zu files, %zu script hashes\n", bench_dist::files().size(),
              bench_dist::script_hashes().size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The alternating run is the measure: both paths see the same machine and
  // the same allocator. The separate runs also show what get_file saves by
  // keeping the decoder's memory.
  if (g_ratio > 0) std::printf("serve/raw: %.3f (target <= 1.10)\n", g_ratio);
  if (reporter.separate_ratio() > 0) {
    std::printf("serve/raw in separate runs: %.3f\n", reporter.separate_ratio());
  }
  return 0;
}
