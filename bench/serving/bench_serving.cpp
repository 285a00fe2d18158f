// Serving every file of a realistic front-end build, embedded the way the host
// embeds its own, through serve() and a read of the body in the engine's
// pieces, against decoding the same brotli streams with plain library calls
// in the same run. The gap between the two is what resolution, headers, the
// policy and streaming cost.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_dist_tables.hpp"
#include "host/embedded_web_files.hpp"
#include "host/host_settings.hpp"
#include "weft/serving.hpp"

namespace {

double g_ratio = 0;

// The size of the pieces the engine reads an answer in.
constexpr std::size_t kEnginePiece = 8192;

weft::Server bench_server() {
  weft::ServeOptions options{"weft://localhost",
                             host::build_host_settings().security.content_security_policy, false};
  return weft::Server(std::make_shared<host::EmbeddedWebFiles>(
                          host::EmbeddedFileTable{&bench_dist::files, &bench_dist::find_file},
                          host::ScriptHashList{&bench_dist::script_hashes},
                          host::PageHashMap{&bench_dist::find_page_hashes}),
                      std::move(options));
}

// One request as the engine makes it: the answer, then its body read to the
// end. Gives the body's size.
std::size_t serve_and_read(const weft::Server& server, std::string_view key) {
  auto answer = server.serve(key);
  std::uint8_t piece[kEnginePiece];
  std::size_t total = 0;
  while (true) {
    auto n = answer->body.read(piece);
    benchmark::DoNotOptimize(piece);
    total += n.value();
    if (*n < sizeof piece) return total;
  }
}

// Decoding the natural minimal way for a reader that takes the file piece by
// piece: one decoder, the library's own allocator, each piece written into
// the same buffer the engine's size. Gives the file's size.
std::size_t raw_decode(std::span<const std::uint8_t> in) {
  BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::uint8_t piece[kEnginePiece];
  std::size_t available_in = in.size();
  const std::uint8_t* next_in = in.data();
  std::size_t total = 0;
  while (true) {
    std::size_t available_out = sizeof piece;
    std::uint8_t* next_out = piece;
    const auto r = BrotliDecoderDecompressStream(s, &available_in, &next_in, &available_out,
                                                 &next_out, nullptr);
    benchmark::DoNotOptimize(piece);
    total += sizeof piece - available_out;
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
  }
  BrotliDecoderDestroyInstance(s);
  return total;
}

void BM_Serve(benchmark::State& state) {
  const auto server = bench_server();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : bench_dist::files()) bytes += serve_and_read(server, entry.key);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(bench_dist::files().size());
}

void BM_RawDecode(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : bench_dist::files()) {
      bytes += raw_decode(entry.data);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(bench_dist::files().size());
}

// Both paths file by file, alternating, so that a change of load on the
// machine during the run falls on both alike.
void BM_ServeOverRaw(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto server = bench_server();
  Clock::duration serve_time{}, raw_time{};
  bool raw_first = false;
  for (auto _ : state) {
    // Whichever goes first pays for bringing the stream into the cache, so
    // the order changes with every round.
    raw_first = !raw_first;
    for (const auto& entry : bench_dist::files()) {
      const auto t0 = Clock::now();
      auto raw = raw_first ? raw_decode(entry.data) : 0;
      const auto t1 = Clock::now();
      auto served = serve_and_read(server, entry.key);
      const auto t2 = Clock::now();
      if (!raw_first) raw = raw_decode(entry.data);
      const auto t3 = Clock::now();
      benchmark::DoNotOptimize(raw);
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
  // the same allocator.
  if (g_ratio > 0) std::printf("serve/raw: %.3f (target <= 1.05)\n", g_ratio);
  if (reporter.separate_ratio() > 0) {
    std::printf("serve/raw in separate runs: %.3f\n", reporter.separate_ratio());
  }
  return 0;
}
