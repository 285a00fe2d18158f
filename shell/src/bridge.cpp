/*
 * Checks a page's call before any command runs. parse_command_key splits the key, and
 * check_message_text bounds the raw message. admit_call combines key parsing with the permission
 * authority's verdict.
 */
#include "weft/bridge.hpp"

#include <string>

#include "weft/origin.hpp"

namespace weft {

namespace {
// A word is non-empty and holds only lowercase ASCII letters, digits and '_', so "Fs" and "a-b"
// both fail.
bool is_word(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

Result<CommandKey> parse_command_key(std::string_view key) {
  // Length is checked first, so an oversized key is refused without being copied into an error
  // message.
  if (key.size() > kMaxKeyBytes) return fail("command key too long");
  constexpr std::string_view prefix = "plugin:";
  if (!key.starts_with(prefix))
    return fail("malformed command key \"" + std::string(key) +
                "\": expected plugin:<group>|<command>");
  const std::string_view rest = key.substr(prefix.size());
  const auto bar = rest.find('|');
  // The first '|' splits the key: "plugin:fs|read" gives group "fs" and command "read", while
  // "plugin:fs|a|b" fails because '|' is not a word character.
  if (bar == std::string_view::npos || !is_word(rest.substr(0, bar)) ||
      !is_word(rest.substr(bar + 1)))
    return fail("malformed command key \"" + std::string(key) +
                "\": expected plugin:<group>|<command>");
  return CommandKey{rest.substr(0, bar), rest.substr(bar + 1)};
}

Result<void> check_message_text(std::string_view text) {
  if (text.size() > kMaxMessageBytes)
    return fail("call refused: more than " + std::to_string(kMaxMessageBytes) + " bytes");
  if (text.find('\0') != std::string_view::npos) return fail("malformed call: U+0000 in the text");
  // "\u0000", unless its backslash is itself escaped.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const auto escape = text.substr(i + 1, 5);
    if (escape.size() == 5 && escape[0] == 'u' && escape.substr(1) == "0000")
      return fail("malformed call: U+0000 in a string");
    ++i;  // the escaped character
  }
  return {};
}

Result<CommandKey> admit_call(const PermissionAuthority& authority, std::string_view key,
                              const CallSource& source) {
  auto parsed = parse_command_key(key);
  if (!parsed) return parsed;
  const AccessRequest request{key, source.window_label, source.webview_label,
                              CallOrigin{is_private_page(source.page), std::string(source.page)}};
  // The key is parsed before the authority sees it, so malformed keys never reach the permission
  // check; a refusal carries the authority's own error.
  if (auto allowed = authority.check(request); !allowed) return std::unexpected(allowed.error());
  return parsed;
}

}  // namespace weft
