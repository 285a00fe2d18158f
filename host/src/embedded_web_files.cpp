// The embedded front end: static tables of brotli streams, decoded on each
// request into a buffer of the caller's own. Nothing is cached, nothing
// locked; the tables never change.
#include "host/embedded_web_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "host/embedded_tables.hpp"

namespace host {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};

// Text compresses to about a quarter here; starting near the final size
// keeps regrowth (and the copy it costs) to once or twice per file.
constexpr std::size_t kMinimumOutput = 16 * 1024;
constexpr std::size_t kExpectedRatio = 4;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.resize(std::max(kMinimumOutput, stream.size() * kExpectedRatio));
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t written = 0;
  while (true) {
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not the stream we stored.
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: all input is consumed
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

EmbeddedWebFiles EmbeddedWebFiles::from_static_tables() noexcept {
  return EmbeddedWebFiles(EmbeddedFileTable{&generated::files, &generated::find_file},
                          ScriptHashList{&generated::script_hashes},
                          PageHashMap{&generated::find_page_hashes});
}

void EmbeddedWebFiles::on_start(weft::App& /*app*/) {}

std::optional<std::vector<std::uint8_t>> EmbeddedWebFiles::get_file(std::string_view key) const {
  const weft::FileEntry* entry = files_.find(key);
  if (entry == nullptr) return std::nullopt;
  return brotli_decode(entry->data);
}

std::span<const weft::FileEntry> EmbeddedWebFiles::list_files() const { return files_.entries(); }

weft::HashSources EmbeddedWebFiles::hash_sources_for(std::string_view key) const {
  weft::HashSources sources{script_hashes_.entries(), {}};
  if (const auto* page = page_hashes_.find(key)) sources.page = *page;
  return sources;
}

}  // namespace host
