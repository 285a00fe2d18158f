#include "weft/bridge.hpp"

#include <cstdio>

namespace weft {

namespace {
bool is_word(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

struct Utf8Sequence {
  std::size_t length;  // at least 1
  bool complete;
};

// The sequence that starts with a non-ASCII byte at `i`: a whole code point,
// or the maximal subpart of an ill-formed one (WHATWG UTF-8 decode).
Utf8Sequence utf8_sequence_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t need = 0;
  unsigned char lower = 0x80, upper = 0xBF;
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
}  // namespace

Result<CommandKey> parse_command_key(std::string_view key) {
  if (key.size() > kMaxKeyBytes) return fail("command key too long");
  constexpr std::string_view prefix = "plugin:";
  if (!key.starts_with(prefix))
    return fail("malformed command key \"" + std::string(key) +
                "\": expected plugin:<group>|<command>");
  const std::string_view rest = key.substr(prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos || !is_word(rest.substr(0, bar)) ||
      !is_word(rest.substr(bar + 1)))
    return fail("malformed command key \"" + std::string(key) +
                "\": expected plugin:<group>|<command>");
  return CommandKey{rest.substr(0, bar), rest.substr(bar + 1)};
}

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // JSON text is UTF-8: an ill-formed sequence becomes U+FFFD.
      const auto [length, complete] = utf8_sequence_at(text, i);
      if (complete) {
        out.append(text, i, length);
      } else {
        out += "\xEF\xBF\xBD";
      }
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace weft
