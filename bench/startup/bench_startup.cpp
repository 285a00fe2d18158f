// Start-up time and peak memory of the host against a bare WebKitGTK
// program serving the same front end. Alternating runs under a private
// Xvfb; each is timed from fork to the arrival of the page's report of its
// load event on a loopback port, then its VmHWM is read and it is ended.
//
//   bench_startup [--pairs N]        (or KESTREL_STARTUP_PAIRS=N; default 7)
//
// Every run gets fresh, empty XDG data, cache and config directories, so no
// run profits from a previous run's web caches or storage. One untimed pair
// runs first so that both programs start with their files in the page cache.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "weft/error.hpp"

namespace {

using namespace std::chrono_literals;
using bench::Clock;
using bench::LoadListener;
using bench::Program;
using bench::Run;
using bench::Xvfb;
using weft::fail;
using weft::Result;

constexpr int kDefaultPairs = 7;
constexpr auto kLoadTimeout = 60s;
// After the load event the page may still be settling (lazy chunks, first
// paint); both programs get the same pause before their memory is read.
constexpr auto kSettle = 500ms;

double to_ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Sample {
  double startup_ms = 0;
  double page_ms = 0;  // the page's own clock at its load event
  double hwm_mib = 0;  // VmHWM just before the program is ended
  double maxrss_mib = 0;
};

Result<Sample> run_once(const Program& program, const Xvfb& xvfb, const LoadListener& listener) {
  auto run = Run::start(program, xvfb);
  if (!run) return std::unexpected(run.error());
  auto arrival = listener.wait(run->pid(), run->started() + kLoadTimeout, "/loaded");
  if (!arrival)
    return fail(program.name + ": " + arrival.error().message + "; its output:\n" +
                run->output_tail(20));
  std::this_thread::sleep_for(kSettle);
  Sample sample;
  sample.startup_ms = to_ms(arrival->at - run->started());
  sample.page_ms = std::strtod(arrival->body.c_str(), nullptr);
  sample.hwm_mib = run->peak_mib().value_or(0);
  sample.maxrss_mib = run->end();
  return sample;
}

Result<int> pair_count(int argc, char** argv) {
  std::optional<std::string_view> text;
  if (const char* env = std::getenv("KESTREL_STARTUP_PAIRS")) text = env;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--pairs" && i + 1 < argc) {
      text = argv[++i];
    } else if (arg.starts_with("--pairs=")) {
      text = arg.substr(8);
    } else {
      return fail("usage: bench_startup [--pairs N]   (or KESTREL_STARTUP_PAIRS=N)");
    }
  }
  if (!text) return kDefaultPairs;
  int pairs = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), pairs);
  if (ec != std::errc{} || end != text->data() + text->size() || pairs < 1)
    return fail("the number of pairs must be a positive whole number, not \"" + std::string(*text) +
                "\"");
  return pairs;
}

Result<void> run(int pairs) {
  auto stage = bench::Stage::set_up(PROBE_PORT);
  if (!stage) return std::unexpected(stage.error());
  const Program programs[] = {{"host", KESTREL_OPEN_BENCH, {}},
                              {"bare", BARE_WEBVIEW, {PROBE_DIST}}};
  std::printf("display %s, %d pairs after one warm-up pair, fresh XDG directories per run\n",
              stage->xvfb.display().c_str(), pairs);

  std::map<std::string, std::vector<Sample>> samples;
  for (int round = 0; round <= pairs; ++round) {
    for (const Program& program : programs) {
      auto sample = run_once(program, stage->xvfb, stage->listener);
      if (!sample) return std::unexpected(sample.error());
      if (round == 0) continue;  // warm-up
      std::printf(
          "%s #%d: start-up %7.1f ms (page clock %6.1f ms), VmHWM %6.1f MiB, "
          "ru_maxrss %6.1f MiB\n",
          program.name.c_str(), round, sample->startup_ms, sample->page_ms, sample->hwm_mib,
          sample->maxrss_mib);
      std::fflush(stdout);
      samples[program.name].push_back(*sample);
    }
  }

  const auto med = [&](const std::string& name, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& s : samples[name]) values.push_back(s.*field);
    return bench::median(values);
  };
  const double host_ms = med("host", &Sample::startup_ms);
  const double bare_ms = med("bare", &Sample::startup_ms);
  const double host_page = med("host", &Sample::page_ms);
  const double bare_page = med("bare", &Sample::page_ms);
  const double host_mib = med("host", &Sample::hwm_mib);
  const double bare_mib = med("bare", &Sample::hwm_mib);
  std::vector<double> pair_ratios;
  for (std::size_t i = 0; i < samples["host"].size(); ++i)
    pair_ratios.push_back(samples["host"][i].startup_ms / samples["bare"][i].startup_ms);
  const auto [low, high] = std::ranges::minmax(pair_ratios);
  const double startup_ratio = host_ms / bare_ms;
  const double memory_ratio = host_mib / bare_mib;
  std::printf("page clock at load median: host %.1f ms, bare %.1f ms\n", host_page, bare_page);
  std::printf("start-up ratio per pair: median %.3f, lowest %.3f, highest %.3f\n",
              bench::median(pair_ratios), low, high);
  std::printf("startup median: host %.1f ms, bare %.1f ms, ratio %.3f\n", host_ms, bare_ms,
              startup_ratio);
  std::printf("peak RSS: host %.1f MiB, bare %.1f MiB, ratio %.3f\n", host_mib, bare_mib,
              memory_ratio);
  std::printf("targets (ratio <= 1.10): start-up %s, memory %s\n",
              startup_ratio <= 1.10 ? "met" : "missed", memory_ratio <= 1.10 ? "met" : "missed");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto pairs = pair_count(argc, argv);
  if (!pairs) {
    std::fprintf(stderr, "%s\n", pairs.error().message.c_str());
    return 2;
  }
  if (auto done = run(*pairs); !done) {
    std::fprintf(stderr, "bench_startup: %s\n", done.error().message.c_str());
    return 1;
  }
  return 0;
}
