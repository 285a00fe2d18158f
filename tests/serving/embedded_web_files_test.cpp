/*
 * Tests the host's embedded web files: Brotli-compressed bodies stored in static tables, looked up
 * by exact key. get_file decodes a stored stream into a body, or gives nothing when the key is
 * absent or the stream does not decode completely. brotli_decode is strict about truncated and
 * extended streams. list_files exposes the table without copying it. hash_sources_for joins the
 * shared script hashes with a page's own hashes. A final test decodes from several threads at
 * once.
 */
#include "host/embedded_web_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/embedded_tables.hpp"
#include "host/static_web_files.hpp"
#include "test_tables.hpp"

namespace {

using serving_test::tables;

// Each test takes its own instance over the same static tables.
host::EmbeddedWebFiles files() { return host::static_web_files(); }

TEST(EmbeddedWebFiles, GetFileDecodesEveryStoredFile) {
  const auto web = files();
  for (const auto& [key, original] : tables().originals) {
    auto body = web.get_file(key);
    ASSERT_TRUE(body.has_value()) << key;
    EXPECT_EQ(*body, original) << key;
  }
}

TEST(EmbeddedWebFiles, GetFileGivesNothingForAbsentKeys) {
  const auto web = files();
  // Keys match exactly: no leading slash is added, and no case folding, trailing-slash trimming or
  // path normalisation is applied.
  for (const char* key :
       {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/assets", "/assets/../index.html"}) {
    EXPECT_FALSE(web.get_file(key).has_value()) << key;
  }
}

TEST(EmbeddedWebFiles, GetFileGivesNothingForStreamsThatDoNotDecodeCompletely) {
  const auto web = files();
  // These keys name stored streams that the test tables break on purpose. get_file must refuse
  // each one rather than return part of a body.
  for (auto key :
       {serving_test::kTruncatedKey, serving_test::kTrailingGarbageKey, serving_test::kGarbageKey,
        serving_test::kLateTruncatedKey, serving_test::kLateTrailingKey}) {
    EXPECT_FALSE(web.get_file(key).has_value()) << key;
  }
}

TEST(BrotliDecode, NoProperPrefixOrExtensionOfAStreamDecodes) {
  const auto original = serving_test::bytes_of("export const value = 'a module of some length';\n");
  auto stream = serving_test::brotli_compress(original);
  ASSERT_EQ(host::brotli_decode(stream), original);
  // n starts at 0, so the empty input is tried as well.
  for (std::size_t n = 0; n < stream.size(); ++n) {
    EXPECT_FALSE(host::brotli_decode(std::span(stream).first(n)).has_value()) << n;
  }
  for (std::uint8_t extra : {0x00, 0x03, 0xFF}) {
    auto longer = stream;
    longer.push_back(extra);
    EXPECT_FALSE(host::brotli_decode(longer).has_value()) << int{extra};
  }
  // A failed decode leaves nothing behind that spoils the next one.
  EXPECT_EQ(host::brotli_decode(stream), original);
}

TEST(BrotliDecode, EmptyFileRoundTrips) {
  const auto stream = serving_test::brotli_compress({});
  auto body = host::brotli_decode(stream);
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(body->empty());
}

TEST(EmbeddedWebFiles, ListFilesIsTheTableItself) {
  const auto web = files();
  const auto listed = web.list_files();
  const auto& entries = tables().entries;
  ASSERT_EQ(listed.size(), entries.size());
  // The equal pointers show that list_files is a view of the table, and that each entry's data
  // points at the stored bytes.
  EXPECT_EQ(listed.data(), entries.data());  // nothing copied
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].key, entries[i].key);
    EXPECT_EQ(listed[i].data.data(), entries[i].data.data());
  }
}

TEST(EmbeddedWebFiles, HashSourcesAreTheScriptListThenThePage) {
  const auto web = files();
  const auto& scripts = tables().script_hashes;

  struct Case {
    const char* key;
    std::size_t page_size;
  };
  for (const Case& c : {Case{"/index.html", 0}, Case{"/docs/index.html", 2},
                        Case{"/assets/card-DBSGMtzz.js", 0}, Case{"/absent.html", 0}}) {
    const auto sources = web.hash_sources_for(c.key);
    EXPECT_EQ(sources.scripts.data(), scripts.data()) << c.key;
    EXPECT_EQ(sources.scripts.size(), scripts.size()) << c.key;
    EXPECT_EQ(sources.page.size(), c.page_size) << c.key;
    EXPECT_EQ(sources.size(), scripts.size() + c.page_size) << c.key;
  }

  std::vector<std::string_view> seen;
  web.hash_sources_for("/docs/index.html").for_each([&](const weft::HashSource& h) {
    seen.push_back(h.text);
  });
  ASSERT_EQ(seen.size(), scripts.size() + 2);
  for (std::size_t i = 0; i < scripts.size(); ++i) EXPECT_EQ(seen[i], scripts[i].text);
  EXPECT_EQ(seen.back(), tables().pages.at("/docs/index.html").back().text);
}

TEST(EmbeddedWebFiles, ConcurrentReadersEachGetTheirOwnBuffer) {
  const auto web = files();
  std::vector<std::thread> threads;
  // There is one counter per thread, so no two threads write the same int.
  std::vector<int> failures(6, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (const auto& [key, original] : tables().originals) {
          if (key == "/big.txt") continue;
          auto body = web.get_file(key);
          if (!body || *body != original) ++failures[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
