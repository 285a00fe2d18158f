/*
 * Tests Version parsing and printing. A list of valid texts must come back unchanged from
 * to_string; a table splits texts into three numbers and dot-separated identifier lists; a table
 * of invalid texts pairs each with a fragment of the expected reason. Two further tests check the
 * escaping of unprintable bytes in error messages and to_string on values set by hand. parse
 * returns either a Version or an error whose describe() text starts with the quoted input, and the
 * round-trip checks rely on parse and to_string agreeing.
 */
#include "weft/version.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

// Every valid text must come back unchanged from to_string().
TEST(VersionParse, AcceptsTheGrammar) {
  // The last entry uses the largest 64-bit value in all three places, so that maximum must parse
  // without overflow.
  constexpr std::string_view kValid[] = {
      "0.0.0",
      "0.0.4",
      "1.2.3",
      "10.20.30",
      "1.1.2-prerelease+meta",
      "1.1.2+meta",
      "1.1.2+meta-valid",
      "1.0.0-alpha",
      "1.0.0-alpha.beta.1",
      "1.0.0-alpha0.valid",
      "1.0.0-alpha.0valid",
      "1.0.0-alpha-a.b-c-somethinglong+build.1-aef.1-its-okay",
      "1.0.0-rc.1+build.1",
      "10.2.3-DEV-SNAPSHOT",
      "1.2.3-SNAPSHOT-123",
      "2.0.0+build.1848",
      "2.0.1-alpha.1227",
      "1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
      "1.0.0+0.build.1-rc.10000aaa-kk-0.1",
      "1.0.0-0A.is.legal",
      "1.0.0-0",
      "1.0.0--",
      "1.0.0-alpha+001",
      "1.0.0+20130313144700",
      "1.0.0-beta+exp.sha.5114f85",
      "1.0.0+21AF26D3----117B344092BD",
      "18446744073709551615.18446744073709551615.18446744073709551615",
  };
  for (std::string_view text : kValid) {
    const auto v = weft::Version::parse(text);
    // The streamed message is evaluated only when the assertion fails, so error() is reached only
    // when there is an error.
    ASSERT_TRUE(v.has_value()) << text << ": " << v.error().describe();
    // Comparing the printed form with the input text checks every field at once, including
    // identifier order and leading zeros kept in build metadata.
    EXPECT_EQ(v->to_string(), text);
  }
}

TEST(VersionParse, SplitsIntoFields) {
  struct Case {
    std::string_view text;
    std::uint64_t major, minor, patch;
    Ids pre, build;
  };
  // 18446744073709551615, the largest value the numeric fields can hold.
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"1.0.0", 1, 0, 0, {}, {}},
      {"1.0.0-alpha+001", 1, 0, 0, {"alpha"}, {"001"}},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
      {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
      // The first '-' starts the pre-release; later ones belong to it.
      {"1.2.3--a-b.-", 1, 2, 3, {"-a-b", "-"}, {}},
      // The first '+' starts the build metadata, even after a '-'.
      {"4.5.6+b-1.x", 4, 5, 6, {}, {"b-1", "x"}},
      {"0.10.200-rc.1", 0, 10, 200, {"rc", "1"}, {}},
      {"18446744073709551615.0.1", kMax, 0, 1, {}, {}},
  };
  for (const Case& c : cases) {
    const auto v = weft::Version::parse(c.text);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << v.error().describe();
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre_release, c.pre) << c.text;
    EXPECT_EQ(v->build_metadata, c.build) << c.text;
  }
}

// Each failure names the text (quoted) and says what is wrong.
TEST(VersionParse, RejectsWithAReason) {
  struct Case {
    std::string_view text;
    std::string_view reason;
  };
  // Each reason is a fragment that must appear in the message; the whole message is not compared.
  constexpr Case kInvalid[] = {
      {"", "empty"},
      {"1", "MAJOR.MINOR.PATCH"},
      {"1.2", "MAJOR.MINOR.PATCH"},
      {"1.2.3.4", "MAJOR.MINOR.PATCH"},
      {"1.2.3.DEV", "MAJOR.MINOR.PATCH"},
      {"1..3", "minor version is empty"},
      {"01.1.1", "major version \"01\" has a leading zero"},
      {"1.01.1", "minor version \"01\" has a leading zero"},
      {"1.1.01", "patch version \"01\" has a leading zero"},
      {"1.2.x", "patch version \"x\" contains 'x'"},
      {"1.2-SNAPSHOT", "MAJOR.MINOR.PATCH"},
      {"1.2.3-0123", "leading zero"},
      {"1.2.3-0123.0123", "leading zero"},
      {"1.2.3-alpha.01", "leading zero"},
      {"1.2.3-", "pre-release is empty"},
      {"1.2.3+", "build metadata is empty"},
      {"1.2.3-+meta", "pre-release is empty"},
      {"1.1.2+.123", "build metadata has an empty identifier"},
      {"1.2.3-alpha.", "pre-release has an empty identifier"},
      {"1.2.3-alpha..1", "pre-release has an empty identifier"},
      {"1.2.3-alpha_beta", "contains '_'"},
      {"1.2.3+meta_data", "contains '_'"},
      {"9.8.7+meta+meta", "contains '+'"},
      {"9.8.7-whatever+meta+meta", "contains '+'"},
      {"1.2.3-\xC3\xA9", "contains '\\xC3'"},
      {"-1.0.3-gamma+b7718", "MAJOR.MINOR.PATCH at the start"},
      {"+justmeta", "MAJOR.MINOR.PATCH"},
      {"alpha.beta.1", "major version \"alpha\""},
      {" 1.2.3", "whitespace"},
      {"1.2.3 ", "whitespace"},
      {"1.2.3\n", "whitespace"},
      {"v1.2.3", "leading 'v'"},
      {"18446744073709551616.0.0", "larger than 18446744073709551615"},
      {"1.99999999999999999999.0", "minor version"},
      {"99999999999999999999999.999999999999999999.99999999999999999", "larger than"},
  };
  for (const Case& c : kInvalid) {
    const auto v = weft::Version::parse(c.text);
    // When parsing wrongly succeeds, the message shows what it produced; v is dereferenced only in
    // that case.
    ASSERT_FALSE(v.has_value()) << '"' << c.text << "\" parsed as " << v->to_string();
    const std::string& message = v.error().describe();
    // Every failure message starts with the same prefix followed by the quoted input.
    EXPECT_TRUE(message.starts_with("invalid version \"")) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.text << " -> " << message;
  }
}

TEST(VersionParse, MessageEscapesUnprintableBytes) {
  // The explicit length keeps all 8 bytes: the six of "1.2.3-", byte 0x01 and a double quote.
  const auto v = weft::Version::parse(std::string_view("1.2.3-\x01\"", 8));
  ASSERT_FALSE(v.has_value());
  // The quoted input in the message must show the control byte as \x01 and the quote as \", so the
  // quoting stays unambiguous.
  EXPECT_NE(v.error().describe().find("\"1.2.3-\\x01\\\"\""), std::string::npos)
      << v.error().describe();
}

TEST(VersionToString, WritesTheCanonicalForm) {
  weft::Version v;
  // A default Version has all fields zero and no identifiers.
  EXPECT_EQ(v.to_string(), "0.0.0");
  v.major = 3;
  v.minor = 14;
  v.patch = 159;
  v.build_metadata = {"exp", "007"};
  // Build metadata alone is printed after +, with its leading zero kept.
  EXPECT_EQ(v.to_string(), "3.14.159+exp.007");
  v.pre_release = {"rc", "2"};
  // The pre-release is written before the build metadata whatever order the fields were set in.
  EXPECT_EQ(v.to_string(), "3.14.159-rc.2+exp.007");
  // Printing then parsing gives back an equal value.
  EXPECT_EQ(weft::Version::parse(v.to_string()), v);
}

}  // namespace
