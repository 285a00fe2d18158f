/*
 * StandIns hands out code points from U+F0000 upward that the text lacks and gumbo would not
 * replace. Mending::restore maps each one back to the text it hides, using the chars and refs
 * maps.
 */
#include "html_mending.hpp"

#include "html_input.hpp"

namespace kestrel::embed::html {

bool gumbo_replaces(char32_t c) {
  // NUL, tab, LF, FF and CR are absent from these ranges. The last test catches the final two code
  // points of every plane, such as U+1FFFE and U+1FFFF.
  return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) ||
         (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

StandIns::StandIns(std::string_view text) {
  // Only four-byte sequences can be plane 15 or 16.
  for (std::size_t i = text.find_first_of("\xF3\xF4"); i < text.size();
       i = text.find_first_of("\xF3\xF4", i)) {
    // F3 and F4 lead from U+C0000 up, so the range is checked. next_code_point moves `i` past the
    // sequence, and the search goes on from there.
    const char32_t cp = next_code_point(text, i);
    if (cp >= 0xF0000) used_.insert(cp);
  }
}

std::optional<char32_t> StandIns::take() {
  while (next_ <= 0x10FFFD && (used_.contains(next_) || gumbo_replaces(next_))) ++next_;
  if (next_ > 0x10FFFD) return std::nullopt;
  return next_++;
}

bool StandIns::take_mark(std::string& mark) {
  if (!mark.empty()) return true;
  const auto taken = take();
  if (!taken) return false;
  mark = utf8_of(*taken);
  return true;
}

std::string Mending::restore(std::string_view s, ReadAs read) const {
  if ((chars.empty() && refs.empty()) || s.find_first_of("\xF3\xF4") == std::string_view::npos) {
    return std::string(s);
  }
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(s, i);
    if (auto it = chars.find(cp); it != chars.end()) {
      out += it->second;
    } else if (auto ref = refs.find(cp); ref != refs.end()) {
      if (read == ReadAs::decoded) {
        out += kReplacement;
      } else {
        // As a name the reference is lower-cased, so "&#X110000;" comes back as "&#x110000;".
        for (const char c : ref->second) out += read == ReadAs::name ? ascii_lower(c) : c;
      }
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace kestrel::embed::html
