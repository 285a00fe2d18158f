/*
 * Tests how serving picks a content type from a body's leading bytes and its name.
 * sniff_content_type is checked against byte signatures for images, audio, video, fonts, archives
 * and markup, against near misses, and against the limit on how far into the body it looks.
 * content_type_for is checked to prefer a sniffed type, with exceptions, and otherwise to look up
 * the part of the name after the last dot.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/serving.hpp"

namespace {

using namespace std::string_literals;

// Copies each char into a byte. Inputs are built as std::string with the s suffix so that embedded
// zero bytes stay in the data.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A WebM file's EBML header: DocType element 0x42 0x82, size 4, "webm".
const std::string kWebm =
    "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08"
    "\x42\x82\x84webm"s;
// An ftyp box of 24 bytes whose major brand is "isom" and which lists "mp42".
const std::string kMp4 =
    "\x00\x00\x00\x18"
    "ftypisom\x00\x00\x02\x00"
    "isommp42"s;
// Embedded OpenType: version 0x00020001 at offset 8, "LP" at offset 34.
const std::string kEot = "\x00\x10\x00\x00\x00\x08\x00\x00\x01\x00\x02\x00"s +
                         std::string(22, '\0') + "LP" + std::string(8, '\0');

TEST(SniffContentType, RecognisesSignatures) {
  struct Case {
    std::string bytes;
    std::optional<std::string_view> type;
  };
  // Literals without the s suffix end at their first zero byte; in these cases that byte falls
  // after the signature being tested. The expected type is optional so that cases expecting no
  // match can be written as std::nullopt.
  const std::vector<Case> cases{
      {"\x00\x00\x01\x00\x01\x00\x10\x10"s, "image/vnd.microsoft.icon"},
      {"\x00\x00\x02\x00\x01\x00"s, "image/vnd.microsoft.icon"},
      {"BM\x36\x00\x00\x00"s, "image/bmp"},
      {"GIF87a\x01\x00", "image/gif"},
      {"GIF89a\x01\x00", "image/gif"},
      {"RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, "image/png"},
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "image/jpeg"},
      {"FORM\x00\x00\x10\x00\x41IFFCOMM"s, "audio/aiff"},
      {"ID3\x04\x00"s, "audio/mpeg"},
      {"OggS\x00\x02"s, "application/ogg"},
      {"MThd\x00\x00\x00\x06\x00\x01"s, "audio/midi"},
      {"RIFF\x10\x00\x00\x00\x41VI LIST"s, "video/avi"},
      {"RIFF\x10\x00\x00\x00WAVEfmt "s, "audio/wave"},
      {kMp4, "video/mp4"},
      {kWebm, "video/webm"},
      {kEot, "application/vnd.ms-fontobject"},
      {"\x00\x01\x00\x00\x00\x0E"s, "font/ttf"},
      {"OTTO\x00\x0A", "font/otf"},
      {"ttcf\x00\x01", "font/collection"},
      {"wOFF\x00\x01", "font/woff"},
      {"wOF2\x00\x01", "font/woff2"},
      {"\x00\x61sm\x01\x00\x00\x00"s, "application/wasm"},
      {"\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"PK\x03\x04\x14\x00"s, "application/zip"},
      {"Rar \x1A\x07\x00\xCF"s, "application/x-rar-compressed"},
      {"%PDF-1.7\n", "application/pdf"},
      {"%!PS-Adobe-3.0\n", "application/postscript"},
      {"\xEF\xBB\xBFhello"s, "text/plain"},
      // Markup: whitespace skipped, tags case-insensitive, terminated by " " or ">".
      {"<!DOCTYPE html><html>", "text/html"},
      {" \t\r\n\f<!doctype HTML>", "text/html"},
      {"<html lang=en>", "text/html"},
      {"<HeAd>", "text/html"},
      {"<script>", "text/html"},
      {"<iframe src=x>", "text/html"},
      {"<h1>", "text/html"},
      {"<div>", "text/html"},
      {"<font>", "text/html"},
      {"<table>", "text/html"},
      {"<a href=x>", "text/html"},
      {"<style>", "text/html"},
      {"<title>", "text/html"},
      {"<b>", "text/html"},
      {"<body>", "text/html"},
      {"<br>", "text/html"},
      {"<p>", "text/html"},
      {"<!-- note -->", "text/html"},
      {"<?xml version=\"1.0\"?>", "text/xml"},
      {"\n<?xml version=\"1.0\"?>", "text/xml"},
      // Near misses.
      {"<html", std::nullopt},    // no terminating byte
      {"<htmlx>", std::nullopt},  // not terminated by " " or ">"
      {"<span>", std::nullopt},
      {"<?XML version", std::nullopt},  // "<?xml" is exact
      {"x<html>", std::nullopt},
      {"/* headers */", std::nullopt},
      {"export const a = 1;", std::nullopt},
      {"body{margin:0}", std::nullopt},
      {"User-agent: *", std::nullopt},
      {"{\"a\":1}", std::nullopt},
      {"RIFF\x24\x00\x00\x00WEBPXX"s, std::nullopt},
      {"\x00\x00\x00\x18"
       "ftypisom\x00\x00\x02\x00"
       "isomiso2"s,
       std::nullopt},  // no mp4 brand
      {"\x00\x00\x00\x40"
       "ftypmp42"s,
       std::nullopt},                                        // box longer than the bytes
      {std::string(34, 'x') + "LP and more", std::nullopt},  // "LP" alone is not a font
      {"", std::nullopt},
      {"\x89PN"s, std::nullopt},
      {"\x00\x61s"s, std::nullopt},
  };
  // The input bytes are streamed into the failure message, so a failure shows which case broke.
  for (const auto& c : cases) {
    EXPECT_EQ(weft::sniff_content_type(bytes(c.bytes)), c.type) << c.bytes;
  }
}

TEST(SniffContentType, LooksAtTheResourceHeaderOnly) {
  // The first tag ends at offset 1442 and is found. The same tag three bytes later would end at
  // 1445 and is not found, so only a bounded prefix of the body is examined.
  EXPECT_EQ(weft::sniff_content_type(bytes(std::string(1440, ' ') + "<p>")), "text/html");
  EXPECT_EQ(weft::sniff_content_type(bytes(std::string(1443, ' ') + "<p>")), std::nullopt);
}

TEST(ContentTypeFor, SniffsFirstThenFallsBackToTheLastPartOfTheName) {
  const auto html = bytes("<!DOCTYPE html><html></html>");
  const auto xml = bytes("<?xml version=\"1.0\"?><svg/>");
  const auto png = bytes("\x89PNG\r\n\x1A\n"s);
  const auto bom = bytes(
      "\xEF\xBB\xBF"
      "a,b\n"s);
  const auto text = bytes("plain words");
  const auto wasm = bytes("\x00\x61sm\x01\x00\x00\x00\x01\x04\x01\x60\x00\x00"s);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* body;
    std::string_view type;
  };
  // These cases show the order of resolution. A sniffed type wins unless the name ends in .svg or
  // the sniffer says text/plain. Otherwise the text after the last dot is looked up exactly, so
  // "dir.js/file" looks up "js/file". A part that is unlisted or empty falls back to text/html.
  const std::vector<Case> cases{
      {"index.html", &html, "text/html"},
      {"app.js", &html, "text/html"},  // the sniffer wins over the name
      {"picture.svg", &xml, "image/svg+xml"},
      {"feed.xml", &xml, "text/xml"},
      {"logo.svg", &png, "image/svg+xml"},  // ".svg" names are never sniffed
      {"logo.jpg", &png, "image/png"},
      {"module.wasm", &wasm, "application/wasm"},  // no name for it in the table
      {"table.csv", &bom, "text/csv"},             // "text/plain" from the sniffer is not used
      {"a.css", &text, "text/css"},
      {"a.less", &text, "text/css"},
      {"a.sass", &text, "text/css"},
      {"a.styl", &text, "text/css"},
      {"a.csv", &text, "text/csv"},
      {"a.html", &text, "text/html"},
      {"a.ico", &text, "image/vnd.microsoft.icon"},
      {"a.js", &text, "text/javascript"},
      {"a.mjs", &text, "text/javascript"},
      {"a.json", &text, "application/json"},
      {"a.jsonld", &text, "application/ld+json"},
      {"a.mp4", &text, "video/mp4"},
      {"a.bin", &text, "application/octet-stream"},
      {"a.rtf", &text, "application/rtf"},
      {"a.svg", &text, "image/svg+xml"},
      {"robots.txt", &text, "text/plain"},
      {"a.JS", &text, "text/html"},  // compared exactly
      {"a.png", &text, "text/html"},
      {"_headers", &text, "text/html"},
      {"index", &text, "text/html"},
      {"js", &text, "text/javascript"},  // no ".": the whole name is the last part
      {"dir.js/file", &text, "text/html"},
      {"trailing.", &text, "text/html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weft::content_type_for(c.name, *c.body), c.type) << c.name;
  }
}

}  // namespace
