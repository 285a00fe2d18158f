/*
 * Builds, once and on first use, an in-memory front end: the original files, their brotli streams,
 * deliberately broken streams, key-sorted entries, and script and page hash sources. It then
 * defines `host::generated`'s lookup functions over those tables, so the real serving code reads
 * this test data. `tables()` holds the single instance that every test and every lookup shares.
 */
#include "test_tables.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <utility>

#include "hashes.hpp"
#include "host/embedded_tables.hpp"
#include "host/host_settings.hpp"

namespace serving_test {

// Copies each character as one byte, with no encoding step.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> data, int window_bits) {
  // The buffer is sized to Brotli's worst-case bound plus 64 bytes of slack. `size` is passed in
  // as the capacity and comes back as the bytes written, so the resize trims to the real stream.
  // Failure throws instead of returning a partial stream.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(9, window_bits, BROTLI_MODE_GENERIC, data.size(), data.data(), &size,
                             out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string script_hash_source(std::string_view text) {
  return kestrel::embed::script_file_hash(text);
}

namespace {

// Lowers ASCII letters only, by adding 0x20. The lambda takes `unsigned char` so bytes at or above
// 0x80 pass through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  });
  return out;
}

TestTables build() {
  TestTables t;
  std::map<std::string, std::vector<std::uint8_t>> files;
  auto text = [&](std::string key, std::string_view body) {
    // `emplace` ignores a second insertion under the same key, so the first body given for a key
    // wins.
    files.emplace(std::move(key), bytes_of(body));
  };
  text("/index.html",
       "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\">"
       "<script src=\"/theme-init.js\"></script>"
       "<script type=\"module\" crossorigin=\"\" src=\"/assets/card-DBSGMtzz.js\"></script>"
       "<link rel=\"stylesheet\" crossorigin=\"\" href=\"/assets/index-DRzaonEK.css\">"
       "</head><body><div id=\"root\"></div></body></html>");
  text("/assets/card-DBSGMtzz.js", "export function card(){return\"card\"}\n");
  text("/assets/Badge-x1.js", "export const badge=1;\n");
  text("/assets/index-DRzaonEK.css", "body{margin:0}\n");
  text("/theme-init.js", "document.documentElement.dataset.theme='dark';\r\n");
  text("/robots.txt", "User-agent: *\nAllow: /\n");
  text("/_headers", "/*\n  X-Frame-Options: DENY\n");
  text("/placeholder.svg",
       "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" "
       "height=\"1\"></svg>");
  text("/docs/index.html", "<!DOCTYPE html><html><head><title>Docs</title></head></html>");
  text("/about.html", "<!DOCTYPE html><html><head><title>About</title></head></html>");
  text("/guide/index.html", "<!DOCTYPE html><html><head><title>Guide</title></head></html>");
  text("/data.json", "{\"a\":1}");
  files.emplace("/favicon.ico",
                std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x10, 0x10, 0x00,
                                          0x00, 0x01, 0x00, 0x20, 0x00, 0x04, 0x00, 0x00, 0x00,
                                          0x16, 0x00, 0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF});
  files.emplace("/app-icon.png",
                std::vector<std::uint8_t>{0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A,
                                          0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',
                                          0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01});
  // Large enough to make the decoder's output grow several times.
  std::string big;
  // Appends numbered lines until the text reaches 3u << 20 = 3,145,728 bytes. `i % 97` makes the
  // line text repeat, so it compresses well.
  for (int i = 0; big.size() < (3u << 20); ++i) big += "line " + std::to_string(i % 97) + "\n";
  text("/big.txt", big);
  std::vector<std::uint8_t> noise(200 * 1024);
  // A fixed seed makes the 200 KiB of noise, and the words drawn after it from the same engine,
  // identical on every run.
  std::mt19937 rng(7);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  files.emplace("/assets/noise.bin", std::move(noise));
  // Text that compresses but does not collapse: its stream is long, and its
  // meta-blocks give output as they go.
  std::string words;
  while (words.size() < (256u << 10)) {
    // Each word has 2 to 9 letters (2 + 0..7), and roughly one separator in 12 is a newline.
    for (auto n = 2 + rng() % 8; n > 0; --n) words += static_cast<char>('a' + rng() % 26);
    words += rng() % 12 == 0 ? '\n' : ' ';
  }
  text("/words.txt", words);

  std::map<std::string, std::vector<std::uint8_t>> streams;
  for (const auto& [key, body] : files) streams.emplace(key, brotli_compress(body));
  // Only decodable files get originals. The broken streams below go into `streams` alone.
  t.originals.insert(files.begin(), files.end());

  auto truncated = brotli_compress(bytes_of("<!DOCTYPE html><title>Guide, old</title>"));
  // Halving a complete stream leaves it cut inside its data.
  truncated.resize(truncated.size() / 2);
  streams.emplace(std::string(kTruncatedKey), std::move(truncated));
  auto trailing = brotli_compress(bytes_of("export const extra = 1;\n"));
  // One stray byte after a complete, valid stream.
  trailing.push_back('x');
  streams.emplace(std::string(kTrailingGarbageKey), std::move(trailing));
  streams.emplace(std::string(kGarbageKey), bytes_of("this is not a brotli stream at all"));
  // The decoder fills its whole window before it gives anything, so a
  // stream cut short fails at the first read unless the cut lies more than
  // a window in: these have a small one.
  auto late = brotli_compress(files.at("/words.txt"), 16);
  late.resize(late.size() * 3 / 4);
  streams.emplace(std::string(kLateTruncatedKey), std::move(late));
  late = brotli_compress(files.at("/words.txt"), 16);
  late.push_back(0);
  streams.emplace(std::string(kLateTrailingKey), std::move(late));

  // `streams` is a `std::map`, so keys arrive in ascending order. `find_file`'s binary search
  // needs that order.
  for (auto& [key, stream] : streams) {
    t.keys.push_back(key);
    t.streams.push_back(std::move(stream));
  }
  // Entries are made only after `keys` and `streams` have stopped growing.
  for (std::size_t i = 0; i < t.keys.size(); ++i) {
    t.entries.push_back({t.keys[i], t.streams[i]});
  }

  // One source per ".js" file that the embed step would see, by key
  // without regard to case.
  std::vector<std::string> scripts;
  // Only decodable files are scanned, so the broken "/extra.js" gets no hash.
  for (const auto& [key, body] : files) {
    if (key.ends_with(".js")) scripts.push_back(key);
  }
  // Sorting by lowered key means that "/assets/Z.js" would follow "/assets/a.js", although plain
  // byte order would put it first.
  std::ranges::sort(scripts, {}, [](const std::string& k) { return lower(k); });
  // Room for every script source plus the two inline sources pushed after them.
  t.hash_texts.reserve(scripts.size() + 2);
  for (const auto& key : scripts) {
    const auto& body = files.at(key);
    t.hash_texts.push_back(
        script_hash_source({reinterpret_cast<const char*>(body.data()), body.size()}));
  }
  t.hash_texts.push_back(script_hash_source("console.log('inline')"));
  t.hash_texts.push_back(script_hash_source("h1{color:red}"));
  // Only the first `scripts.size()` texts become script hashes. The two inline texts serve only
  // the docs page.
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    t.script_hashes.push_back({weft::HashKind::script, t.hash_texts[i]});
  }
  t.pages["/index.html"] = {};
  t.pages["/guide/index.html"] = {};
  // The docs page's sources sit at indices `scripts.size()` and `scripts.size() + 1` of
  // `hash_texts`.
  t.pages["/docs/index.html"] = {
      {weft::HashKind::script, t.hash_texts[scripts.size()]},
      {weft::HashKind::style, t.hash_texts[scripts.size() + 1]},
  };
  // Spans point into the lists in `t.pages`. Map nodes do not move on later insertions.
  for (const auto& [key, list] : t.pages) t.page_spans.emplace(key, list);
  return t;
}

}  // namespace

// Gives "" when the host configures no policy.
std::string host_policy() {
  return host::build_host_settings().security.content_security_policy.value_or("");
}

const TestTables& tables() {
  // Function-local static initialization is thread-safe, so the streaming tests' threads can make
  // the first call concurrently.
  static const TestTables t = build();
  return t;
}

}  // namespace serving_test

// The generated tables' interface, over the test tables.
namespace host::generated {

std::span<const weft::FileEntry> files() noexcept { return serving_test::tables().entries; }

const weft::FileEntry* find_file(std::string_view key) noexcept {
  const auto& entries = serving_test::tables().entries;
  // Binary search over the key-sorted entries. "/about" lands on "/about.html", fails the equality
  // check and gives nullptr.
  auto it = std::ranges::lower_bound(entries, key, {}, &weft::FileEntry::key);
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

std::span<const weft::HashSource> script_hashes() noexcept {
  return serving_test::tables().script_hashes;
}

// Gives nullptr for a page with no list, such as "/about.html". Listed pages with no hashes give
// an empty span.
const std::span<const weft::HashSource>* find_page_hashes(std::string_view key) noexcept {
  const auto& pages = serving_test::tables().page_spans;
  auto it = pages.find(key);
  return it == pages.end() ? nullptr : &it->second;
}

}  // namespace host::generated
