#pragma once
// The one compression every stored file gets.
#include <cstdint>
#include <string_view>
#include <vector>

#include "weft/error.hpp"

namespace kestrel::embed {

inline constexpr int kBrotliQuality = 9;
inline constexpr int kBrotliWindow = 22;

// The whole input as one brotli stream (quality 9, window 22).
weft::Result<std::vector<std::uint8_t>> brotli_compress(std::string_view data);

}  // namespace kestrel::embed
