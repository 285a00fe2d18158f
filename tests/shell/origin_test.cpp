#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "weft/origin.hpp"

namespace {

// One private origin: the scheme handler answers `origin`, and the bridge,
// downloads and the engine's grants go to `page` alone, which is the set the
// injection pattern "weft://localhost/*" covers.
TEST(PrivateOrigin, OneOriginAndItsPages) {
  struct Case {
    std::string_view uri;
    bool origin;
    bool page;
  };
  // Matching is exact and case-sensitive: a port, a user part, another spelling of the host or
  // scheme, or any character after "localhost" fails both. The origin with no path, or with only a
  // query or fragment, is the origin but not a page.
  const Case cases[] = {
      {"weft://localhost/", true, true},
      {"weft://localhost/docs/?a#b", true, true},
      {"weft://localhost//a", true, true},
      {"weft://localhost", true, false},
      {"weft://localhost?q", true, false},
      {"weft://localhost#x", true, false},
      {"weft://localhost.evil/", false, false},
      {"weft://localhostx/", false, false},
      {"weft://localhost:8080/", false, false},
      {"weft://localhost:/", false, false},
      {"weft://user@localhost/", false, false},
      {"weft://localhost@evil/", false, false},
      {"weft://LOCALHOST/", false, false},
      {"WEFT://localhost/", false, false},
      {"weft://127.0.0.1/", false, false},
      {"weft://x/", false, false},
      {"weft:///localhost/", false, false},
      {"weft:localhost/", false, false},
      {"http://localhost/", false, false},
      {"blob:weft://localhost/1234", false, false},
      {"about:blank", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weft::is_private_origin(c.uri), c.origin) << c.uri;
    EXPECT_EQ(weft::is_private_page(c.uri), c.page) << c.uri;
    // What the injection pattern matches: its text up to "*" as a prefix.
    const auto pattern = weft::kPrivatePagePattern.substr(0, weft::kPrivatePagePattern.size() - 1);
    EXPECT_EQ(c.uri.starts_with(pattern), c.page) << c.uri;
  }
}

// What a window shows: never the origin without its "/", which the
// window shows at "weft://localhost/…" instead.
TEST(PrivateOrigin, WhatAWindowMayShow) {
  struct Case {
    std::string_view uri;
    bool shown;
  };
  // Blobs of the private origin, data: addresses and about:blank or about:srcdoc may be shown. The
  // path-less origin, other hosts, blobs of other origins, other about: pages and files may not.
  const Case cases[] = {
      {"weft://localhost/", true},
      {"weft://localhost/docs/?a#b", true},
      {"blob:weft://localhost/0f0e", true},
      {"data:text/html,x", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"weft://localhost", false},
      {"weft://localhost?q", false},
      {"weft://localhost#f", false},
      {"weft://127.0.0.1/", false},
      {"blob:http://127.0.0.1/0f0e", false},
      {"http://127.0.0.1/", false},
      {"about:config", false},
      {"file:///etc/hostname", false},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::may_show_in_window(c.uri), c.shown) << c.uri;
}

// A "/" goes right after the host, before any query or fragment; addresses that already have a
// path, and other hosts, come back unchanged.
TEST(PrivateOrigin, AddressesOfTheOriginWithoutAPathBecomePages) {
  EXPECT_EQ(weft::as_private_page("weft://localhost"), "weft://localhost/");
  EXPECT_EQ(weft::as_private_page("weft://localhost?q"), "weft://localhost/?q");
  EXPECT_EQ(weft::as_private_page("weft://localhost#f"), "weft://localhost/#f");
  EXPECT_EQ(weft::as_private_page("weft://localhost/a"), "weft://localhost/a");
  EXPECT_EQ(weft::as_private_page("weft://x"), "weft://x");
}

TEST(PrivateOrigin, WhatPagesMayDownloadAndWhereOtherAddressesGo) {
  using weft::ForeignAddress;
  struct Case {
    std::string_view uri;
    bool own;
    ForeignAddress route;
  };
  // Own resources are private pages, their blobs and data: addresses, yet each of them is still
  // routed as refused. Only http, https and mailto, with the scheme in any case, go to the desktop
  // handler; httpx shows the scheme must match in full.
  const Case cases[] = {
      {"weft://localhost/report.csv", true, ForeignAddress::refused},
      {"blob:weft://localhost/0f0e-11", true, ForeignAddress::refused},
      {"data:text/csv,a,b", true, ForeignAddress::refused},
      {"blob:http://127.0.0.1:8000/0f0e", false, ForeignAddress::refused},
      {"blob:weft://x/0f0e", false, ForeignAddress::refused},
      {"http://127.0.0.1/x", false, ForeignAddress::desktop_handler},
      {"https://example.org/", false, ForeignAddress::desktop_handler},
      {"HTTPS://example.org/", false, ForeignAddress::desktop_handler},
      {"mailto:crew@example.org", false, ForeignAddress::desktop_handler},
      {"file:///etc/passwd", false, ForeignAddress::refused},
      {"weft://x/", false, ForeignAddress::refused},
      {"ftp://example.org/", false, ForeignAddress::refused},
      {"javascript:alert(1)", false, ForeignAddress::refused},
      {"httpx://example.org/", false, ForeignAddress::refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weft::is_own_resource(c.uri), c.own) << c.uri;
    EXPECT_EQ(weft::foreign_address_route(c.uri), c.route) << c.uri;
  }
}

TEST(PrivateOrigin, PathAfterOrigin) {
  struct Case {
    std::string_view uri;
    std::string_view path;
  };
  const Case cases[] = {
      {"weft://localhost/x?y#z", "/x?y#z"}, {"weft://localhost", ""},
      {"weft://localhost?q", "?q"},         {"weft://localhost#f", "#f"},
      {"weft://localhost//a", "//a"},       {"no scheme", "no scheme"},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::path_after_origin(c.uri), c.path) << c.uri;
}

TEST(PrivateOrigin, PageAddressOfAWindow) {
  struct Case {
    std::string path;
    std::string address;
  };
  // A final "index.html" segment becomes its folder and leading slashes collapse to one, so an
  // empty path gives the root; "notindex.html" stays because only the whole segment is dropped.
  const Case cases[] = {
      {"index.html", "weft://localhost/"},
      {"/index.html", "weft://localhost/"},
      {"docs/index.html", "weft://localhost/docs/"},
      {"//projects/42", "weft://localhost/projects/42"},
      {"", "weft://localhost/"},
      {"notindex.html", "weft://localhost/notindex.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(weft::page_address(weft::WindowUrl{c.path}), c.address) << c.path;
  const auto remote = weft::Url::parse("https://example.org/a?b");
  // Stops the test before *remote is read if parsing failed; a parsed remote URL passes through
  // page_address unchanged.
  ASSERT_TRUE(remote);
  EXPECT_EQ(weft::page_address(weft::WindowUrl{*remote}), "https://example.org/a?b");
}

}  // namespace
