#pragma once
// The shell's interface for files compiled into the executable.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

class EmbeddedFiles {
 public:
  virtual ~EmbeddedFiles() = default;

  virtual void on_start(App& app) = 0;
  // The whole decompressed file, or nothing when the key is absent or its
  // stream does not decode.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> get_file(
      std::string_view key) const = 0;
  // Every stored entry once, in the table's own order, still compressed.
  [[nodiscard]] virtual std::span<const FileEntry> list_files() const = 0;
  [[nodiscard]] virtual HashSources hash_sources_for(std::string_view key) const = 0;
};

}  // namespace weft
