/*
 * Validates UTF-8, decodes it lossily, and encodes single code points, following the WHATWG
 * decoder. sequence_length drives both readers. Validation stops at the first invalid sequence,
 * while lossy decoding writes one U+FFFD for each maximal invalid subpart.
 */
#include "utf8.hpp"

namespace kestrel::embed {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One step of the WHATWG UTF-8 decoder. Returns the length of the
// well-formed sequence at `pos`, or 0 with `consumed` set to the bytes
// that form one maximal invalid subpart.
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& consumed) noexcept {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  // Lead bytes 80 to C1 and F5 to FF are invalid on their own. The narrowed second-byte ranges
  // reject overlong forms after E0 and F0, surrogates after ED, and code points above U+10FFFF
  // after F4.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
    needed = 2;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
    needed = 3;
  } else {
    consumed = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (pos + i >= s.size()) {
      // A sequence cut off by the end of input counts as one subpart: "\xE2\x82" at the end
      // consumes 2 bytes and gives one U+FFFD.
      consumed = i;
      return 0;
    }
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (b < lower || b > upper) {
      // Example: "\xE0\x80" consumes only E0, and 80 is then read as a lead byte, which gives a
      // second U+FFFD.
      consumed = i;  // the offending byte starts the next sequence
      return 0;
    }
    // The narrowed range applies only to the second byte.
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t n = sequence_length(bytes, pos, consumed);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  // A leading byte order mark is dropped only here; is_valid_utf8 counts it as ordinary text.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t n = sequence_length(bytes, pos, consumed);
    if (n != 0) {
      out.append(bytes.substr(pos, n));
      pos += n;
    } else {
      out.append(kReplacement);
      pos += consumed;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // The code point's size picks 1 to 4 bytes: U+20AC takes the three-byte branch and gives E2 82
  // AC.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace kestrel::embed
