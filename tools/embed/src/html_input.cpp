/*
 * Turns raw bytes into the text the tokenizer reads and supplies small helpers for code points and
 * ASCII case. normalize_input drops a BOM, repairs UTF-8, folds CR and CRLF into LF and replaces a
 * NUL right after "</"; the other helpers read, write and lower-case what it produces.
 */
#include "html_input.hpp"

#include "weft/utf8.hpp"

namespace kestrel::embed::html {

std::string normalize_input(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string decoded = weft::repair_utf8(std::string(bytes));
  std::string text;
  text.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == '\r') {
      text += '\n';
      // The LF after a CR is skipped, so "a\r\nb" becomes "a\nb" with one LF.
      if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
    } else if (decoded[i] == '\0' && text.ends_with("</")) {
      text += kReplacement;
    } else {
      text += decoded[i];
    }
  }
  return text;
}

char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The count of continuation bytes is taken from the lead byte. Masking with 0x3F >> extra keeps
  // its payload bits: for 0xE2, extra is 2, the mask is 0x0F and 2 is left.
  const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::string utf8_of(char32_t cp) {
  std::string out;
  weft::append_utf8(out, cp);
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `a` is folded, so `lower` must already be in lower case.
bool ascii_ieq(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

std::string lower_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '\0') {
      out += kReplacement;
    } else {
      out += ascii_lower(c);
    }
  }
  return out;
}

}  // namespace kestrel::embed::html
