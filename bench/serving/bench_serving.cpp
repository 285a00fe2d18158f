// Serving every file of a realistic front-end build through serve(), against
// decoding the same brotli streams with plain library calls in the same run.
// The gap between the two is what resolution, headers and the policy cost.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/embedded_tables.hpp"
#include "host/embedded_web_files.hpp"
#include "weft/serving.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHostPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' "
    "https://fonts.googleapis.com; font-src 'self' https://fonts.gstatic.com; img-src 'self' "
    "data: blob: https:; connect-src 'self' http: https: data: blob: ws: wss:; frame-ancestors "
    "'none'; base-uri 'self'; form-action 'self'";

// The tables the embed step would generate for the folder, built at start-up.
struct Tables {
  std::vector<std::string> keys;
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<weft::FileEntry> entries;
  std::vector<std::string> hash_texts;
  std::vector<weft::HashSource> script_hashes;
  std::map<std::string, std::span<const weft::HashSource>, std::less<>> pages;
  std::size_t original_bytes = 0;
};

Tables* g_tables = nullptr;
double g_ratio = 0;

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
  std::size_t size = out.size();
  BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, data.size(), data.data(), &size, out.data());
  out.resize(size);
  return out;
}

std::string script_hash(std::span<const std::uint8_t> data) {
  std::string lf;
  lf.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
    lf += static_cast<char>(data[i]);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(lf.data(), lf.size(), digest, &n, EVP_sha256(), nullptr);
  unsigned char b64[64];
  const int m = EVP_EncodeBlock(b64, digest, static_cast<int>(n));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(m)) + "'";
}

std::string lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  });
  return s;
}

std::unique_ptr<Tables> build_tables(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    files.emplace("/" + e.path().lexically_relative(root).generic_string(), read_file(e.path()));
  }
  auto t = std::make_unique<Tables>();
  std::vector<std::string> scripts;
  for (const auto& [key, body] : files) {
    t->keys.push_back(key);
    t->streams.push_back(compress(body));
    t->original_bytes += body.size();
    if (key.ends_with(".js")) scripts.push_back(key);
  }
  for (std::size_t i = 0; i < t->keys.size(); ++i)
    t->entries.push_back({t->keys[i], t->streams[i]});
  std::ranges::sort(scripts, {}, [](const std::string& k) { return lower(k); });
  t->hash_texts.reserve(scripts.size());
  for (const auto& key : scripts) {
    t->hash_texts.push_back(script_hash(files.at(key)));
    t->script_hashes.push_back({weft::HashKind::script, t->hash_texts.back()});
  }
  // The build's HTML documents hold no inline script or style.
  for (const auto& key : t->keys) {
    if (key.ends_with(".html")) t->pages.emplace(key, std::span<const weft::HashSource>{});
  }
  return t;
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
  const auto files = host::EmbeddedWebFiles::from_static_tables();
  const weft::ServeOptions options{"weft://localhost", std::string(kHostPolicy), false};
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& key : g_tables->keys) {
      auto r = weft::serve(files, key, options);
      benchmark::DoNotOptimize(r);
      bytes += r->body.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(g_tables->keys.size());
}

void BM_RawDecode(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : g_tables->entries) {
      auto out = raw_decode(entry.data);
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(g_tables->entries.size());
}

// Both paths file by file, alternating, so that a change of load on the
// machine during the run falls on both alike.
void BM_ServeOverRaw(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto files = host::EmbeddedWebFiles::from_static_tables();
  const weft::ServeOptions options{"weft://localhost", std::string(kHostPolicy), false};
  Clock::duration serve_time{}, raw_time{};
  bool raw_first = false;
  for (auto _ : state) {
    // Whichever goes first pays for bringing the stream into the cache, so
    // the order changes with every round.
    raw_first = !raw_first;
    for (const auto& entry : g_tables->entries) {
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

}  // namespace

namespace host::generated {

std::span<const weft::FileEntry> files() noexcept { return g_tables->entries; }

const weft::FileEntry* find_file(std::string_view key) noexcept {
  const auto& entries = g_tables->entries;
  auto it = std::ranges::lower_bound(entries, key, {}, &weft::FileEntry::key);
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

std::span<const weft::HashSource> script_hashes() noexcept { return g_tables->script_hashes; }

const std::span<const weft::HashSource>* find_page_hashes(std::string_view key) noexcept {
  auto it = g_tables->pages.find(key);
  return it == g_tables->pages.end() ? nullptr : &it->second;
}

}  // namespace host::generated

int main(int argc, char** argv) {
  auto tables = build_tables(KESTREL_BENCH_DIST);
  g_tables = tables.get();
  std::printf("bench-dist: %zu files, %zu bytes, %zu script hashes\n", tables->keys.size(),
              tables->original_bytes, tables->script_hashes.size());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_ratio > 0) std::printf("serve/raw: %.3f (target <= 1.10)\n", g_ratio);
  return 0;
}
