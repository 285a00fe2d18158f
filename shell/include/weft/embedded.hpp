#pragma once
// The shell's interface for files compiled into the executable.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "weft/error.hpp"

namespace weft {

class App;

enum class HashKind : std::uint8_t { script, style };

// One source expression of a content security policy, e.g. 'sha256-…'.
struct HashSource {
  HashKind kind;
  std::string_view text;
};

// One stored file: its key ("/assets/x.js") and its brotli stream.
struct FileEntry {
  std::string_view key;
  std::span<const std::uint8_t> data;
};

// The hash sources of one HTML document: every script file's, then the
// document's own inline ones. Two views of static tables; nothing is copied.
struct HashSources {
  std::span<const HashSource> scripts;
  std::span<const HashSource> page;

  template <typename F>
  void for_each(F&& f) const {
    for (const auto& h : scripts) f(h);
    for (const auto& h : page) f(h);
  }
  [[nodiscard]] std::size_t size() const noexcept { return scripts.size() + page.size(); }
};

// One stored file, decoded as it is read, so that a file in flight costs
// the decoder's window and not the whole file. One reader serves one thread
// at a time; it may move to another thread between reads.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Fills `out` from the front and gives the count written: short only at
  // the end of the file, 0 once the end has been given. An error when the
  // stored stream does not decode (corrupt, cut short, or followed by other
  // bytes); the reader gives nothing after that.
  [[nodiscard]] virtual Result<std::size_t> read(std::span<std::uint8_t> out) = 0;
};

// The rest of the file, from where the reader stands.
Result<std::vector<std::uint8_t>> read_to_end(FileReader& reader);

class EmbeddedFiles {
 public:
  virtual ~EmbeddedFiles() = default;

  virtual void on_start(App& app) = 0;
  // The whole decompressed file, or nothing when the key is absent or its
  // stream does not decode.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> get_file(
      std::string_view key) const = 0;
  // A reader at the file's start, or nothing when the key is absent. Nothing
  // is decoded yet, so this is also the cheap test of whether a key exists.
  [[nodiscard]] virtual std::unique_ptr<FileReader> open_file(std::string_view key) const = 0;
  // Every stored entry once, in the table's own order, still compressed.
  [[nodiscard]] virtual std::span<const FileEntry> list_files() const = 0;
  [[nodiscard]] virtual HashSources hash_sources_for(std::string_view key) const = 0;
};

}  // namespace weft
