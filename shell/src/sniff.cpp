// Signature sniffing after the WHATWG MIME Sniffing tables. Only the
// pattern tables: the text-versus-binary guess is left out on purpose, since
// it would type every script and stylesheet as plain text or octet stream.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "weft/serving.hpp"

namespace weft {
namespace {

using namespace std::string_view_literals;
using Bytes = std::span<const std::uint8_t>;

// Sniffing looks at no more than the resource header.
constexpr std::size_t kResourceHeaderSize = kSniffBytes;

struct Signature {
  std::string_view pattern;
  std::string_view mask;  // empty: every bit counts
  std::string_view type;
};

bool matches_at(Bytes bytes, std::size_t offset, const Signature& s) {
  if (bytes.size() < offset || bytes.size() - offset < s.pattern.size()) return false;
  for (std::size_t i = 0; i < s.pattern.size(); ++i) {
    auto b = bytes[offset + i];
    auto p = static_cast<std::uint8_t>(s.pattern[i]);
    if (!s.mask.empty()) {
      auto m = static_cast<std::uint8_t>(s.mask[i]);
      b &= m;
      p &= m;
    }
    if (b != p) return false;
  }
  return true;
}

// Leading whitespace bytes are skipped for these; each HTML pattern must be
// followed by a tag-terminating byte.
struct Markup {
  std::string_view upper;  // compared with letters folded to upper case
  std::string_view type;
  bool needs_terminator;
};

constexpr std::array kMarkup{
    Markup{"<!DOCTYPE HTML", "text/html", true},
    Markup{"<HTML", "text/html", true},
    Markup{"<HEAD", "text/html", true},
    Markup{"<SCRIPT", "text/html", true},
    Markup{"<IFRAME", "text/html", true},
    Markup{"<H1", "text/html", true},
    Markup{"<DIV", "text/html", true},
    Markup{"<FONT", "text/html", true},
    Markup{"<TABLE", "text/html", true},
    Markup{"<A", "text/html", true},
    Markup{"<STYLE", "text/html", true},
    Markup{"<TITLE", "text/html", true},
    Markup{"<B", "text/html", true},
    Markup{"<BODY", "text/html", true},
    Markup{"<BR", "text/html", true},
    Markup{"<P", "text/html", true},
    Markup{"<!--", "text/html", true},
    Markup{"<?xml", "text/xml", false},
};

constexpr bool is_sniff_whitespace(std::uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

constexpr std::uint8_t ascii_upper(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 0x20) : b;
}

std::optional<std::string_view> sniff_markup(Bytes bytes) {
  std::size_t start = 0;
  while (start < bytes.size() && is_sniff_whitespace(bytes[start])) ++start;
  if (start == bytes.size() || bytes[start] != '<') return std::nullopt;
  for (const auto& m : kMarkup) {
    const std::size_t end = start + m.upper.size();
    if (end + (m.needs_terminator ? 1 : 0) > bytes.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < m.upper.size() && same; ++i) {
      // "<?xml" is exact; the HTML tags ignore case.
      const auto b = m.needs_terminator ? ascii_upper(bytes[start + i]) : bytes[start + i];
      same = b == static_cast<std::uint8_t>(m.upper[i]);
    }
    if (!same) continue;
    if (m.needs_terminator && bytes[end] != 0x20 && bytes[end] != 0x3E) continue;
    return m.type;
  }
  return std::nullopt;
}

constexpr std::array kSignatures{
    // Documents.
    Signature{"%PDF-"sv, {}, "application/pdf"},
    Signature{"%!PS-Adobe-"sv, {}, "application/postscript"},
    Signature{"\xFE\xFF"sv, {}, "text/plain"},
    Signature{"\xFF\xFE"sv, {}, "text/plain"},
    Signature{"\xEF\xBB\xBF"sv, {}, "text/plain"},
    // Images.
    Signature{"\x00\x00\x01\x00"sv, {}, "image/vnd.microsoft.icon"},
    Signature{"\x00\x00\x02\x00"sv, {}, "image/vnd.microsoft.icon"},
    Signature{"BM"sv, {}, "image/bmp"},
    Signature{"GIF87a"sv, {}, "image/gif"},
    Signature{"GIF89a"sv, {}, "image/gif"},
    Signature{"RIFF\x00\x00\x00\x00WEBPVP"sv,
              "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"},
    Signature{"\x89PNG\x0D\x0A\x1A\x0A"sv, {}, "image/png"},
    Signature{"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    // Audio and video.
    Signature{"FORM\x00\x00\x00\x00\x41IFF"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
              "audio/aiff"},
    Signature{"ID3"sv, {}, "audio/mpeg"},
    Signature{"OggS\x00"sv, {}, "application/ogg"},
    Signature{"MThd\x00\x00\x00\x06"sv, {}, "audio/midi"},
    Signature{"RIFF\x00\x00\x00\x00\x41VI "sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
              "video/avi"},
    Signature{"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
              "audio/wave"},
    // Fonts (Embedded OpenType is checked on its own below).
    Signature{"\x00\x01\x00\x00"sv, {}, "font/ttf"},
    Signature{"OTTO"sv, {}, "font/otf"},
    Signature{"ttcf"sv, {}, "font/collection"},
    Signature{"wOFF"sv, {}, "font/woff"},
    Signature{"wOF2"sv, {}, "font/woff2"},
    // WebAssembly modules: WebAssembly.compileStreaming() takes no other type.
    Signature{"\0asm"sv, {}, "application/wasm"},
    // Archives.
    Signature{"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    Signature{"PK\x03\x04"sv, {}, "application/zip"},
    Signature{"Rar \x1A\x07\x00"sv, {}, "application/x-rar-compressed"},
};

// The table's pattern for Embedded OpenType is only "LP" at offset 34, which
// any text may hold there; a script typed as a font would not run. So the
// header's version field must be one of the three the format defines, too.
bool is_embedded_open_type(Bytes bytes) {
  if (bytes.size() < 36 || bytes[34] != 'L' || bytes[35] != 'P') return false;
  // 0x00010000, 0x00020001 and 0x00020002, stored little-endian.
  constexpr std::array kStored{"\x00\x00\x01\x00"sv, "\x01\x00\x02\x00"sv, "\x02\x00\x02\x00"sv};
  return std::ranges::any_of(kStored, [&](std::string_view v) {
    return matches_at(bytes, 8, Signature{v, {}, {}});
  });
}

bool is_mp4(Bytes bytes) {
  if (bytes.size() < 12) return false;
  const std::size_t box_size = (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) |
                               (std::size_t{bytes[2]} << 8) | std::size_t{bytes[3]};
  if (bytes.size() < box_size || box_size % 4 != 0) return false;
  if (!matches_at(bytes, 4, Signature{"ftyp"sv, {}, {}})) return false;
  const Signature brand{"mp4"sv, {}, {}};
  if (matches_at(bytes, 8, brand)) return true;
  for (std::size_t read = 16; read < box_size; read += 4) {
    if (matches_at(bytes, read, brand)) return true;
  }
  return false;
}

// The width of an EBML variable-length integer: one plus its leading zero bits.
std::size_t vint_width(std::uint8_t first) {
  std::size_t width = 1;
  for (std::uint8_t mask = 0x80; width < 8 && (first & mask) == 0; mask >>= 1) ++width;
  return width;
}

bool is_webm(Bytes bytes) {
  if (!matches_at(bytes, 0, Signature{"\x1A\x45\xDF\xA3"sv, {}, {}})) return false;
  // Look for the DocType element (0x42 0x82) near the start, then "webm" as
  // its value, possibly padded with leading zero bytes.
  for (std::size_t iter = 4; iter + 1 < bytes.size() && iter < 38; ++iter) {
    if (bytes[iter] != 0x42 || bytes[iter + 1] != 0x82) continue;
    std::size_t at = iter + 2;
    if (at >= bytes.size()) return false;
    at += vint_width(bytes[at]);
    while (at < bytes.size() && bytes[at] == 0x00) ++at;
    if (matches_at(bytes, at, Signature{"webm"sv, {}, {}})) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
  bytes = bytes.first(std::min(bytes.size(), kResourceHeaderSize));
  if (bytes.empty()) return std::nullopt;
  if (auto markup = sniff_markup(bytes)) return markup;
  for (const auto& s : kSignatures) {
    if (matches_at(bytes, 0, s)) return s.type;
  }
  if (is_mp4(bytes)) return "video/mp4";
  if (is_webm(bytes)) return "video/webm";
  if (is_embedded_open_type(bytes)) return "application/vnd.ms-fontobject";
  return std::nullopt;
}

}  // namespace weft
