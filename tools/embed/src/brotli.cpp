#include "brotli.hpp"

#include <brotli/encode.h>

namespace kestrel::embed {

weft::Result<std::vector<std::uint8_t>> brotli_compress(std::string_view data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()));
  if (out.empty()) return weft::fail("input too large for brotli");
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
