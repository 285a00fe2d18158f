/*
 * Builds content security policy hash sources with glib's base64 and SHA-256, normalizes line ends
 * for script hashing, and orders keys without regard to ASCII case.
 */
#include "hashes.hpp"

#include <glib.h>

#include <array>

#include "handles.hpp"

namespace kestrel::embed {

std::string base64(std::string_view bytes) {
  const weft::Owned<gchar> text =
      weft::own(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return text.get();
}

std::string csp_sha256_source(std::string_view text) {
  const weft::Owned<GChecksum> checksum = weft::own(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  // A SHA-256 digest is 32 bytes, whose base64 is 44 characters, so the result is 8 + 44 + 1 = 53
  // characters.
  g_checksum_get_digest(checksum.get(), digest.data(), &length);
  return "'sha256-" +
         base64(std::string_view(reinterpret_cast<const char*>(digest.data()), length)) + "'";
}

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a CR LF pair is skipped: "a\r\r\nb" becomes "a\r\nb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string script_file_hash(std::string_view file_bytes) {
  return csp_sha256_source(crlf_to_lf(file_bytes));
}

bool key_less_ignoring_case(std::string_view a, std::string_view b) noexcept {
  const auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Only A to Z fold, so '_' (0x5F) sorts before every letter: "a_b" precedes "aBc", though in
    // byte order it follows.
    return static_cast<unsigned char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
  };
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only when the keys differ at most in case: "README" sorts before "readme".
  return a < b;
}

}  // namespace kestrel::embed
