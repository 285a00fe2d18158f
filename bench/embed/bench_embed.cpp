// The embed step as a whole (walk, read, parse, hash, compress, generate the
// code) over generated front ends of 1,000 to 10,000 files, reported per
// file; and the perfect hash alone over 10,000 keys. The names mix the kinds
// that make position-based hashes slow: bundler chunks with random hash
// parts, permutations of one another, numbered documents, long shared
// prefixes and non-ASCII names. Contents are small, as most such files are.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codegen.hpp"
#include "frontend.hpp"
#include "perfect_hash.hpp"

namespace {

namespace fs = std::filesystem;

// A front end is written only for these sizes, so every benchmark argument that names a directory
// must be one of them.
constexpr int kSizes[] = {1000, 3000, 10000};

// Names for `count` files plus "/index.html", the same on every run.
std::vector<std::string> file_names(int count) {
  static const char* const kWords[] = {"index", "vendor", "Button", "dialog", "utils", "chunk"};
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  // The fixed seed gives the same names on every call and every run.
  std::mt19937 random(12);
  std::string letters = "AbCdEfGhIj";
  const std::string long_prefix = "/docs/" + std::string(180, 'r') + "/section/";
  // "/index.html" comes first, so count 1000 gives 1001 names.
  std::vector<std::string> names{"/index.html"};
  for (int i = 0; i < count; ++i) {
    // i % 5 spreads the five kinds evenly: 1000 files give 200 of each.
    switch (i % 5) {
      case 0: {
        std::string hash;
        // Eight characters drawn from 64; a second draw below picks one of the six words.
        for (int c = 0; c < 8; ++c) hash += kAlphabet[random() % kAlphabet.size()];
        names.push_back("/assets/" + std::string(kWords[random() % 6]) + "-" + hash + ".js");
        break;
      }
      case 1:
        // Each call steps to the next permutation of ten distinct letters. The 2000 steps at
        // 10,000 files are far fewer than 10!, so these names do not repeat.
        std::next_permutation(letters.begin(), letters.end());
        names.push_back("/assets/chunk-" + letters + ".js");
        break;
      case 2:
        // The index i makes the numbered names unique.
        names.push_back("/cases/tests1-" + std::to_string(i) + ".html");
        break;
      case 3:
        names.push_back(long_prefix + std::to_string(i) + ".txt");
        break;
      default:
        // The literal is split because a hex escape runs on through hex digits, and the 'b' after
        // \xBC would otherwise be read as part of it.
        names.push_back(
            "/locales/\xC3\xBC"
            "bersetzung-" +
            std::to_string(i) + "-\xE6\x97\xA5\xE6\x9C\xAC.json");
        break;
    }
  }
  return names;
}

// The index makes each file's content distinct.
std::string content(const std::string& name, std::size_t i) {
  if (name.ends_with(".html")) {
    return "<!doctype html><title>case " + std::to_string(i) + "</title><p>text</p>\n";
  }
  return "export const value" + std::to_string(i) + " = \"" + name + "\";\n";
}

class Frontends {
 public:
  // The process id in the root's name keeps concurrent runs apart. Every tree is written once,
  // before any benchmark runs.
  Frontends() : root_(fs::temp_directory_path() / ("bench-embed-" + std::to_string(::getpid()))) {
    for (const int size : kSizes) {
      const auto names = file_names(size);
      for (std::size_t i = 0; i < names.size(); ++i) {
        // substr(1) drops the leading '/'. Joining an absolute path would replace dir(size)
        // instead of going under it.
        const fs::path path = dir(size) / names[i].substr(1);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content(names[i], i);
      }
    }
  }
  ~Frontends() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Copying is deleted, so only one object removes the root.
  Frontends(const Frontends&) = delete;
  Frontends& operator=(const Frontends&) = delete;

  [[nodiscard]] fs::path dir(int size) const { return root_ / std::to_string(size); }

 private:
  fs::path root_;
};

// Set in main before any benchmark runs; the benchmarks dereference it without a check.
const Frontends* g_frontends = nullptr;

void per_file(benchmark::State& state, std::int64_t files) {
  state.counters["files"] = static_cast<double>(files);
  // kIsIterationInvariantRate multiplies by iterations and divides by time, and kInvert turns that
  // into seconds per file. For example, 1000 files at 10 ms an iteration give 10 µs.
  state.counters["per_file"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_EmbedStep(benchmark::State& state) {
  const fs::path dir = g_frontends->dir(static_cast<int>(state.range(0)));
  std::size_t files = 0;
  // Each iteration does the whole step from the directory. The file count comes from the last
  // table built, so an error skips the run before counters are set.
  for (auto _ : state) {
    auto tables = kestrel::embed::build_tables(dir);
    if (!tables) {
      state.SkipWithError(tables.error().message.c_str());
      return;
    }
    auto code = kestrel::embed::generate_code(*tables, {});
    if (!code) {
      state.SkipWithError(code.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(code->tables_cpp.data());
    files = tables->files.size();
  }
  per_file(state, static_cast<std::int64_t>(files));
}

void BM_PerfectHash(benchmark::State& state) {
  const auto names = file_names(static_cast<int>(state.range(0)));
  // The keys are views into `names`, which outlives the loop, so only the hash building is timed.
  const std::vector<std::string_view> keys(names.begin(), names.end());
  for (auto _ : state) {
    auto hash = kestrel::embed::build_perfect_hash(keys);
    if (!hash) {
      state.SkipWithError(hash.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(hash->slots.data());
  }
  per_file(state, static_cast<std::int64_t>(keys.size()));
}

BENCHMARK(BM_EmbedStep)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PerfectHash)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The files are written only after arguments are accepted. They are removed when main returns,
  // after Shutdown.
  const Frontends frontends;
  g_frontends = &frontends;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
