// A NUL in text, comments and tags.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 3> kCases = {{
    {"nul_characters",
     std::string_view("<p>a\000b</p><textarea>\000</textarea><!--\000--><p \000=v></p></\000<dt>", 58),
     std::string_view("<html><head></head><body><p>ab</p><textarea>\357\277\275</textarea><!--\357\277\275--><p \357\277\275=\"v\"></p><!--\357\277\275<dt--></body></html>", 110)},
    {"nul_in_a_tag_first_read_as_text",
     std::string_view("<h><svg></t><style><V\000>", 23),
     std::string_view("<html><head></head><body><h><svg><style><v\357\277\275></v\357\277\275></style></svg></h></body></html>", 85)},
    {"nul_in_a_merged_html_tag",
     std::string_view("P<html \000>", 9),
     std::string_view("<html \357\277\275=\"\"><head></head><body>P</body></html>", 47)},
}};
// clang-format on

}  // namespace

// Returns a view over the three cases. Their inputs hold NUL bytes, which is why each view carries
// an explicit length. Built from a bare pointer, "P<html \000>" would stop at 7 bytes instead of
// 9. In the first case, the NUL in paragraph text is dropped, while every other NUL becomes the
// same three-byte sequence.
std::span<const HtmlCase> nul_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
