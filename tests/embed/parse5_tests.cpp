// The stored form of HTML documents against parse5, a conforming parser,
// serialized the same way (parse5_serialize.mjs). scripts/install-deps puts
// the pinned parse5 in place; without it (or node) the test fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "html_cases.hpp"
#include "html_page.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. If the file cannot be opened, the stream yields nothing and the
// result is an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Parse5Reference, DocumentsMatch) {
  ASSERT_EQ(std::system("command -v node >/dev/null 2>&1"), 0)
      << "node is not installed: run scripts/install-deps";
  ASSERT_TRUE(fs::exists(fs::path(KESTREL_PARSE5_DIR) / "node_modules/parse5/package.json"))
      << "parse5 is not installed in " << KESTREL_PARSE5_DIR << ": run scripts/install-deps";
  // mkdtemp rewrites the six X's in place, so the name must be a writable array rather than a
  // literal.
  char name[] = "/tmp/kestrel-parse5-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;

  struct Document {
    std::string name;
    std::string input;
    std::string expected;  // empty: only ours against parse5
  };
  std::vector<Document> documents;
  for (const auto& c : kestrel::embed::test::html_cases()) {
    documents.push_back({c.name, std::string(c.input), std::string(c.expected)});
  }
  // The UI page has no stored expectation, so it is only compared between our output and parse5's.
  documents.push_back({"ui_index", slurp(fs::path(KESTREL_UI_DIR) / "index.html"), ""});
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // Documents are numbered by their position, so the reference for document i is read back from
    // i.html.ref.
    write(dir / (std::to_string(i) + ".html"), documents[i].input);
  }
  // Each path is wrapped in single quotes for the shell, so a path that itself contains a quote
  // would split the command.
  const std::string command = "node '" + std::string(KESTREL_PARSE5_SCRIPT) + "' '" + dir.string() +
                              "' '" + KESTREL_PARSE5_DIR + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  for (std::size_t i = 0; i < documents.size(); ++i) {
    const auto& d = documents[i];
    const std::string reference = slurp(dir / (std::to_string(i) + ".html.ref"));
    auto page = kestrel::embed::process_html(d.input);
    // A refused document is compared as "refused: " plus its message, so a refusal fails with its
    // reason rather than dereferencing an empty result.
    EXPECT_EQ(page ? page->html : "refused: " + page.error().message, reference) << d.name;
    if (!d.expected.empty()) {
      EXPECT_EQ(d.expected, reference) << d.name;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
