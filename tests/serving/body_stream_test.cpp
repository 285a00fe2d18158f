// The stream the engine reads answers through, driven the way the engine
// drives it: GInputStream's async reads, which GLib runs on its workers.
#include "gtk/body_stream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/embedded_web_files.hpp"
#include "test_tables.hpp"

namespace {

// A reader that notes the threads it is read on and when it is let go.
class Watched final : public weft::FileReader {
 public:
  Watched(std::unique_ptr<weft::FileReader> inner, std::set<std::thread::id>& threads,
          std::atomic<bool>& released)
      : inner_(std::move(inner)), threads_(threads), released_(released) {}
  ~Watched() override { released_ = true; }
  weft::Result<std::size_t> read(std::span<std::uint8_t> out) override {
    threads_.insert(std::this_thread::get_id());  // one read at a time, by contract
    return inner_->read(out);
  }

 private:
  std::unique_ptr<weft::FileReader> inner_;
  std::set<std::thread::id>& threads_;
  std::atomic<bool>& released_;
};

std::vector<std::uint8_t> text(std::size_t size) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> out;
  while (out.size() < size) out.push_back(rng() % 7 == 0 ? ' ' : 'a' + rng() % 26);
  return out;
}

struct Fixture : ::testing::Test {
  std::set<std::thread::id> threads;
  std::atomic<bool> released{false};

  std::vector<std::uint8_t> stored;  // read from for as long as the stream lives

  // An answer body over `stream`, its head read as serving reads it.
  weft::Ref<GInputStream> stream_of(std::vector<std::uint8_t> stream) {
    stored = std::move(stream);
    auto reader =
        std::make_unique<Watched>(host::brotli_reader(stored, "/file"), threads, released);
    std::vector<std::uint8_t> head(16);
    head.resize(reader->read(head).value());
    threads.clear();  // the head is read where serving runs, not by the engine
    return weft::gtk::body_stream(weft::Body(std::move(head), std::move(reader)));
  }
};

struct ReadAll {
  std::vector<std::uint8_t> buffer;
  gsize read = 0;
  GError* error = nullptr;
  bool ok = false;
  GMainLoop* loop = nullptr;
};

// g_input_stream_read_all_async, run to its end on a main loop of our own.
void read_all_async(GInputStream* stream, ReadAll& out) {
  out.loop = g_main_loop_new(nullptr, FALSE);
  g_input_stream_read_all_async(
      stream, out.buffer.data(), out.buffer.size(), G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& o = *static_cast<ReadAll*>(data);
        o.ok = g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &o.read, &o.error);
        g_main_loop_quit(o.loop);
      },
      &out);
  g_main_loop_run(out.loop);
  g_main_loop_unref(out.loop);
}

TEST_F(Fixture, AsyncReadsGiveTheFileAndDecodeOffTheMainThread) {
  const auto original = text(1u << 20);
  auto stream = stream_of(serving_test::brotli_compress(original));
  ReadAll all;
  all.buffer.resize(original.size() + 1);  // one more than there is: the end must show
  read_all_async(stream.get(), all);
  ASSERT_TRUE(all.ok) << (all.error ? all.error->message : "");
  all.buffer.resize(all.read);
  EXPECT_EQ(all.buffer, original);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id())) << "decoded on the main thread";
}

TEST_F(Fixture, AStreamThatBreaksFailsTheReadInsteadOfEnding) {
  auto broken = serving_test::brotli_compress(text(1u << 20), 16);
  broken.resize(broken.size() / 2);
  auto stream = stream_of(broken);
  ReadAll all;
  all.buffer.resize(2u << 20);
  read_all_async(stream.get(), all);
  EXPECT_FALSE(all.ok);
  ASSERT_NE(all.error, nullptr);
  EXPECT_TRUE(g_error_matches(all.error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA));
  EXPECT_NE(std::string(all.error->message).find("/file"), std::string::npos);
  g_error_free(all.error);
}

TEST_F(Fixture, ClosingReleasesTheDecoderAtOnce) {
  auto stream = stream_of(serving_test::brotli_compress(text(1u << 20)));
  std::uint8_t piece[100];
  ASSERT_EQ(g_input_stream_read(stream.get(), piece, sizeof piece, nullptr, nullptr), 100);
  EXPECT_FALSE(released);
  ASSERT_TRUE(g_input_stream_close(stream.get(), nullptr, nullptr));
  EXPECT_TRUE(released);  // while the stream object itself still lives
}

}  // namespace
