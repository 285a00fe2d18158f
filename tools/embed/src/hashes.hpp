#pragma once
// Content security policy hash sources and the orders the tables use.
#include <string>
#include <string_view>

namespace kestrel::embed {

// Standard base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// "'sha256-" + base64(SHA-256(text)) + "'": 53 characters.
std::string csp_sha256_source(std::string_view text);

// Every CR LF pair replaced by LF; a lone CR stays.
std::string crlf_to_lf(std::string_view text);

// The hash source of a script file as the engine sees its text.
std::string script_file_hash(std::string_view file_bytes);

// Key order without regard to ASCII case; exact bytes break ties, so the
// order is total.
bool key_less_ignoring_case(std::string_view a, std::string_view b) noexcept;

}  // namespace kestrel::embed
