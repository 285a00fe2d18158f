// Files read the way the engine reads them: piece by piece, in pieces of
// any size, on whatever thread is free.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/embedded_web_files.hpp"
#include "host/static_web_files.hpp"
#include "test_tables.hpp"
#include "weft/serving.hpp"

namespace {

using serving_test::tables;

// Every piece but the last is full; the last is short or empty.
std::vector<std::uint8_t> read_in_pieces(weft::FileReader& reader, std::size_t piece) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(piece);
  while (true) {
    auto n = reader.read(buffer);
    if (!n) {
      ADD_FAILURE() << n.error().message;
      return out;
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
    if (*n < piece) break;
  }
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.read({&byte, 1}).value_or(1), 0u) << "the end stays the end";
  return out;
}

// Around the sniffed head's length, the engine's own piece size, and more
// than a whole brotli window.
constexpr std::size_t kPieces[] = {
    1, 7, weft::kSniffBytes - 1, weft::kSniffBytes, weft::kSniffBytes + 1, 8192, 5u << 20};

TEST(Streaming, ReadersGiveEveryFileWhateverThePieceSize) {
  const auto web = host::static_web_files();
  for (const auto& [key, original] : tables().originals) {
    for (const std::size_t piece : kPieces) {
      if (piece == 1 && original.size() > (256u << 10)) continue;  // millions of calls
      auto reader = web.open_file(key);
      ASSERT_NE(reader, nullptr) << key;
      EXPECT_EQ(read_in_pieces(*reader, piece), original) << key << " in pieces of " << piece;
    }
  }
}

TEST(Streaming, AnswerBodiesContinueTheSniffedHead) {
  const weft::Server server(std::make_shared<host::EmbeddedWebFiles>(host::static_web_files()),
                            {"weft://localhost", std::nullopt, false});
  for (const char* key : {"/index.html", "/assets/noise.bin", "/big.txt", "/app-icon.png"}) {
    for (const std::size_t piece : kPieces) {
      if (piece == 1 && std::string_view(key) == "/big.txt") continue;
      auto r = server.serve(key);
      ASSERT_TRUE(r.has_value()) << key;
      EXPECT_EQ(read_in_pieces(r->body, piece), tables().originals.at(key))
          << key << " in pieces of " << piece;
    }
  }
}

TEST(Streaming, BrokenStreamsFailAtTheReadThatMeetsTheBreak) {
  const auto web = host::static_web_files();
  for (auto key :
       {serving_test::kTruncatedKey, serving_test::kTrailingGarbageKey, serving_test::kGarbageKey,
        serving_test::kLateTruncatedKey, serving_test::kLateTrailingKey}) {
    auto reader = web.open_file(key);
    ASSERT_NE(reader, nullptr) << key;
    std::vector<std::uint8_t> buffer(8192);
    weft::Result<std::size_t> n = 0;
    std::size_t total = 0;
    while ((n = reader->read(buffer)) && *n == buffer.size()) total += *n;
    ASSERT_FALSE(n.has_value()) << key << " ended after " << total + n.value_or(0) << " bytes";
    EXPECT_NE(n.error().message.find(key), std::string::npos) << n.error().message;
    EXPECT_FALSE(reader->read(buffer).has_value()) << key << ": a failed reader stays failed";
  }
}

TEST(Streaming, AbsentKeysOpenNothing) {
  const auto web = host::static_web_files();
  for (const char* key :
       {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/assets", "/assets/../index.html"}) {
    EXPECT_EQ(web.open_file(key), nullptr) << key;
  }
}

// Several answers in flight at once, each read by a different thread at
// every step, as GLib's worker threads read the engine's streams; the
// thread that opened an answer is gone before the answer ends.
TEST(Streaming, ReadersInFlightTogetherMoveBetweenThreads) {
  const weft::Server server(std::make_shared<host::EmbeddedWebFiles>(host::static_web_files()),
                            {"weft://localhost", serving_test::host_policy(), false});
  const std::vector<std::string> keys{"/assets/noise.bin", "/big.txt",      "/index.html",
                                      "/assets/noise.bin", "/app-icon.png", "/theme-init.js"};
  // Served, like every read after, on threads that end after each step.
  std::vector<std::optional<weft::Response>> answers(keys.size());
  std::vector<std::vector<std::uint8_t>> bodies(keys.size());
  std::vector<char> ended(keys.size(), 0);  // not vector<bool>: one byte per thread
  std::vector<std::string> errors(keys.size());

  constexpr std::size_t kThreads = 4;
  for (std::size_t step = 0; std::count(ended.begin(), ended.end(), 0) > 0; ++step) {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Thread t takes every kThreads-th answer, shifted each step.
        for (std::size_t i = (t + step) % kThreads; i < keys.size(); i += kThreads) {
          if (ended[i]) continue;
          if (!answers[i]) answers[i] = server.serve(keys[i]).value();
          std::uint8_t buffer[8192];
          auto n = answers[i]->body.read(buffer);
          if (!n) {
            errors[i] = n.error().message;
            ended[i] = true;
            continue;
          }
          bodies[i].insert(bodies[i].end(), buffer, buffer + *n);
          ended[i] = *n < sizeof buffer;
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(errors[i], "") << keys[i];
    EXPECT_EQ(bodies[i], tables().originals.at(keys[i])) << keys[i];
  }
}

// Many readers on many threads at once, each from open to end.
TEST(Streaming, ConcurrentReadersEachDecodeTheirOwnFile) {
  const auto web = host::static_web_files();
  std::vector<std::thread> threads;
  std::vector<int> failures(6, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (const auto& [key, original] : tables().originals) {
        if (key == "/big.txt") continue;
        auto reader = web.open_file(key);
        if (!reader || read_in_pieces(*reader, 4096 + t) != original) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
