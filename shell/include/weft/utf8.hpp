#pragma once
// UTF-8 as a browser decodes it: ill-formed input becomes U+FFFD.
#include <cstddef>
#include <string>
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

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
constexpr bool is_valid_utf8(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto [length, complete] = utf8_sequence_at(s, i);
    if (!complete) return false;
    i += length;
  }
  return true;
}

// The bytes with every ill-formed sequence replaced by one U+FFFD per
// maximal subpart; well-formed input comes back unchanged.
inline std::string repair_utf8(std::string s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  if (i == s.size() || is_valid_utf8(std::string_view(s).substr(i))) return s;
  std::string out;
  out.reserve(s.size() + 8);
  out.append(s, 0, i);
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out += s[i++];
      continue;
    }
    const auto [length, complete] = utf8_sequence_at(s, i);
    if (complete) {
      out.append(s, i, length);
    } else {
      out += kReplacementCharacter;  // the offending byte is read again
    }
    i += length;
  }
  return out;
}

// Appends the UTF-8 form of one code point (assumed a scalar value).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace weft
