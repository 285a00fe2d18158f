/*
 * Tests that download_file_name reduces a suggested name to one plain name for the downloads
 * folder, falling back to "download", and that numbered_file_name puts " (n)" before the last
 * extension when a name is taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "weft/downloads.hpp"

namespace {

TEST(DownloadName, OnlyAPlainNameInsideTheFolder) {
  struct Case {
    std::string_view suggested;
    std::string_view name;
  };
  // Both "/" and "\" count as separators. Leading dots are stripped. Control characters are
  // dropped.
  const Case cases[] = {
      {"report.csv", "report.csv"},
      {"../../.x", "x"},
      {"..\\..\\evil.desktop", "evil.desktop"},
      {"/etc/passwd", "passwd"},
      {".bashrc", "bashrc"},
      {"...", "download"},
      {"", "download"},
      {"dir/", "download"},
      {"a\nb\tc.txt", "abc.txt"},
      {" . spaced . ", "spaced ."},
      {"รายงาน.csv", "รายงาน.csv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(weft::download_file_name(c.suggested), c.name) << c.suggested;

  // Long names keep their end, cut at a character boundary.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "ก";  // three bytes each
  long_name += ".csv";
  const std::string kept = weft::download_file_name(long_name);
  EXPECT_LE(kept.size(), 200u);
  EXPECT_TRUE(kept.ends_with(".csv"));
  // 100 three-byte characters plus ".csv" make 304 bytes, which is over 200, so the front is cut;
  // whole characters give 3k + 4 bytes, which is 1 mod 3.
  EXPECT_EQ(kept.size() % 3, 1u);  // whole characters, then ".csv"
}

TEST(DownloadName, NumberedWhenTaken) {
  EXPECT_EQ(weft::numbered_file_name("report.csv", 0), "report.csv");
  EXPECT_EQ(weft::numbered_file_name("report.csv", 1), "report (1).csv");
  // Only the last dot counts as the start of the extension.
  EXPECT_EQ(weft::numbered_file_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(weft::numbered_file_name("README", 3), "README (3)");
}

}  // namespace
