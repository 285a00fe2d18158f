/*
 * Tests the permission primitives and the authority that combines them. GlobPattern and UrlPattern
 * are compiled from text and then matched; command_key and split_permission_reference build and
 * split the names used as grant keys. PermissionAuthority::check takes an AccessRequest of key,
 * window label, webview label and call origin and looks it up in a CommandGrant of allowed and
 * denied entries. The helpers at the top build local or remote grant entries with one window
 * pattern, and requests that default to a local origin in webview main, so each test states only
 * what differs.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "weft/permissions.hpp"

namespace {

using namespace std::string_view_literals;
using weft::AccessRequest;
using weft::CallOrigin;
using weft::CommandGrant;
using weft::GlobPattern;
using weft::GrantEntry;
using weft::PermissionAuthority;

// Only used with sources that compile; value() on a failed compile does not give back a pattern.
GlobPattern glob(std::string_view source) { return GlobPattern::compile(source).value(); }

// A local entry matching one window pattern and no webview patterns.
GrantEntry local_entry(std::string_view window) {
  return GrantEntry{.execution_context = weft::LocalContext{},
                    .window_patterns = {glob(window)},
                    .webview_patterns = {},
                    .scope_reference = std::nullopt};
}

// A remote entry keeps both the URL pattern's source text and its compiled form.
GrantEntry remote_entry(std::string_view url_pattern, std::string_view window) {
  return GrantEntry{
      .execution_context =
          weft::RemoteContext{.source = std::string(url_pattern),
                              .pattern = weft::UrlPattern::compile(url_pattern).value()},
      .window_patterns = {glob(window)},
      .webview_patterns = {},
      .scope_reference = std::nullopt};
}

// The default origin for requests: a local page with the app's own URL.
const CallOrigin kLocal{.local = true, .url = "weft://localhost/index.html"};

CallOrigin remote(std::string url) { return CallOrigin{.local = false, .url = std::move(url)}; }

AccessRequest request(std::string_view key, std::string_view window, CallOrigin origin = kLocal,
                      std::string_view webview = "main") {
  return AccessRequest{
      .key = key, .window_label = window, .webview_label = webview, .origin = std::move(origin)};
}

// The first constructor argument is left empty; these tests exercise check, which is decided from
// the grant.
PermissionAuthority authority(CommandGrant grant) { return {{}, std::move(grant)}; }

TEST(GlobPattern, MatchesLikeFnmatchWithoutFlags) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"", "x", false},
      {"*", "", true},
      {"*", "any/thing", true},  // no FNM_PATHNAME: '*' crosses slashes
      {"main-*", "main-2", true},
      {"main-*", "main", false},
      {"M*", "main", false},
      {"w?n", "win", true},
      {"w?n", "wn", false},
      {"[ab]x", "bx", true},
      {"[ab]x", "cx", false},
      {"[!a]x", "ax", false},
      {"[!a]x", "bx", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"a\\\\", "a\\", true},
      {"main", "main\0"sv, false},
      {"main*", "main\0x"sv, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob(c.pattern).matches(c.text), c.matches)
        << '"' << c.pattern << "\" on \"" << c.text << '"';
  }
}

TEST(GlobPattern, RejectsPatternsThatCouldNeverWork) {
  EXPECT_EQ(glob("main-*").source(), "main-*");
  // The three texts are a lone trailing backslash, "a" followed by three backslashes (an escaped
  // pair plus a lone one), and an embedded null; each is refused at compile time instead of
  // failing every match later.
  for (const std::string_view broken : {"main\\"sv, "a\\\\\\"sv, "ma\0in"sv}) {
    const auto compiled = GlobPattern::compile(broken);
    EXPECT_FALSE(compiled.has_value()) << broken;
  }
  const auto url = weft::UrlPattern::compile("https://*\\");
  ASSERT_FALSE(url.has_value());
  // A broken URL pattern's message says which kind of pattern failed.
  EXPECT_NE(url.error().message.find("URL pattern"), std::string::npos);
}

TEST(UrlPattern, GlobsOverTheWholeUrl) {
  const auto pattern = weft::UrlPattern::compile("https://*.example.com/*").value();
  EXPECT_EQ(pattern->source(), "https://*.example.com/*");
  EXPECT_TRUE(pattern->matches("https://app.example.com/index.html"));
  EXPECT_FALSE(pattern->matches("http://app.example.com/index.html"));
  // The host cannot merely start with the domain: "example.com" followed by ".evil.test" never
  // contains ".example.com/".
  EXPECT_FALSE(pattern->matches("https://example.com.evil.test/"));
}

TEST(CommandKey, DropsTheCorePrefixOnly) {
  // Exactly "core:" is removed before "plugin:" and the | separator are added; "score:x" keeps its
  // text because "core:" is not its prefix.
  EXPECT_EQ(weft::command_key("core:window", "set_title"), "plugin:window|set_title");
  EXPECT_EQ(weft::command_key("core:app", "bundle_type"), "plugin:app|bundle_type");
  EXPECT_EQ(weft::command_key("log", "log"), "plugin:log|log");
  EXPECT_EQ(weft::command_key("score:x", "y"), "plugin:score:x|y");
}

// Splitting at the last colon lets manifest names contain colons; with no colon the manifest part
// is empty.
TEST(PermissionReference, SplitsAtTheLastColon) {
  struct Case {
    std::string_view member, manifest, identifier;
  };
  const Case cases[] = {
      {"core:app:default", "core:app", "default"},
      {"log:allow-log", "log", "allow-log"},
      {"allow-version", "", "allow-version"},
      {"core:default", "core", "default"},
  };
  for (const auto& c : cases) {
    const auto split = weft::split_permission_reference(c.member);
    EXPECT_EQ(split.manifest, c.manifest) << c.member;
    EXPECT_EQ(split.identifier, c.identifier) << c.member;
  }
}

TEST(PermissionAuthority, DeniedRefusesEvenWhenAllowedHoldsTheKey) {
  CommandGrant grant;
  grant.allowed["plugin:window|close"].push_back(local_entry("main"));
  // The denied entry names window "other", yet the request from main is still refused: a key found
  // under denied refuses whatever that entry's window pattern says.
  grant.denied["plugin:window|close"].push_back(local_entry("other"));
  grant.allowed["plugin:window|title"].push_back(local_entry("main"));
  const auto auth = authority(std::move(grant));

  const auto verdict = auth.check(request("plugin:window|close", "main"));
  ASSERT_FALSE(verdict.has_value());
  EXPECT_NE(verdict.error().message.find("plugin:window|close"), std::string::npos);
  // A different key allowed for the same window still passes, so the refusal applies to that one
  // key only.
  EXPECT_TRUE(auth.check(request("plugin:window|title", "main")).has_value());
}

TEST(PermissionAuthority, EntryMustFitOriginAndOneLabel) {
  CommandGrant grant;
  // One local entry for main and one remote entry for popup windows; a request passes only if one
  // whole entry fits it.
  grant.allowed["plugin:event|emit"] = {local_entry("main"),
                                        remote_entry("https://*.example.com/*", "popup-*")};
  // This entry can be met through its window pattern or through its webview pattern; the listen
  // cases below show either label is enough.
  grant.allowed["plugin:event|listen"] = {GrantEntry{.execution_context = weft::LocalContext{},
                                                     .window_patterns = {glob("main")},
                                                     .webview_patterns = {glob("side")},
                                                     .scope_reference = std::nullopt}};
  // The empty list is the declared rule, not an oversight in the grant.
  grant.allowed["plugin:event|unlisten"] = {};  // a key without entries grants nothing
  const auto auth = authority(std::move(grant));

  struct Case {
    std::string_view key;
    std::string_view window;
    CallOrigin origin;
    std::string_view webview;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:event|emit", "main", kLocal, "main", true},
      {"plugin:event|emit", "main", remote("https://app.example.com/"), "main", false},
      {"plugin:event|emit", "popup-1", remote("https://app.example.com/"), "main", true},
      {"plugin:event|emit", "popup-1", remote("https://elsewhere.test/"), "main", false},
      {"plugin:event|emit", "popup-1", kLocal, "main", false},
      // A local page whose URL happens to match the remote pattern is still local.
      {"plugin:event|emit",
       "popup-1",
       {.local = true, .url = "https://app.example.com/"},
       "x",
       false},
      {"plugin:event|listen", "other", kLocal, "side", true},
      {"plugin:event|listen", "other", kLocal, "main", false},
      {"plugin:event|listen", "other", remote("https://app.example.com/"), "side", false},
      {"plugin:event|unlisten", "main", kLocal, "main", false},
      {"plugin:event|emit_to", "main", kLocal, "main", false},
  };
  for (const auto& c : cases) {
    const auto verdict = auth.check(request(c.key, c.window, c.origin, c.webview));
    EXPECT_EQ(verdict.has_value(), c.allowed)
        << c.key << " window " << c.window << " webview " << c.webview << " url " << c.origin.url;
    // Every refusal must name the requested key in its message.
    if (!verdict) {
      EXPECT_NE(verdict.error().message.find(std::string(c.key)), std::string::npos)
          << verdict.error().message;
    }
  }
}

TEST(PermissionAuthority, ChannelFetchIsAlwaysAllowed) {
  CommandGrant grant;
  // A denied entry for every window does not block the channel fetch command.
  grant.denied[std::string(weft::kChannelFetchCommand)].push_back(local_entry("*"));
  const auto auth = authority(std::move(grant));
  EXPECT_TRUE(auth.check(request(weft::kChannelFetchCommand, "any")).has_value());
  EXPECT_TRUE(auth.check(request(weft::kChannelFetchCommand, "any", remote("https://x.test/")))
                  .has_value());
  // The exemption covers that one command only; another command in the same namespace is refused
  // by an empty grant.
  EXPECT_FALSE(authority({}).check(request("plugin:__weft|other", "main")).has_value());
}

}  // namespace
