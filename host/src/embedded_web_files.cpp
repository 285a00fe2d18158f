// The embedded front end: static tables of brotli streams, decoded on each
// request into a buffer of the caller's own. No decoded file is kept and
// nothing is locked; the tables never change.
#include "host/embedded_web_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace host {
namespace {

// The decoder's working memory (its window alone is up to 4 MiB, and the
// code tables are rebuilt for every meta-block) is kept per thread and handed
// to the next decoder on that thread: fresh blocks of that size come straight
// from the kernel, and faulting their pages in cost more than the decoding.
// Bounded, so a worker thread keeps at most one window's worth.
class DecoderMemory {
 public:
  DecoderMemory() = default;
  DecoderMemory(const DecoderMemory&) = delete;
  DecoderMemory& operator=(const DecoderMemory&) = delete;
  ~DecoderMemory() {
    for (std::size_t i = 0; i < count_; ++i) std::free(blocks_[i].data);
  }

  static void* allocate(void* opaque, std::size_t size) noexcept {
    return static_cast<DecoderMemory*>(opaque)->take(size);
  }
  static void release(void* opaque, void* data) noexcept {
    static_cast<DecoderMemory*>(opaque)->give_back(data);
  }

 private:
  struct Block {
    void* data = nullptr;
    std::size_t size = 0;
    bool in_use = false;
  };
  static constexpr std::size_t kMaxBlocks = 16;
  static constexpr std::size_t kMaxBytes = 6u << 20;

  void* take(std::size_t size) noexcept {
    Block* best = nullptr;
    for (std::size_t i = 0; i < count_; ++i) {
      Block& b = blocks_[i];
      if (!b.in_use && b.size >= size && (best == nullptr || b.size < best->size)) best = &b;
    }
    if (best != nullptr) {
      best->in_use = true;
      return best->data;
    }
    void* data = std::malloc(size);
    if (data != nullptr && count_ < kMaxBlocks && bytes_ + size <= kMaxBytes) {
      blocks_[count_++] = Block{data, size, true};
      bytes_ += size;
    }
    return data;
  }

  void give_back(void* data) noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
      if (blocks_[i].data == data) {
        blocks_[i].in_use = false;
        return;
      }
    }
    std::free(data);
  }

  std::array<Block, kMaxBlocks> blocks_{};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

thread_local DecoderMemory t_decoder_memory;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};

// Text compresses to about a quarter here; starting near the final size
// keeps regrowth (and the copy it costs) to once or twice per file.
constexpr std::size_t kMinimumOutput = 16 * 1024;
constexpr std::size_t kExpectedRatio = 4;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(
      &DecoderMemory::allocate, &DecoderMemory::release, &t_decoder_memory));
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
