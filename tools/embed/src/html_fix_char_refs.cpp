// Numeric character references beyond U+10FFFF: the standard reads them as
// U+FFFD; gumbo adds their digits up in an int, which overflows, and writes
// what is left as a code point, down to a single stray byte. Each becomes
// a stand-in, which the conversion turns into U+FFFD where references are
// decoded and into the reference as written elsewhere (raw text, comments,
// names), so gumbo never reads one.
#include <map>

#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  const char lower = ascii_lower(c);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The end of the numeric reference at `amp` (an "&#") when its value is
// beyond U+10FFFF; 0 when there is none or it is in range.
std::size_t big_reference_end(std::string_view text, std::size_t amp) {
  std::size_t i = amp + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  char32_t value = 0;
  for (int d = 0; i < text.size() && (d = digit_value(text[i], hex)) >= 0; ++i) {
    // Stops growing once past the range, so it cannot overflow.
    if (value <= kLastCodePoint) value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  if (i == digits || value <= kLastCodePoint) return 0;
  if (i < text.size() && text[i] == ';') ++i;
  return i;
}

}  // namespace

std::string swap_big_references(std::string text, StandIns& stand_ins, Mending& mending) {
  std::size_t amp = text.find("&#");
  if (amp == std::string::npos) return text;
  std::map<std::string, std::string, std::less<>> swapped;  // as written -> stand-in
  std::string out;
  std::size_t copied = 0;
  for (; amp != std::string::npos; amp = text.find("&#", amp + 1)) {
    const std::size_t end = big_reference_end(text, amp);
    if (end == 0) continue;
    const std::string written = text.substr(amp, end - amp);
    auto it = swapped.find(written);
    if (it == swapped.end()) {
      const auto stand_in = stand_ins.take();
      if (!stand_in) break;  // no private-use code point left: the page fails its check
      mending.refs[*stand_in] = written;
      it = swapped.emplace(written, utf8_of(*stand_in)).first;
    }
    out.append(text, copied, amp - copied);
    out += it->second;
    copied = end;
    amp = end - 1;
  }
  if (copied == 0) return text;
  out.append(text, copied);
  return out;
}

}  // namespace kestrel::embed::html
