#pragma once
// The three tables of a front end, before they are written out as code.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "html_page.hpp"
#include "weft/error.hpp"

namespace kestrel::embed {

struct StoredFile {
  std::string key;
  std::vector<std::uint8_t> stream;  // one brotli stream of the stored bytes
};

struct ScriptHash {
  std::string key;
  std::string source;  // "'sha256-...'"
};

struct PageHashes {
  std::string key;
  std::vector<InlineHash> hashes;
};

struct FrontendTables {
  std::vector<StoredFile> files;    // ascending byte order of the key
  std::vector<ScriptHash> scripts;  // key order without regard to case
  std::vector<PageHashes> pages;    // ascending byte order of the key
};

// Reads, hashes and compresses every file under `dir`. ".html" files are
// stored as their serialized document; everything else as is.
weft::Result<FrontendTables> build_tables(const std::filesystem::path& dir);

}  // namespace kestrel::embed
