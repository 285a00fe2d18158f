// The embed step's library and tool: decoding, hashing, the stored form of
// HTML documents, the tables of a front end, failures and determinism.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "brotli.hpp"
#include "frontend.hpp"
#include "hashes.hpp"
#include "html_cases.hpp"
#include "html_page.hpp"
#include "walk.hpp"
#include "weft/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrel::embed;

// Decodes a single Brotli stream, 4 KiB of output at a time: the loop runs while the decoder asks
// for more output room, and stops on success, an error or a need for more input. The checks then
// demand success and that every input byte was used, so bytes trailing the stream fail the test.
std::string brotli_decode(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[4096];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // Bytes written this pass are the buffer size less what is left: 4096 with 1000 left appends
    // 3096.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
  EXPECT_EQ(available_in, 0u) << "one stream, nothing after it";
  return out;
}

// Reads the whole file in binary, so CR LF stays as written; a file that cannot be opened gives an
// empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stored form, or why the step refused it.
std::string stored(std::string_view input) {
  // A refusal becomes text too, so a case can expect either outcome with one string comparison.
  auto page = process_html(input);
  return page ? std::move(page->html) : "refused: " + page.error().message;
}

// Each ill-formed sequence gets one U+FFFD per maximal valid prefix: C0 starts no sequence and AF
// is a stray continuation, so two; A0 cannot follow ED, so ED, A0 and 80 get one each; 90 cannot
// follow F4, so four.
TEST(Utf8, DecodesAsABrowserDoes) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string_view in;
    std::string out;
  } cases[] = {
      {"plain \xC3\xA9 \xF0\x9F\x98\x80", "plain \xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xFF", r},
      {"a\xC3", "a" + r},
      {"\xE2\x82", r},                      // one U+FFFD per truncated sequence
      {"\xE2\x82x", r + "x"},               // the offending byte starts over
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    // The expected outputs are themselves checked valid, so a case cannot pass by expecting bad
    // bytes.
    EXPECT_EQ(weft::repair_utf8(std::string(c.in)), c.out) << c.in;
    EXPECT_TRUE(weft::is_valid_utf8(c.out));
  }
  EXPECT_TRUE(weft::is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(weft::is_valid_utf8("bad\xFF"));
  EXPECT_FALSE(weft::is_valid_utf8("\xED\xA0\x80"));
}

TEST(Hashes, Base64AndSha256Sources) {
  // Standard base64 vectors: inputs one and two bytes past a multiple of three end in "==" and
  // "=".
  const std::pair<std::string_view, std::string_view> vectors[] = {{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : vectors) EXPECT_EQ(base64(in), out);
  // The source is the quoted 'sha256- prefix (8 characters), 44 base64 characters of the 32-byte
  // digest and a closing quote: 8 + 44 + 1 = 53.
  const std::string empty = csp_sha256_source("");
  EXPECT_EQ(empty, "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(empty.size(), 53u);
}

TEST(Hashes, ScriptFilesHashTheirTextWithLfLineEnds) {
  // Only CR LF pairs become LF before hashing, so a script saved with either line end gets the
  // same hash source.
  EXPECT_EQ(script_file_hash("a();\r\nb();\r\n"), script_file_hash("a();\nb();\n"));
  EXPECT_EQ(script_file_hash("a();\r\nb();\r\n"), csp_sha256_source("a();\nb();\n"));
  // A lone CR stays; so does the CR of "\r\r\n".
  EXPECT_EQ(script_file_hash("a\rb"), csp_sha256_source("a\rb"));
  // In a, CR, CR LF, b, CR only the one CR LF pair collapses; the first CR and the trailing CR
  // remain.
  EXPECT_EQ(crlf_to_lf("a\r\r\nb\r"), "a\r\nb\r");
}

// Compression runs on memory kept from earlier files; the streams must be
// byte for byte those of the library's own one-shot call.
TEST(Brotli, SameStreamsAsTheOneShotEncoder) {
  // The fixed seed keeps the input the same on each run; the noise barely compresses while the
  // text repeats, and repeated inputs over two rounds make each call follow others that left
  // memory behind.
  std::mt19937 random(7);
  std::string noise(300'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  while (text.size() < 600'000) text += "export const v" + std::to_string(text.size()) + " = 1;\n";
  const std::string inputs[] = {"", "x", "export const a = 1;\n", noise, text, "y", noise};
  for (int round = 0; round < 2; ++round) {
    for (const auto& in : inputs) {
      // The reference is the library's one-shot encoder at quality 9, a 22-bit window and generic
      // mode, into a buffer one byte past its worst-case bound; brotli_compress must match these
      // bytes exactly.
      std::vector<std::uint8_t> expected(BrotliEncoderMaxCompressedSize(in.size()) + 1);
      std::size_t size = expected.size();
      ASSERT_TRUE(BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, in.size(),
                                        reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                                        expected.data()));
      expected.resize(size);
      const auto stream = brotli_compress(in);
      ASSERT_TRUE(stream);
      EXPECT_EQ(*stream, expected) << in.size() << " bytes, round " << round;
    }
  }
  // A round trip through the decoder above confirms the stream gives back its input.
  EXPECT_EQ(brotli_decode(*brotli_compress(noise)), noise);
}

TEST(Hashes, KeyOrderIgnoresCase) {
  std::vector<std::string> keys = {"/theme-init.js",
                                   "/assets/card-DBSGMtzz.js",
                                   "/assets/AIAgentPage-CAfD-9cg.js",
                                   "/assets/CalendarSchedule-BDbxaiHz.js",
                                   "/assets/AdvanceReimbursementForm-B2ZYC9el.js",
                                   "/assets/a.js",
                                   "/assets/A.js"};
  // Letters compare without case, so AdvanceReimbursementForm precedes AIAgentPage (d before i);
  // keys equal but for case, A.js and a.js, put the uppercase one first.
  std::sort(keys.begin(), keys.end(), key_less_ignoring_case);
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "/assets/A.js", "/assets/a.js", "/assets/AdvanceReimbursementForm-B2ZYC9el.js",
                "/assets/AIAgentPage-CAfD-9cg.js", "/assets/CalendarSchedule-BDbxaiHz.js",
                "/assets/card-DBSGMtzz.js", "/theme-init.js"}));
}

TEST(HtmlDocument, StoredAsTheParsedTreeSerialized) {
  // Each shared case gives an input and its expected serialized tree or refusal text.
  for (const auto& c : test::html_cases()) {
    EXPECT_EQ(stored(c.input), c.expected) << c.name;
  }
}

TEST(HtmlDocument, InlineHashesComeFromTheTreeInDocumentOrder) {
  // Script text is hashed as it sits in the tree, so "a&amp;b" keeps the entity; the script with
  // src gives no hash while empty elements hash the empty string; the body style's CR LF reaches
  // its hash as LF; template and svg contents count, and the script inside noscript gives none.
  const auto page =
      process_html(
          "<script>a&amp;b</script><script src=x.js>external</script><script></script>"
          "<style></style><body><style>p{}\r\n</style><template><script>t()</script></template>"
          "<noscript><script>n()</script></noscript><svg><style>q</style></svg>")
          .value();
  const std::vector<std::pair<InlineKind, std::string>> expected = {
      {InlineKind::script, csp_sha256_source("a&amp;b")},
      {InlineKind::script, csp_sha256_source("")},
      {InlineKind::style, csp_sha256_source("")},
      {InlineKind::style, csp_sha256_source("p{}\n")},
      {InlineKind::script, csp_sha256_source("t()")},
      {InlineKind::style, csp_sha256_source("q")},
  };
  ASSERT_EQ(page.hashes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(page.hashes[i].kind, expected[i].first) << i;
    EXPECT_EQ(page.hashes[i].source, expected[i].second) << i;
  }
  // A document with no inline script or style gives an empty list.
  EXPECT_TRUE(process_html("<p>none</p>").value().hashes.empty());
}

TEST(HtmlDocument, AnyBytesGiveValidUtf8) {
  std::mt19937 random(7);
  const std::string_view pieces[] = {"<p>",
                                     "</form>",
                                     "<noscript>",
                                     "\xFF",
                                     "\xC3",
                                     "\x01",
                                     std::string_view("\0", 1),
                                     "<svg>",
                                     "</p>",
                                     "<x-a>",
                                     "&#1;",
                                     "\xF3\xB0\x80\x80",
                                     "\r",
                                     "<!--",
                                     "<table>"};
  // 300 random documents of 0 to 23 pieces mix tags, stray and truncated bytes, NUL, CR and
  // references; whatever stored() returns, stored form or refusal message, must be valid UTF-8.
  for (int round = 0; round < 300; ++round) {
    std::string doc;
    const int n = static_cast<int>(random() % 24);
    for (int i = 0; i < n; ++i) doc += pieces[random() % std::size(pieces)];
    EXPECT_TRUE(weft::is_valid_utf8(stored(doc))) << doc;
  }
}

// 20000 unclosed divs are closed at the end of input; each adds 11 bytes to the 39-byte empty
// document, so 220039 bytes.
TEST(HtmlDocument, DeepNestingDoesNotOverflowTheStack) {
  std::string doc;
  for (int i = 0; i < 20000; ++i) doc += "<div>";
  const std::string html = process_html(doc).value().html;
  EXPECT_TRUE(html.starts_with("<html><head></head><body><div><div>"));
  EXPECT_TRUE(html.ends_with("</div></div></body></html>"));
  EXPECT_EQ(html.size(), std::string_view("<html><head></head><body></body></html>").size() +
                             20000 * std::string_view("<div></div>").size());
}

// deep_stack() hands every call to one worker thread: the first call records its id, a later call
// and one nested inside it must report the same id, and a parse made there must still succeed.
TEST(HtmlDocument, OneDeepStackThreadServesEveryParseAndNestedCalls) {
  std::thread::id first, outer, inner;
  ASSERT_TRUE(deep_stack().run([&] { first = std::this_thread::get_id(); }));
  ProcessedPage page;
  ASSERT_TRUE(deep_stack().run([&] {
    outer = std::this_thread::get_id();
    // Called from the worker itself: runs in place instead of waiting on it.
    ASSERT_TRUE(deep_stack().run([&] { inner = std::this_thread::get_id(); }));
    page = process_html("<p>x").value();
  }));
  // The work ran off the test's own thread.
  EXPECT_NE(first, std::this_thread::get_id());
  EXPECT_EQ(outer, first);
  EXPECT_EQ(inner, first);
  EXPECT_EQ(page.html, "<html><head></head><body><p>x</p></body></html>");
}

// A front end in a temporary folder.
class FrontendDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's and creates the folder; the front end goes in a dist subfolder so
    // tests can put files beside it, outside the front end.
    char name[] = "/tmp/kestrel-embed-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    dir_ = root_ / "dist";
    fs::create_directories(dir_);
  }
  // Removes the front end, the outputs and the logs together.
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, std::string_view bytes) const {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    // Binary mode writes the bytes as given, so CR LF and non-UTF-8 content reach the tool
    // unchanged.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Runs the tool; its exit status and what it wrote on stderr.
  std::pair<int, std::string> run_tool(const fs::path& input, const fs::path& output) const {
    const fs::path log = root_ / "stderr.txt";
    const std::string command = std::string("'") + KESTREL_EMBED_TOOL + "' --input '" +
                                input.string() + "' --output '" + output.string() +
                                "' --blob-path /blob.bin 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    // A tool ended by a signal reports status -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(log)};
  }

  fs::path root_, dir_;
};

TEST_F(FrontendDir, TablesHoldEveryFileOnce) {
  const std::string index =
      "<!doctype html>\r\n<html><head><style>b{}</style></head>"
      "<body><script>go()</script><script src=/assets/app.js></script></body></html>";
  write("index.html", index);
  write("assets/app.js", "one();\r\ntwo();\r\n");
  write("assets/Vendor.js", "v();\n");
  write("assets/nested/deep/site.css", "p{}");
  write("theme-init.js", "t();");
  write(
      "donn\xC3\xA9"
      "es/caf\xC3\xA9.txt",
      "utf-8 name");
  write("pages/about.html", "<p>about</p>");
  write(".well-known/x", "");
  write("app.json", "{\"js\": false}");

  const auto tables = build_tables(dir_);
  ASSERT_TRUE(tables) << tables.error().message;
  std::vector<std::string> keys;
  for (const auto& f : tables->files) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/.well-known/x", "/app.json", "/assets/Vendor.js",
                                            "/assets/app.js", "/assets/nested/deep/site.css",
                                            "/donn\xC3\xA9"
                                            "es/caf\xC3\xA9.txt",
                                            "/index.html", "/pages/about.html", "/theme-init.js"}));

  for (const auto& f : tables->files) {
    const std::string bytes = brotli_decode(f.stream);
    if (f.key.ends_with(".html")) {
      EXPECT_EQ(bytes, stored(slurp(dir_.string() + f.key))) << f.key;
    } else {
      EXPECT_EQ(bytes, slurp(dir_.string() + f.key)) << f.key;  // CR LF kept
    }
  }
  // Entry 6 is /index.html: the doctype is rewritten, the CR LF after it dropped and the src value
  // quoted.
  EXPECT_EQ(brotli_decode(tables->files[6].stream),
            "<!DOCTYPE html><html><head><style>b{}</style></head><body><script>go()</script>"
            "<script src=\"/assets/app.js\"></script></body></html>");

  // The scripts table lists only .js files, ordered ignoring case, each hashed with CR LF turned
  // into LF; app.json is left out.
  ASSERT_EQ(tables->scripts.size(), 3u);
  EXPECT_EQ(tables->scripts[0].key, "/assets/app.js");
  EXPECT_EQ(tables->scripts[0].source, csp_sha256_source("one();\ntwo();\n"));
  EXPECT_EQ(tables->scripts[1].key, "/assets/Vendor.js");
  EXPECT_EQ(tables->scripts[2].key, "/theme-init.js");

  // Each page carries the hashes of its inline elements in document order, the head style before
  // the body script; an external script adds none.
  ASSERT_EQ(tables->pages.size(), 2u);
  EXPECT_EQ(tables->pages[0].key, "/index.html");
  ASSERT_EQ(tables->pages[0].hashes.size(), 2u);
  EXPECT_EQ(tables->pages[0].hashes[0].source, csp_sha256_source("b{}"));
  EXPECT_EQ(tables->pages[0].hashes[1].source, csp_sha256_source("go()"));
  EXPECT_EQ(tables->pages[1].key, "/pages/about.html");
  EXPECT_TRUE(tables->pages[1].hashes.empty());
}

TEST_F(FrontendDir, LinksInsideTheFolderAreFollowed) {
  write("index.html", "<p>");
  write("real/app.js", "real();");
  write("real/sub/inner.txt", "inner");
  // Links that end inside the folder are followed, whether through a chain, out and back in, or
  // absolute to a folder; each appears under its own path with its target's bytes.
  fs::create_symlink("real/app.js", dir_ / "link.js");
  fs::create_symlink("link.js", dir_ / "chain.js");                      // link to a link
  fs::create_symlink("../dist/real/app.js", dir_ / "round-trip.js");     // out and back in
  fs::create_directory_symlink(dir_ / "real/sub", dir_ / "linked-dir");  // absolute
  const auto tables = build_tables(dir_);
  ASSERT_TRUE(tables) << tables.error().message;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& f : tables->files) files.emplace_back(f.key, brotli_decode(f.stream));
  EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{
                       {"/chain.js", "real();"},
                       {"/index.html", "<html><head></head><body><p></p></body></html>"},
                       {"/link.js", "real();"},
                       {"/linked-dir/inner.txt", "inner"},
                       {"/real/app.js", "real();"},
                       {"/real/sub/inner.txt", "inner"},
                       {"/round-trip.js", "real();"}}));
}

TEST_F(FrontendDir, BadInputFailsWithOneMessageNamingThePath) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string message;  // after "kestrel-embed: <dir>"
  } cases[] = {
      {"missing", [](const fs::path& d) { fs::remove_all(d); }, ": no such directory"},
      {"no index", [](const fs::path& d) { std::ofstream(d / "other.html"); },
       ": no index.html at the top of the directory"},
      {"name not UTF-8",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         std::ofstream(d / "bad\xFF.js");
       },
       "/bad\xFF.js: file name is not valid UTF-8"},
      {"folder name not UTF-8",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         fs::create_directories(d / "a\xC3" / "b");
       },
       "/a\xC3: file name is not valid UTF-8"},
      {"fifo",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         ::mkfifo((d / "pipe").c_str(), 0600);
       },
       "/pipe: neither a regular file nor a directory"},
      {"dangling link",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         fs::create_symlink(d / "nowhere", d / "gone.js");
       },
       "/gone.js: dangling symbolic link (its target does not exist)"},
      {"link to a file outside",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         // The target sits in the temporary root beside dist, outside the front end.
         std::ofstream(d.parent_path() / "secret");
         fs::create_symlink(d.parent_path() / "secret", d / "leak.txt");
       },
       "/leak.txt: symbolic link leads outside the front end's folder, to <root>/secret"},
      {"link to a folder outside, deep inside",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         fs::create_directories(d / "a/b");
         fs::create_directory_symlink("/etc", d / "a/b/etc");
       },
       "/a/b/etc: symbolic link leads outside the front end's folder, to /etc"},
      {"link whose \"..\" leaves",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         fs::create_directories(d / "a");
         std::ofstream(d.parent_path() / "secret");
         // From dist/a, "../../secret" climbs past dist into the temporary root.
         fs::create_symlink("../../secret", d / "a/up.txt");
       },
       "/a/up.txt: symbolic link leads outside the front end's folder, to <root>/secret"},
      {"chain of links that ends outside",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         std::ofstream(d.parent_path() / "secret");
         fs::create_symlink("secret", d.parent_path() / "hop");
         // The link itself stays near the folder but reaches the root's hop, which leads on to
         // secret; the message names the final target.
         fs::create_symlink("../hop", d / "first.txt");
       },
       "/first.txt: symbolic link leads outside the front end's folder, to <root>/secret"},
      {"link to a sibling folder with the folder's name as prefix",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         // dist-other begins with dist, so the link must be refused even though its target path
         // starts with the folder's path as a string.
         fs::create_directories(d.parent_path() / "dist-other");
         fs::create_directory_symlink("../dist-other", d / "other");
       },
       "/other: symbolic link leads outside the front end's folder, to <root>/dist-other"},
      {"page that would not be UTF-8",
       [](const fs::path& d) {
         // Every private-use code point the parse could stand in with is
         // taken, so the reference reaches gumbo, which overflows on it.
         std::string page = "<!--";
         for (char32_t c = 0xF0000; c <= 0x10FFFD; ++c) weft::append_utf8(page, c);
         std::ofstream(d / "index.html") << page << "-->FOO&#11111111111";
       },
       "/index.html: the page, parsed and serialized again, is not valid UTF-8"},
      {"link loop",
       [](const fs::path& d) {
         std::ofstream(d / "index.html");
         // The folder links to itself, so a walk through it would never end.
         fs::create_directory_symlink(d, d / "again");
       },
       "/again: symbolic link loop"},
  };
  // Each case rebuilds dist from empty, runs the tool and expects a failing status and stderr of
  // exactly one line: the prefix, the folder and the case's message.
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(dir_);
    const auto [status, stderr_text] = run_tool(dir_, root_ / "out");
    EXPECT_NE(status, 0) << c.what;
    std::string message = c.message;
    if (const auto at = message.find("<root>"); at != std::string::npos) {
      // 6 is the length of "<root>", replaced by the temporary root that is only known at run
      // time.
      message.replace(at, 6, root_.string());
    }
    EXPECT_EQ(stderr_text, "kestrel-embed: " + dir_.string() + message + "\n") << c.what;
  }
  // Reading fails with the path too (a folder cannot be read as a file).
  const auto read = read_file(dir_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, dir_.string() + ": Is a directory");
}

// The configure's check of the names, run as embed_frontend() runs it.
TEST_F(FrontendDir, NamesThatCannotBeBuildDependenciesStopTheConfigure) {
  // Names with ';', a backslash, a newline, a CR or an unmatched '[' or ']' are refused, newline
  // and CR shown escaped; "[id]-x.js", "x]y[z.js" and spaces with other punctuation pass.
  const struct {
    std::string file;
    std::string shown;  // in the list of names to rename; empty: accepted
  } cases[] = {
      {"a;b.js", "a;b.js"},
      {"x;y/in.txt", "x;y/in.txt"},
      {"back\\slash.js", "back\\slash.js"},
      {"new\nline.js", "new\\nline.js"},
      {"cr\rx.js", "cr\\rx.js"},
      {"sub/open[.js", "sub/open[.js"},
      {"close].js", "close].js"},
      {"[id]-x.js", ""},
      {"x]y[z.js", ""},
      {"sp ace $#%'\"?.js", ""},
  };
  const fs::path log = root_ / "stderr.txt";
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    write("index.html", "<p>");
    write("zz.js", "");  // a name after it, which a stray "[" would swallow
    write(c.file, "");
    // Runs the names check as a CMake script with the module and folder passed as definitions, its
    // stderr kept in the log.
    const std::string command =
        std::string("'") + KESTREL_CMAKE + "' '-DMODULE=" + KESTREL_NAMES_MODULE +
        "' '-DDIR=" + dir_.string() + "' -P '" + KESTREL_NAMES_CHECK + "' 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    const std::string text = slurp(log);
    if (c.shown.empty()) {
      EXPECT_EQ(status, 0) << c.file << ": " << text;
      continue;
    }
    EXPECT_NE(status, 0) << c.file;
    EXPECT_NE(text.find("cannot be build dependencies"), std::string::npos) << c.file << text;
    // Each refused name appears on its own line, indented four spaces.
    EXPECT_NE(text.find("\n    " + c.shown + "\n"), std::string::npos) << c.file << text;
    // zz.js must not appear, so only the refused names are listed.
    EXPECT_EQ(text.find("zz.js"), std::string::npos) << c.file << text;
  }
}

TEST_F(FrontendDir, SameInputGivesIdenticalOutput) {
  write("index.html", "<!doctype html><script>x()</script><form>t</form>");
  // Forty files of 0 to 3783 bytes (39 times 97) plus one with CR LF; two runs into separate
  // folders must agree byte for byte.
  for (int i = 0; i < 40; ++i)
    write("assets/f" + std::to_string(i) + ".js", std::string(i * 97, 'x'));
  write("assets/Z.js", "z();\r\n");
  const auto [first, e1] = run_tool(dir_, root_ / "one");
  const auto [second, e2] = run_tool(dir_, root_ / "two");
  ASSERT_EQ(first, 0) << e1;
  ASSERT_EQ(second, 0) << e2;
  std::size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "one")) {
    EXPECT_EQ(slurp(entry.path()), slurp(root_ / "two" / entry.path().filename()))
        << entry.path().filename();
    ++compared;
  }
  EXPECT_EQ(compared, 3u);  // tables, assembler, blob
}

}  // namespace
