#pragma once
// UTF-8 as a browser reads it.
#include <string>
#include <string_view>

namespace kestrel::embed {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// The WHATWG "UTF-8 decode": a leading BOM is dropped and every invalid
// sequence becomes one U+FFFD per maximal subpart. The result is valid UTF-8.
std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of one code point (assumed valid).
void append_utf8(std::string& out, char32_t cp);

}  // namespace kestrel::embed
