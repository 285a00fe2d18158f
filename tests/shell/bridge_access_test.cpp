// Whether a call may run, from its key, its window and the page's address,
// decided by the real authority built from the host's tables.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/permission_tables.hpp"
#include "weft/bridge.hpp"

namespace {

// Built once from the host's group manifests and main-window grant, then shared by every case.
const weft::PermissionAuthority& authority() {
  static const weft::PermissionAuthority built{host::build_group_manifests(),
                                               host::build_main_window_grant()};
  return built;
}

// A key that the main window's grant admits, as the cases below confirm.
constexpr std::string_view kGranted = "plugin:window|title";

// A page is admitted only with exactly the scheme "weft", the host "localhost" and a "/" right
// after it. A bare origin, a query or fragment right after the host, user info, a port, a
// lookalike or numeric host, another scheme and upper case are all refused. A refusal message
// names the key.
TEST(AdmitCall, OnlyTheApplicationsOwnPagesMayCall) {
  struct Case {
    std::string_view page;
    bool admitted;
  };
  const Case cases[] = {
      {"weft://localhost/", true},
      {"weft://localhost", false},
      {"weft://localhost/docs/index.html?a#b", true},
      {"weft://localhost?q", false},
      {"weft://localhost#top", false},
      {"https://example.com/", false},
      {"weft://localhost.evil/", false},
      {"weft://localhostx/", false},
      {"weft://user@localhost/", false},
      {"weft://localhost:80/", false},
      {"weft://127.0.0.1/", false},
      {"http://localhost/", false},
      {"weft://LOCALHOST/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The window name is given in both of the first two fields.
    const auto admitted = weft::admit_call(authority(), kGranted, {"main", "main", c.page});
    EXPECT_EQ(admitted.has_value(), c.admitted) << '"' << c.page << '"';
    if (!admitted) {
      EXPECT_NE(admitted.error().message.find(kGranted), std::string::npos);
    }
  }
}

// The window name must match "main" exactly, and only keys in the grant pass. The bridge's fetch
// channel passes from any window and page.
TEST(AdmitCall, OnlyGrantedKeysInTheMainWindow) {
  struct Case {
    std::string_view key;
    std::string_view window;
    std::string_view page;
    bool admitted;
  };
  constexpr std::string_view own = "weft://localhost/";
  const Case cases[] = {
      {kGranted, "main", own, true},
      {"plugin:app|bundle_type", "main", own, true},
      {"plugin:menu|set_as_windows_menu_for_nsapp", "main", own, true},
      {kGranted, "Main", own, false},
      {kGranted, "main2", own, false},
      {kGranted, "other", own, false},
      {kGranted, "", own, false},
      {"plugin:window|set_title", "main", own, false},
      {"plugin:window|toggle_maximize", "main", own, false},
      {"plugin:webview|print", "main", own, false},
      {"plugin:log|log", "main", own, false},
      // The bridge's own channel works wherever the bridge is.
      {weft::kChannelFetchCommand, "other", "https://example.com/", true},
      // Malformed keys never reach the authority.
      {"plugin:window|TITLE", "main", own, false},
      {"window|title", "main", own, false},
      {"plugin:window|", "main", own, false},
      {"plugin:window|title|x", "main", own, false},
  };
  for (const Case& c : cases) {
    const auto admitted = weft::admit_call(authority(), c.key, {c.window, c.window, c.page});
    ASSERT_EQ(admitted.has_value(), c.admitted) << c.key << " in \"" << c.window << '"';
    if (admitted) {
      // On success, the parsed group and command rebuild exactly the key that was asked for.
      const std::string parsed =
          "plugin:" + std::string(admitted->group) + "|" + std::string(admitted->command);
      EXPECT_EQ(parsed, c.key);
    } else {
      EXPECT_NE(admitted.error().message.find(c.key), std::string::npos)
          << admitted.error().message;
    }
  }
}

}  // namespace
