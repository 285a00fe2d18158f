// The command bridge's message checks: the message text's limits, key parsing
// and the admission of a call on the host's real tables.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "host/permission_tables.hpp"
#include "weft/bridge.hpp"
#include "weft/origin.hpp"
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

  // Admitted exactly for a key of the grant, on window "main", from a page
  // of the private origin; the channel's own fetch always.
  const auto verdict = weft::admit_call(fixture.authority, key, {window, webview, url});
  const auto& grant = fixture.authority.grant();
  const bool granted = grant.allowed.contains(key) && !grant.denied.contains(key) &&
                       window == host::kMainWindowLabel && weft::is_private_page(url);
  require(verdict.has_value() == (granted || key == weft::kChannelFetchCommand));
  if (verdict) require(verdict->group == parsed->group && verdict->command == parsed->command);
  if (!verdict) require(!verdict.error().message.empty());

  // A message text is refused when too long or when it holds U+0000, raw or
  // as an escape whose backslash is not itself escaped.
  const auto checked = weft::check_message_text(key);
  if (key.size() > weft::kMaxMessageBytes || key.find('\0') != std::string::npos)
    require(!checked.has_value());
  if (checked) {
    std::size_t backslashes = 0;
    while (backslashes < key.size() && key[key.size() - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0 && key.size() + 6 <= weft::kMaxMessageBytes)
      require(!weft::check_message_text(key + "\\u0000").has_value());
  }
  return 0;
}
