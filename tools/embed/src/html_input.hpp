#pragma once
// The input stream as the HTML tokenizer sees it, and the small text
// helpers the parse shares.
#include <string>
#include <string_view>

namespace kestrel::embed::html {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// UTF-8 decoded as a browser decodes it (a leading BOM dropped), newlines
// normalized, and "</" NUL made "</" U+FFFD (a bogus comment either way;
// gumbo loses its text).
std::string normalize_input(std::string_view bytes);

// Reads the code point at `i` of valid UTF-8 and advances `i`.
char32_t next_code_point(std::string_view s, std::size_t& i);

std::string utf8_of(char32_t cp);

char ascii_lower(char c);

// Whether `a` is `lower` in ASCII case-insensitive comparison.
bool ascii_ieq(std::string_view a, std::string_view lower);

// A tag name as the tokenizer makes it: ASCII lower case, NUL as U+FFFD.
std::string lower_name(std::string_view name);

}  // namespace kestrel::embed::html
