#pragma once
// UTF-8 as a browser decodes it: ill-formed input becomes U+FFFD.
#include <cstddef>
#include <string_view>

namespace weft {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct Utf8Sequence {
  std::size_t length;  // at least 1
  bool complete;
};

// The sequence that starts with the non-ASCII byte at `i`: a whole code
// point, or the maximal subpart of an ill-formed one (WHATWG UTF-8 decode),
// which stands for one U+FFFD.
constexpr Utf8Sequence utf8_sequence_at(std::string_view s, std::size_t i) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t need = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lower = 0xA0;
    if (b == 0xED) upper = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lower = 0x90;
    if (b == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t seen = 1;
  while (seen <= need && i + seen < s.size()) {
    const auto c = static_cast<unsigned char>(s[i + seen]);
    if (c < lower || c > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++seen;
  }
  return {seen, seen == need + 1};
}

}  // namespace weft
