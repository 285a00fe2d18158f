#pragma once
// The host's embedded front end, as the shell's EmbeddedFiles.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "weft/embedded.hpp"

namespace host {

// Exact lookup over a static table of brotli streams.
struct EmbeddedFileTable {
  std::span<const weft::FileEntry> (*entries)() noexcept;
  const weft::FileEntry* (*find)(std::string_view) noexcept;
};
struct ScriptHashList {
  std::span<const weft::HashSource> (*entries)() noexcept;
};
struct PageHashMap {
  const std::span<const weft::HashSource>* (*find)(std::string_view) noexcept;
};

// Three views of read-only tables; owns nothing, copies no file data.
class EmbeddedWebFiles final : public weft::EmbeddedFiles {
 public:
  EmbeddedWebFiles(EmbeddedFileTable files, ScriptHashList script_hashes, PageHashMap page_hashes)
      : files_(files), script_hashes_(script_hashes), page_hashes_(page_hashes) {}

  void on_start(weft::App& app) override;
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get_file(
      std::string_view key) const override;
  [[nodiscard]] std::unique_ptr<weft::FileReader> open_file(std::string_view key) const override;
  [[nodiscard]] std::span<const weft::FileEntry> list_files() const override;
  [[nodiscard]] weft::HashSources hash_sources_for(std::string_view key) const override;

 private:
  EmbeddedFileTable files_;
  ScriptHashList script_hashes_;
  PageHashMap page_hashes_;
};

// Decodes one brotli stream as it is read; `name` is for error messages.
std::unique_ptr<weft::FileReader> brotli_reader(std::span<const std::uint8_t> stream,
                                                std::string_view name);

// Decodes one whole brotli stream; nothing when it does not decode.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace host
