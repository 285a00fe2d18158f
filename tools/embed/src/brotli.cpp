#include "brotli.hpp"

#include <brotli/encode.h>
#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace kestrel::embed {

namespace {

// At quality 9 with a 22-bit window the encoder asks for a hash table of
// 32 MiB for every file, however small; fresh from the kernel, faulting its
// pages in costs far more than compressing a small file. Large blocks are
// therefore kept per thread for the next file, matched by exact size (the
// table's size depends only on the parameters). The encoder clears what it
// uses, so the streams are the same as with fresh memory.
class KeptBlocks {
 public:
  KeptBlocks() = default;
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;
  ~KeptBlocks() {
    for (void* block : kept_) std::free(block);
  }

  static void* allocate(void* opaque, std::size_t size) noexcept {
    auto& self = *static_cast<KeptBlocks*>(opaque);
    if (size >= kLarge) {
      for (void*& block : self.kept_) {
        if (block != nullptr && size_of(block) == size) return user(std::exchange(block, nullptr));
      }
    }
    void* block = size >= kLarge ? huge_block(kHeader + size) : std::malloc(kHeader + size);
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return user(block);
  }

  static void release(void* opaque, void* data) noexcept {
    if (data == nullptr) return;
    auto& self = *static_cast<KeptBlocks*>(opaque);
    void* block = static_cast<char*>(data) - kHeader;
    if (size_of(block) >= kLarge) {
      for (void*& slot : self.kept_) {
        if (slot == nullptr) {
          slot = block;
          return;
        }
      }
    }
    std::free(block);
  }

 private:
  static constexpr std::size_t kLarge = 1u << 20;
  static constexpr std::size_t kHeader = alignof(std::max_align_t);
  static constexpr std::size_t kHugePage = 2u << 20;

  // Whole huge pages where the system has them: a few faults for the hash
  // table instead of one per 4 KiB page it touches.
  static void* huge_block(std::size_t bytes) {
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, bytes);
    if (block != nullptr) ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
  }

  static std::size_t size_of(void* block) {
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return size;
  }
  static void* user(void* block) { return static_cast<char*>(block) + kHeader; }

  std::array<void*, 4> kept_{};
};

thread_local KeptBlocks t_kept_blocks;

struct EncoderDeleter {
  void operator()(BrotliEncoderState* s) const noexcept { BrotliEncoderDestroyInstance(s); }
};

// What BrotliEncoderCompress does at this quality, on kept memory.
bool compress_stream(std::string_view data, std::vector<std::uint8_t>& out) {
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> state(
      BrotliEncoderCreateInstance(&KeptBlocks::allocate, &KeptBlocks::release, &t_kept_blocks));
  if (!state) return false;
  BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_QUALITY, kBrotliQuality);
  BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_LGWIN, kBrotliWindow);
  BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);
  BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_SIZE_HINT,
                            static_cast<std::uint32_t>(data.size()));
  std::size_t available_in = data.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t available_out = out.size();
  std::uint8_t* next_out = out.data();
  std::size_t total = 0;
  if (!BrotliEncoderCompressStream(state.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in,
                                   &available_out, &next_out, &total) ||
      !BrotliEncoderIsFinished(state.get())) {
    return false;
  }
  out.resize(total);
  return true;
}

}  // namespace

weft::Result<std::vector<std::uint8_t>> brotli_compress(std::string_view data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()));
  if (out.empty()) return weft::fail("input too large for brotli");
  // The one-shot call stays for what the stream path leaves to it: empty
  // input, which it writes specially, and output that does not fit, which it
  // stores uncompressed.
  if (!data.empty() && data.size() <= UINT32_MAX && compress_stream(data, out)) return out;
  out.resize(BrotliEncoderMaxCompressedSize(data.size()));
  std::size_t size = out.size();
  if (BrotliEncoderCompress(kBrotliQuality, kBrotliWindow, BROTLI_MODE_GENERIC, data.size(),
                            reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                            out.data()) != BROTLI_TRUE) {
    return weft::fail("brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace kestrel::embed
