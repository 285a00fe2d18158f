// The perfect hashes behind every generated lookup, over key sets chosen to
// defeat hashes that look only at some positions or some kinds of bytes.
#include "perfect_hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using kestrel::embed::build_perfect_hash;
using kestrel::embed::PerfectHash;
using kestrel::embed::PerfectHashLimits;

// Sorting first makes next_permutation walk every order exactly once. The seven distinct letters
// give 7! = 5040 keys that differ only in seven middle bytes between a shared prefix and suffix.
std::vector<std::string> permutations(std::string letters, const std::string& prefix,
                                      const std::string& suffix) {
  std::vector<std::string> keys;
  std::sort(letters.begin(), letters.end());
  do keys.push_back(prefix + letters + suffix);
  while (std::next_permutation(letters.begin(), letters.end()));
  return keys;
}

// Keys run from 0 to count - 1, so their lengths vary. For 2000 keys, the digits take 1 to 4
// bytes.
std::vector<std::string> numbered(const std::string& prefix, int count, const std::string& suffix) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back(prefix + std::to_string(i) + suffix);
  return keys;
}

// One key per byte value in last place, zero and 0xFF included.
std::vector<std::string> last_byte_differs() {
  std::vector<std::string> keys;
  // std::string(1, char(b)) keeps even the zero byte, so all 256 keys have the same length and
  // differ only in the final byte.
  for (int b = 0; b < 256; ++b) keys.push_back("/assets/index-DRzaonE" + std::string(1, char(b)));
  return keys;
}

std::vector<std::string> very_long() {
  const std::string body(100'000, 'q');
  // The five keys differ from the 100,000-byte body by one byte at the end, at the start, in the
  // middle (position 50,000 replaced by y, same length) and by length alone (a 99,999-byte
  // prefix).
  return {body, body + "x", "x" + body, body.substr(0, 50'000) + "y" + body.substr(50'001),
          body.substr(0, 99'999)};
}

struct KeySet {
  const char* name;
  std::function<std::vector<std::string>()> make;
};

const KeySet kKeySets[] = {
    {"permutations", [] { return permutations("AbCdEfG", "/assets/chunk-", ".js"); }},
    {"numbered documents", [] { return numbered("/cases/tests1-", 2000, ".html"); }},
    {"long shared prefix", [] { return numbered("/" + std::string(3000, 'p') + "/", 500, ""); }},
    {"last byte differs", last_byte_differs},
    {"one key", [] { return std::vector<std::string>{"/index.html"}; }},
    {"very long keys", very_long},
    {"non-ASCII",
     [] {
       return std::vector<std::string>{"/docs/caf\xC3\xA9.txt",
                                       "/docs/cafe\xCC\x81.txt",
                                       "/\xF0\x9F\x98\x80",
                                       "/\xF0\x9F\x98\x81",
                                       "/\xFF\xFE",
                                       "/\xC0\x80",
                                       "/\xE2\x80\xAE.js"};
     }},
    {"C escapes and trigraphs",
     [] {
       using namespace std::string_literals;
       // The empty key is included. The s suffix keeps the NUL bytes that a plain literal would
       // end at. The "?\?" spelling keeps the question marks from forming trigraphs.
       return std::vector<std::string>{"",     "\\n",   "\n",    "\\x41",   "A",    "\\101", "\\0",
                                       "\0"s,  "\0\0"s, "?\?=",  "#",       "?\?/", "\\",    "\"",
                                       "\\\"", "%s%n",  "*/ /*", "\\u00e9", "\r\n", "\x7f"};
     }},
};

// Byte changed, byte added or removed, prefix: the misses a lookup sees most.
std::vector<std::string> near_misses(const std::string& key) {
  std::vector<std::string> out;
  // For an empty key, all three positions are at least its size of 0 (the last one wraps to the
  // largest size_t), so only the two appended misses remain. For a one-byte key, all three
  // positions are 0, so the same misses repeat.
  for (const std::size_t at : {std::size_t{0}, key.size() / 2, key.size() - 1}) {
    if (at >= key.size()) continue;
    std::string changed = key;
    // XOR with 0x01 flips the low bit, so the byte always changes.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    out.push_back(changed);
    out.push_back(std::string(key).erase(at, 1));
    out.push_back(std::string(key).insert(at, 1, key[at]));
    // The prefix is the key's first 'at' bytes; at position 0 it is the empty string.
    out.push_back(key.substr(0, at));
  }
  out.push_back(key + '\0');
  out.push_back(key + "x");
  return out;
}

TEST(PerfectHash, EveryKeyFindsItselfAndNearMissesFindNothing) {
  for (const auto& set : kKeySets) {
    const std::vector<std::string> keys = set.make();
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    const auto built = build_perfect_hash(views);
    ASSERT_TRUE(built) << set.name << ": " << built.error().message;
    const PerfectHash hash = built->view();
    // The hash has exactly one slot per key, so each index from find is also a position in views.
    ASSERT_EQ(hash.slots.size(), keys.size()) << set.name;
    const auto key_at = [&](std::size_t i) { return views.at(i); };

    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(hash.find(keys[i], key_at), i) << set.name << " #" << i;
    }
    const std::set<std::string> present(keys.begin(), keys.end());
    // Checks near misses only on a sample of keys. For 5040 keys the step is 1 + 5040 / 300 = 17,
    // which checks 297 of them; for 2000 keys the step is 7.
    for (std::size_t i = 0; i < keys.size(); i += 1 + keys.size() / 300) {
      for (const auto& miss : near_misses(keys[i])) {
        // A miss can be a real key. In the numbered set, removing the 0 from
        // "/cases/tests1-10.html" gives "/cases/tests1-1.html", which is present and must not be
        // expected to fail.
        if (present.contains(miss)) continue;
        EXPECT_EQ(hash.find(miss, key_at), PerfectHash::npos)
            << set.name << " #" << i << " miss of " << miss.size() << " bytes";
      }
    }
  }
}

TEST(PerfectHash, NoKeysFindNothing) {
  const auto built = build_perfect_hash({});
  ASSERT_TRUE(built);
  for (const std::string_view key : {"", "/index.html"}) {
    // With no keys, candidate alone must answer npos, since it is given no way to look up stored
    // keys.
    EXPECT_EQ(built->view().candidate(key), PerfectHash::npos);
  }
}

TEST(PerfectHash, AFailedSeedIsFollowedByTheNext) {
  const std::vector<std::string> keys = numbered("/cases/tests1-", 1000, ".html");
  const std::vector<std::string_view> views(keys.begin(), keys.end());
  // Few displacements per bucket fail the first seed here; the build goes on
  // to the next, the same one on every run.
  const PerfectHashLimits tight{.trials_per_bucket = 128, .seeds = 64};
  const auto first = build_perfect_hash(views, tight);
  ASSERT_TRUE(first) << first.error().message;
  // A seed above 0 shows the first seed failed and the build moved on. Repeating the build must
  // land on the same seed and displacements, so the result does not depend on the run.
  EXPECT_GT(first->seed, 0u);
  const auto again = build_perfect_hash(views, tight);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->seed, first->seed);
  EXPECT_EQ(again->displacements, first->displacements);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(first->view().candidate(keys[i]), i);

  const auto none = build_perfect_hash(views, {.trials_per_bucket = 1, .seeds = 3});
  ASSERT_FALSE(none);
  // One trial per bucket over three seeds finds nothing for 1000 keys. The error text names both
  // the key count and the seed limit.
  EXPECT_EQ(none.error().message, "no perfect hash found for 1000 keys within 3 seeds");
}

TEST(PerfectHash, ARepeatedKeyIsAnError) {
  const std::vector<std::string_view> keys = {"/a.js", "/b.js", "/a.js"};
  const auto built = build_perfect_hash(keys);
  ASSERT_FALSE(built);
  // A repeated key is reported by its text rather than being given two slots.
  EXPECT_EQ(built.error().message, "key occurs twice: /a.js");
}

}  // namespace
