// The embedded front end: static tables of brotli streams, decoded as the
// engine reads them. No decoded file is kept and nothing is locked; the
// tables never change.
#include "host/embedded_web_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace host {
namespace {

constexpr std::size_t kInputPiece = 16 * 1024;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};

// One decoder per reader, with the allocator's own memory: a reader moves
// between the engine's worker threads, so nothing of it may be per thread.
// Its largest block, the window, is freed as soon as the stream ends.
class BrotliReader final : public weft::FileReader {
 public:
  BrotliReader(std::span<const std::uint8_t> stream, std::string_view name)
      : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)),
        rest_(stream),
        name_(name),
        reason_(state_ ? "" : "no memory for its decoder") {}

  weft::Result<std::size_t> read(std::span<std::uint8_t> out) override {
    if (!state_) return ended_ ? weft::Result<std::size_t>(0) : failure();
    std::size_t available_out = out.size();
    std::uint8_t* next_out = out.data();
    while (available_out > 0) {
      // Given the whole stream, the decoder would fill its window before it
      // gives a byte; in pieces, it stops soon after the output it was asked for.
      std::size_t available_in = std::min(rest_.size(), kInputPiece);
      const std::uint8_t* next_in = rest_.data();
      const auto result = BrotliDecoderDecompressStream(state_.get(), &available_in, &next_in,
                                                        &available_out, &next_out, nullptr);
      const auto consumed = static_cast<std::size_t>(next_in - rest_.data());
      rest_ = rest_.subspan(consumed);
      if (result == BROTLI_DECODER_RESULT_SUCCESS) {
        // Bytes after the end of the stream mean it is not the stream we stored.
        if (!rest_.empty()) return fail("it goes on after its end");
        state_.reset();
        ended_ = true;
        break;
      }
      if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && rest_.empty())
        return fail("it is cut short");
      if (result == BROTLI_DECODER_RESULT_ERROR)
        return fail(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_.get())));
      // A worker thread must never spin on a decoder that takes nothing.
      if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == 0)
        return fail("the decoder stopped taking input");
    }
    return out.size() - available_out;
  }

 private:
  weft::Result<std::size_t> fail(std::string reason) {
    state_.reset();
    reason_ = std::move(reason);
    return failure();
  }
  [[nodiscard]] weft::Result<std::size_t> failure() const {
    return weft::fail("the embedded file " + std::string(name_) + " does not decode: " + reason_);
  }

  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state_;
  std::span<const std::uint8_t> rest_;  // input not yet consumed
  std::string_view name_;
  std::string reason_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<weft::FileReader> brotli_reader(std::span<const std::uint8_t> stream,
                                                std::string_view name) {
  return std::make_unique<BrotliReader>(stream, name);
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  BrotliReader reader(stream, "");
  auto body = weft::read_to_end(reader);
  if (!body) return std::nullopt;
  return std::move(*body);
}

void EmbeddedWebFiles::on_start(weft::App& /*app*/) {}

std::optional<std::vector<std::uint8_t>> EmbeddedWebFiles::get_file(std::string_view key) const {
  const weft::FileEntry* entry = files_.find(key);
  if (entry == nullptr) return std::nullopt;
  return brotli_decode(entry->data);
}

std::unique_ptr<weft::FileReader> EmbeddedWebFiles::open_file(std::string_view key) const {
  const weft::FileEntry* entry = files_.find(key);
  if (entry == nullptr) return nullptr;
  return brotli_reader(entry->data, entry->key);
}

std::span<const weft::FileEntry> EmbeddedWebFiles::list_files() const { return files_.entries(); }

weft::HashSources EmbeddedWebFiles::hash_sources_for(std::string_view key) const {
  weft::HashSources sources{script_hashes_.entries(), {}};
  if (const auto* page = page_hashes_.find(key)) sources.page = *page;
  return sources;
}

}  // namespace host
