// The command bridge's message checks: key parsing, the access check on the
// host's real tables, and JSON quoting of whatever text comes back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "host/permission_tables.hpp"
#include "weft/bridge.hpp"
#include "weft/permissions.hpp"

namespace {

using fuzz::require;

bool is_word(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<char32_t> read_u_escape(std::string_view s, std::size_t& i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return std::nullopt;
  char32_t v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int d = hex_digit(s[i + k]);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<char32_t>(d);
  }
  i += 6;
  return v;
}

// A JSON string literal (RFC 8259) and nothing else; its value, or nothing.
std::optional<std::string> parse_json_string(std::string_view s) {
  if (s.size() < 2 || s.front() != '"') return std::nullopt;
  std::string value;
  std::size_t i = 1;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1 == s.size() ? std::optional(value) : std::nullopt;
    if (c < 0x20) return std::nullopt;
    if (c >= 0x80) {
      const std::size_t n = fuzz::utf8_sequence(s, i);
      if (n == 0) return std::nullopt;
      value.append(s.substr(i, n));
      i += n;
      continue;
    }
    if (c != '\\') {
      value += static_cast<char>(c);
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) return std::nullopt;
    const char e = s[i + 1];
    constexpr std::string_view kSimple = "\"\\/bfnrt";
    constexpr std::string_view kMeaning = "\"\\/\b\f\n\r\t";
    if (const auto k = kSimple.find(e); k != std::string_view::npos) {
      value += kMeaning[k];
      i += 2;
      continue;
    }
    auto unit = read_u_escape(s, i);
    if (!unit) return std::nullopt;
    char32_t cp = *unit;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const auto low = read_u_escape(s, i);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_code_point(value, cp);
  }
  return std::nullopt;  // unterminated
}

struct Fixture {
  weft::PermissionAuthority authority{host::build_group_manifests(),
                                      host::build_main_window_grant()};

  Fixture() {
    // The grant names commands the bridge can be asked for at all.
    for (const auto& [key, entries] : authority.grant().allowed) {
      require(weft::parse_command_key(key).has_value() && !entries.empty());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  FuzzedDataProvider input(data, size);
  const bool local = input.ConsumeBool();
  const std::string window = input.ConsumeBool() ? std::string(host::kMainWindowLabel)
                                                 : input.ConsumeRandomLengthString(16);
  const std::string webview = input.ConsumeRandomLengthString(16);
  const std::string url =
      local ? "weft://localhost/index.html" : input.ConsumeRandomLengthString(64);
  const std::string key = input.ConsumeRemainingBytesAsString();

  // parse_command_key accepts exactly plugin:<word>|<word> within the size limit.
  const auto parsed = weft::parse_command_key(key);
  constexpr std::string_view kPrefix = "plugin:";
  const auto bar = key.find('|');
  const bool well_formed =
      key.size() <= weft::kMaxKeyBytes && key.starts_with(kPrefix) && bar != std::string::npos &&
      is_word(std::string_view(key).substr(kPrefix.size(), bar - kPrefix.size())) &&
      is_word(std::string_view(key).substr(bar + 1));
  require(parsed.has_value() == well_formed);
  if (parsed) {
    require(std::string(kPrefix) + std::string(parsed->group) + "|" +
                std::string(parsed->command) ==
            key);
  } else {
    require(!parsed.error().message.empty());
  }

  // Allowed exactly for a key of the grant, on window "main", from a local
  // page; the channel's own fetch always.
  const weft::AccessRequest request{key, window, webview, weft::CallOrigin{local, url}};
  const auto verdict = fixture.authority.check(request);
  const auto& grant = fixture.authority.grant();
  const bool granted = grant.allowed.contains(key) && !grant.denied.contains(key) &&
                       window == host::kMainWindowLabel && local;
  require(verdict.has_value() == (granted || key == weft::kChannelFetchCommand));
  if (!verdict) require(!verdict.error().message.empty());

  // Whatever text is quoted comes out as one JSON string literal holding it.
  const auto quoted = weft::json_quote(key);
  const auto value = parse_json_string(quoted);
  require(value.has_value());
  if (fuzz::is_valid_utf8(key)) require(*value == key);
  return 0;
}
