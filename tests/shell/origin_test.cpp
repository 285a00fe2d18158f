#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "weft/origin.hpp"

namespace {

TEST(PrivateOrigin, OnlyTheOriginItselfAndItsPaths) {
  struct Case {
    std::string_view uri;
    bool private_origin;
  };
  const Case cases[] = {
      {"weft://localhost", true},
      {"weft://localhost/", true},
      {"weft://localhost/docs/?a#b", true},
      {"weft://localhost?x", true},
      {"weft://localhost#x", true},
      {"weft://localhost.evil/", false},
      {"weft://localhost:8080/", false},
      {"weft://localhost@evil/", false},
      {"weft://other/", false},
      {"http://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::is_private_origin(c.uri), c.private_origin) << c.uri;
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
  ASSERT_TRUE(remote);
  EXPECT_EQ(weft::page_address(weft::WindowUrl{*remote}), "https://example.org/a?b");
}

}  // namespace
