/*
 * Checks how a request path becomes a file name, a table key and an answer. `request_name` cuts
 * the query and fragment, drops one leading and one trailing slash, percent-decodes and repairs
 * bad UTF-8. `normalize_key` turns a name into a table key. `Server::serve` resolves that key
 * against the test tables, falls back to the entry document, and attaches the origin and policy
 * headers. The helpers below build the server and read headers and bodies for every `Serve` test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/embedded_web_files.hpp"
#include "host/static_web_files.hpp"
#include "test_tables.hpp"
#include "weft/serving.hpp"

namespace {

using namespace std::string_literals;

// The cases show the cut is made at whichever of `?` or `#` comes first ("/a#b?c" gives "a"), and
// decoding comes after the cut, so "%2F" becomes a real slash in the name. Malformed escapes are
// kept byte for byte, and each invalid UTF-8 sequence becomes U+FFFD.
TEST(RequestName, FollowsTheResolutionSteps) {
  struct Case {
    std::string path;
    std::string name;
  };
  // Trace of "/a//": the leading slash goes, then exactly one trailing slash, leaving "a/". "//"
  // leaves "" rather than "index.html", whereas "" and "/" both give "index.html".
  const std::vector<Case> cases{
      {"", "index.html"},
      {"/", "index.html"},
      {"?x=1", "index.html"},
      {"#top", "index.html"},
      {"/index.html", "index.html"},
      {"/a/b?c#d", "a/b"},
      {"/a#b?c", "a"},
      {"/robots.txt/", "robots.txt"},
      {"/a//", "a/"},  // only one trailing "/" goes
      {"//", ""},
      {"no-slash", "no-slash"},
      {"/%69ndex.html", "index.html"},
      {"/a%2Fb", "a/b"},
      {"/%zz%4", "%zz%4"},  // invalid escapes stay
      {"/100%", "100%"},
      {"/%00", "\0"s},
      {"/caf%C3%A9", "caf\xC3\xA9"},
      {"/%E2%82", "\xEF\xBF\xBD"},                                // truncated sequence: one U+FFFD
      {"/\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"/\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"/\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},
      {"/\xF0\x9F\x98x", "\xEF\xBF\xBDx"},  // maximal subpart
      {"/\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/\xFF", "\xEF\xBF\xBD"},
  };
  // Streaming the input path makes a failing case identifiable among the others.
  for (const auto& c : cases) EXPECT_EQ(weft::request_name(c.path), c.name) << c.path;
}

// Backslashes count as separators, and empty and "." segments are dropped. ".." is kept as a
// literal segment, so "a/../b" stays "/a/../b" and is never resolved upward. The result starts
// with "/" and has no trailing slash.
TEST(NormalizeKey, JoinsNonEmptySegmentsBehindALeadingSlash) {
  struct Case {
    const char* path;
    const char* key;
  };
  for (const Case& c :
       {Case{"index.html", "/index.html"}, Case{"", "/"}, Case{"/", "/"},
        Case{"assets//card.js", "/assets/card.js"}, Case{"assets\\card.js", "/assets/card.js"},
        Case{"./a/./b/", "/a/b"}, Case{"a/../b", "/a/../b"}, Case{"..", "/.."}, Case{"\\\\x", "/x"},
        Case{".hidden", "/.hidden"}}) {
    EXPECT_EQ(weft::normalize_key(c.path), c.key) << c.path;
  }
}

// Wraps the test tables behind `host::generated` in the host's file reader, as a shared pointer to
// const, which is what `Server` takes.
std::shared_ptr<const weft::EmbeddedFiles> test_files() {
  return std::make_shared<const host::EmbeddedWebFiles>(host::static_web_files());
}

weft::ServeOptions host_options() {
  // The origin given here is the value every answer must echo in Access-Control-Allow-Origin, and
  // the policy is the host's configured text.
  return {"weft://localhost", serving_test::host_policy(), false};
}

// Returns the first header whose name matches exactly and case-sensitively. `nullopt` for an
// absent header lets a test tell a missing header from an empty one.
std::optional<std::string> header(const weft::Response& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

// On a read error this records a test failure with the error message and returns an empty vector,
// so the caller's comparison fails too instead of throwing.
std::vector<std::uint8_t> body_of(weft::Response& r) {
  auto body = weft::read_to_end(r.body);
  EXPECT_TRUE(body.has_value()) << (body ? "" : body.error().message);
  return body.value_or(std::vector<std::uint8_t>{});
}

// The entry document's policy: the configured text with every script hash
// after 'self' in script-src.
std::string entry_policy() {
  std::string script_src = "script-src 'self'";
  // Each hash is appended after a single space, in table order. For hashes h1 and h2 this gives
  // "script-src 'self' h1 h2".
  for (const auto& h : serving_test::tables().script_hashes) (script_src += ' ') += h.text;
  std::string expected = serving_test::host_policy();
  // 17 is the length of "script-src 'self'". If the host policy lacked that text, `find` would
  // give npos and `replace` would throw `std::out_of_range`.
  expected.replace(expected.find("script-src 'self'"), 17, script_src);
  return expected;
}

// A name without an extension tries ".html" and then "/index.html", and the content type follows
// the key found. A name that is unknown, escapes upward, holds NUL or is undecodable falls back to
// "/index.html". So does "/extra.js", whose stream has trailing garbage: a file whose head does
// not decode counts as absent.
TEST(Serve, ResolvesRequestsToTableKeys) {
  const weft::Server server(test_files(), host_options());
  struct Case {
    std::string path;
    const char* key;
    const char* type;
  };
  const std::vector<Case> cases{
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/about/", "/about.html", "text/html"},
      {"/assets/card-DBSGMtzz.js?v=2", "/assets/card-DBSGMtzz.js", "text/javascript"},
      {"/assets/card-DBSGMtzz.js#top", "/assets/card-DBSGMtzz.js", "text/javascript"},
      {"assets//card-DBSGMtzz.js", "/assets/card-DBSGMtzz.js", "text/javascript"},
      {"/assets\\card-DBSGMtzz.js", "/assets/card-DBSGMtzz.js", "text/javascript"},
      {"/assets/index-DRzaonEK.css", "/assets/index-DRzaonEK.css", "text/css"},
      {"/robots.txt/", "/robots.txt", "text/plain"},
      {"/%69ndex.html", "/index.html", "text/html"},
      {"/projects/42", "/index.html", "text/html"},
      {"/api/auth/me", "/index.html", "text/html"},
      {"/_headers", "/_headers", "text/html"},
      {"/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
      {"/app-icon.png", "/app-icon.png", "image/png"},
      {"/placeholder.svg", "/placeholder.svg", "image/svg+xml"},
      {"/data.json", "/data.json", "application/json"},
      {"/big.txt", "/big.txt", "text/plain"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      // "/guide.html" does not decode, so resolution goes on to the next key.
      {"/guide", "/guide/index.html", "text/html"},
      {"/extra.js", "/index.html", "text/html"},
      {"/assets/../robots.txt", "/index.html", "text/html"},
      {"/%00", "/index.html", "text/html"},
      {"/\xFF\xFE%zz%", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto r = server.serve(c.path);
    ASSERT_TRUE(r.has_value()) << c.path;
    EXPECT_EQ(r->found_key, c.key) << c.path;
    EXPECT_EQ(r->content_type, c.type) << c.path;
    // `originals.at` throws if a key is absent. Every expected key here is a decodable file, so it
    // is present.
    EXPECT_EQ(body_of(*r), serving_test::tables().originals.at(c.key)) << c.path;
    EXPECT_EQ(header(*r, "Access-Control-Allow-Origin"), "weft://localhost") << c.path;
    // Every answer carries the policy, whatever its type; only a document
    // with inline hashes of its own has a text of its own.
    if (c.key != std::string_view("/docs/index.html")) {
      EXPECT_EQ(header(*r, "Content-Security-Policy"), entry_policy()) << c.path;
    }
  }
}

// An exact match proves 'self' appears once, followed by every script hash in table order and by
// nothing else.
TEST(Serve, EntryDocumentPolicyHoldsSelfOnceThenEveryScriptHash) {
  const weft::Server server(test_files(), host_options());
  auto r = server.serve("/");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(header(*r, "Content-Security-Policy"), entry_policy());
}

// For "/docs/index.html", page[0] is a script hash and page[1] a style hash. The two finds show
// each hash is appended at the end of its own directive, just before the ";" that closes it.
TEST(Serve, PageHashesJoinTheirDirectives) {
  const weft::Server server(test_files(), host_options());
  auto r = server.serve("/docs");
  ASSERT_TRUE(r.has_value());
  const auto policy = header(*r, "Content-Security-Policy").value_or("");
  const auto& page = serving_test::tables().pages.at("/docs/index.html");
  EXPECT_NE(policy.find(std::string(page[0].text) + "; style-src"), std::string::npos) << policy;
  EXPECT_NE(policy.find("https://fonts.googleapis.com " + std::string(page[1].text) + ";"),
            std::string::npos)
      << policy;
}

// With modification disabled, every answer carries the configured text unchanged, even pages with
// hashes. The second loop keeps modification disabled and removes the policy, which drops the
// header entirely.
TEST(Serve, PolicyOptions) {
  auto options = host_options();
  options.disable_csp_modification = true;
  for (const char* path : {"/", "/docs", "/robots.txt"}) {
    // A new server per path, built from the current options.
    auto r = weft::Server(test_files(), options).serve(path);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(header(*r, "Content-Security-Policy"), serving_test::host_policy()) << path;
  }

  options.content_security_policy.reset();
  for (const char* path : {"/", "/docs", "/robots.txt"}) {
    auto r = weft::Server(test_files(), options).serve(path);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(header(*r, "Content-Security-Policy").has_value()) << path;
  }
}

// A file that decodes past its head and then breaks is still answered, and
// its body fails at the break instead of ending early.
TEST(Serve, ABreakAfterTheHeadFailsTheBody) {
  const weft::Server server(test_files(), host_options());
  // Both streams decode past their head, so `serve` answers, and `found_key` equals the request
  // because each key is already in table form.
  for (auto key : {serving_test::kLateTruncatedKey, serving_test::kLateTrailingKey}) {
    auto r = server.serve(key);
    ASSERT_TRUE(r.has_value()) << key;
    EXPECT_EQ(r->found_key, key);
    auto body = weft::read_to_end(r->body);
    ASSERT_FALSE(body.has_value()) << key;
    // The error names the failing key.
    EXPECT_NE(body.error().message.find(key), std::string::npos) << body.error().message;
    std::uint8_t byte = 0;
    // A one-byte read after the failure must fail again rather than report an end.
    EXPECT_FALSE(r->body.read({&byte, 1}).has_value()) << "a failed body stays failed";
  }
}

// A table without an entry document: the only case with no answer.
class NoIndex final : public weft::EmbeddedFiles {
 public:
  // `get_file` answers nothing and `open_file` opens only "/robots.txt", so every resolution
  // candidate, "/index.html" included, is absent.
  void on_start(weft::App&) override {}
  std::optional<std::vector<std::uint8_t>> get_file(std::string_view) const override {
    return std::nullopt;
  }
  std::unique_ptr<weft::FileReader> open_file(std::string_view key) const override {
    if (key != "/robots.txt") return nullptr;
    return host::brotli_reader(stream_, key);
  }
  std::span<const weft::FileEntry> list_files() const override { return {}; }
  weft::HashSources hash_sources_for(std::string_view) const override { return {}; }

 private:
  // The robots text is compressed once per instance, at construction.
  std::vector<std::uint8_t> stream_ =
      serving_test::brotli_compress(serving_test::bytes_of("User-agent: *\n"));
};

// With no entry document there is no fallback: a named file is still served, but "/" and unknown
// paths get an error.
TEST(ServeWithoutIndex, AnswersOnlyNamedFiles) {
  const weft::Server server(std::make_shared<NoIndex>(),
                            weft::ServeOptions{"weft://localhost", std::nullopt, false});
  EXPECT_TRUE(server.serve("/robots.txt").has_value());
  EXPECT_FALSE(server.serve("/").has_value());
  EXPECT_FALSE(server.serve("/missing").has_value());
}

}  // namespace
