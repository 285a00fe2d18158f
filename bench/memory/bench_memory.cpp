// Peak resident memory of the host's UI process while N fetches of one
// large incompressible embedded file are in flight at once, against a bare
// WebKitGTK program serving the same bytes from memory through a custom
// scheme. Alternating runs under a private Xvfb, fresh XDG directories each;
// the page asks the driver for N on a loopback port, fetches, and reports
// the sizes it read; then the program's VmHWM is read and it is ended.
//
//   bench_memory [--rounds R] [N ...]     (default: 3 rounds of N = 10 and 40)
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace {

using namespace std::chrono_literals;
using bench::LoadListener;
using bench::Program;
using bench::Run;
using bench::Xvfb;
using weft::fail;
using weft::Result;

constexpr auto kTimeout = 120s;

struct Options {
  int rounds = 3;
  std::vector<int> counts;
};

Result<int> positive(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < 1)
    return fail("not a positive whole number: \"" + std::string(text) + "\"");
  return value;
}

Result<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = arg == "--rounds" && i + 1 < argc ? positive(argv[++i]) : positive(arg);
    if (!value) return std::unexpected(value.error());
    (arg == "--rounds" ? options.rounds : options.counts.emplace_back()) = *value;
  }
  if (options.counts.empty()) options.counts = {10, 40};
  return options;
}

// Every size the page read must be the whole file.
bool all_whole(std::string_view sizes, int count) {
  const std::string whole = std::to_string(LARGE_BYTES);
  int seen = 0;
  for (std::size_t at = 0; at <= sizes.size(); ++seen) {
    const auto comma = std::min(sizes.find(',', at), sizes.size());
    if (sizes.substr(at, comma - at) != whole) return false;
    at = comma + 1;
  }
  return seen == count;
}

Result<double> peak_with(const Program& program, const Xvfb& xvfb, const LoadListener& listener,
                         int count) {
  auto run = Run::start(program, xvfb);
  if (!run) return std::unexpected(run.error());
  const auto deadline = run->started() + kTimeout;
  const auto explain = [&](const weft::Error& e) {
    return fail(program.name + ": " + e.message + "; its output:\n" + run->output_tail(20));
  };
  if (auto ready = listener.wait(run->pid(), deadline, "/ready", std::to_string(count)); !ready)
    return explain(ready.error());
  auto done = listener.wait(run->pid(), deadline, "/done");
  if (!done) return explain(done.error());
  if (!all_whole(done->body, count))
    return fail(program.name +
                ": the page did not read every body whole: " + done->body.substr(0, 200));
  const double peak = run->peak_mib().value_or(0);
  run->end();
  return peak;
}

Result<void> run(const Options& options) {
  auto stage = bench::Stage::set_up(PROBE_PORT);
  if (!stage) return std::unexpected(stage.error());
  const Program programs[] = {{"host", KESTREL_OPEN_MEMORY, {}},
                              {"bare", BARE_WEBVIEW, {MEMORY_DIST}}};
  std::printf("display %s, %d rounds, a %d MiB file fetched N times at once\n",
              stage->xvfb.display().c_str(), options.rounds, LARGE_BYTES >> 20);

  std::map<int, double> host_peaks;
  for (const int count : options.counts) {
    std::map<std::string, std::vector<double>> peaks;
    for (int round = 0; round < options.rounds; ++round) {
      for (const Program& program : programs) {
        auto peak = peak_with(program, stage->xvfb, stage->listener, count);
        if (!peak) return std::unexpected(peak.error());
        std::printf("N=%d %s #%d: VmHWM %6.1f MiB\n", count, program.name.c_str(), round + 1,
                    *peak);
        std::fflush(stdout);
        peaks[program.name].push_back(*peak);
      }
    }
    const double host = bench::median(peaks["host"]);
    const double bare = bench::median(peaks["bare"]);
    host_peaks[count] = host;
    std::printf("N=%d peak RSS median: host %.1f MiB, bare %.1f MiB, ratio %.3f%s\n", count, host,
                bare, host / bare, count == 10 ? " (target <= 1.25)" : "");
  }
  if (host_peaks.size() > 1) {
    const auto& [n0, p0] = *host_peaks.begin();
    const auto& [n1, p1] = *host_peaks.rbegin();
    std::printf("host peak from N=%d to N=%d: x%.2f for x%.1f the fetches\n", n0, n1, p1 / p0,
                static_cast<double>(n1) / n0);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%s\nusage: bench_memory [--rounds R] [N ...]\n",
                 options.error().message.c_str());
    return 2;
  }
  if (auto done = run(*options); !done) {
    std::fprintf(stderr, "bench_memory: %s\n", done.error().message.c_str());
    return 1;
  }
  return 0;
}
