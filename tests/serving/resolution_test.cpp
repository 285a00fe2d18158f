#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/embedded_web_files.hpp"
#include "host/static_web_files.hpp"
#include "test_tables.hpp"
#include "weft/serving.hpp"

namespace {

using namespace std::string_literals;

TEST(RequestName, FollowsTheResolutionSteps) {
  struct Case {
    std::string path;
    std::string name;
  };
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
  for (const auto& c : cases) EXPECT_EQ(weft::request_name(c.path), c.name) << c.path;
}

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

class Serve : public ::testing::Test {
 protected:
  host::EmbeddedWebFiles files_ = host::static_web_files();
  weft::ServeOptions options_{"weft://localhost", std::string(serving_test::kHostPolicy), false};

  std::optional<std::string> header(const weft::Response& r, std::string_view name) const {
    for (const auto& [n, v] : r.headers) {
      if (n == name) return v;
    }
    return std::nullopt;
  }
};

TEST_F(Serve, ResolvesRequestsToTableKeys) {
  struct Case {
    std::string path;
    const char* key;
    const char* type;
  };
  const std::vector<Case> cases{
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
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
    auto r = weft::serve(files_, c.path, options_);
    ASSERT_TRUE(r.has_value()) << c.path;
    EXPECT_EQ(r->found_key, c.key) << c.path;
    EXPECT_EQ(r->content_type, c.type) << c.path;
    EXPECT_EQ(r->body, serving_test::tables().originals.at(c.key)) << c.path;
    EXPECT_EQ(header(*r, "Access-Control-Allow-Origin"), "weft://localhost") << c.path;
    // Every answer typed as a page carries the policy, whatever the file's name.
    EXPECT_EQ(header(*r, "Content-Security-Policy").has_value(),
              std::string_view(c.key).ends_with(".html") || c.type == std::string_view("text/html"))
        << c.path;
  }
}

TEST_F(Serve, EntryDocumentPolicyHoldsSelfOnceThenEveryScriptHash) {
  auto r = weft::serve(files_, "/", options_);
  ASSERT_TRUE(r.has_value());
  std::string script_src = "script-src 'self'";
  for (const auto& h : serving_test::tables().script_hashes) (script_src += ' ') += h.text;
  std::string expected(serving_test::kHostPolicy);
  expected.replace(expected.find("script-src 'self'"), 17, script_src);
  EXPECT_EQ(header(*r, "Content-Security-Policy"), expected);
}

TEST_F(Serve, PageHashesJoinTheirDirectives) {
  auto r = weft::serve(files_, "/docs", options_);
  ASSERT_TRUE(r.has_value());
  const auto policy = header(*r, "Content-Security-Policy").value_or("");
  const auto& page = serving_test::tables().pages.at("/docs/index.html");
  EXPECT_NE(policy.find(std::string(page[0].text) + "; style-src"), std::string::npos) << policy;
  EXPECT_NE(policy.find("https://fonts.googleapis.com " + std::string(page[1].text) + ";"),
            std::string::npos)
      << policy;
}

TEST_F(Serve, PolicyOptions) {
  options_.disable_csp_modification = true;
  auto r = weft::serve(files_, "/", options_);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(header(*r, "Content-Security-Policy"), std::string(serving_test::kHostPolicy));

  options_.content_security_policy.reset();
  r = weft::serve(files_, "/", options_);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(header(*r, "Content-Security-Policy").has_value());
}

// A table without an entry document: the only case with no answer.
class NoIndex final : public weft::EmbeddedFiles {
 public:
  void on_start(weft::App&) override {}
  std::optional<std::vector<std::uint8_t>> get_file(std::string_view key) const override {
    if (key == "/robots.txt") return serving_test::bytes_of("User-agent: *\n");
    return std::nullopt;
  }
  std::span<const weft::FileEntry> list_files() const override { return {}; }
  weft::HashSources hash_sources_for(std::string_view) const override { return {}; }
};

TEST(ServeWithoutIndex, AnswersOnlyNamedFiles) {
  const NoIndex files;
  const weft::ServeOptions options{"weft://localhost", std::nullopt, false};
  EXPECT_TRUE(weft::serve(files, "/robots.txt", options).has_value());
  EXPECT_FALSE(weft::serve(files, "/", options).has_value());
  EXPECT_FALSE(weft::serve(files, "/missing", options).has_value());
}

}  // namespace
