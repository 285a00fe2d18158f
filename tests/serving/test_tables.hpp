#pragma once
// A small front end held in memory, in the shape the embed step generates:
// real brotli streams (quality 9, 22-bit window) and real SHA-256 sources.
// The same tables stand behind host::generated in these tests.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/embedded.hpp"

namespace serving_test {

std::vector<std::uint8_t> bytes_of(std::string_view text);
std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> data, int window_bits = 22);
// "'sha256-" + base64(SHA-256(text with CR LF turned into LF)) + "'".
std::string script_hash_source(std::string_view text);

struct TestTables {
  // Every file's original contents, by key; streams that do not decode
  // have none.
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> originals;
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<std::string> keys;
  std::vector<weft::FileEntry> entries;  // ascending key order
  std::vector<std::string> hash_texts;
  std::vector<weft::HashSource> script_hashes;
  std::map<std::string, std::vector<weft::HashSource>, std::less<>> pages;
  std::map<std::string, std::span<const weft::HashSource>, std::less<>> page_spans;
};

const TestTables& tables();

// Keys in the table whose streams are broken on purpose.
inline constexpr std::string_view kTruncatedKey = "/guide.html";
inline constexpr std::string_view kTrailingGarbageKey = "/extra.js";
inline constexpr std::string_view kGarbageKey = "/corrupt.bin";

// Streams that decode past the sniffed head and then break: cut short, and
// followed by a stray byte.
inline constexpr std::string_view kLateTruncatedKey = "/late-truncated.bin";
inline constexpr std::string_view kLateTrailingKey = "/late-trailing.bin";

// The policy as the host's settings configure it.
std::string host_policy();

}  // namespace serving_test
