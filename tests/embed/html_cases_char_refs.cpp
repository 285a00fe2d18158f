// Numeric character references beyond U+10FFFF, where references are
// decoded (U+FFFD) and where they are not (kept as written), beside
// their in-range neighbours.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 10> kCases = {{
    {"beyond_range_at_end_of_input",
     std::string_view("FOO&#11111111111", 16),
     std::string_view("<html><head></head><body>FOO\357\277\275</body></html>", 45)},
    {"beyond_range_with_semicolon_mid_text",
     std::string_view("<p>a&#11111111111;b&#x110000;c&#1114112d</p>", 44),
     std::string_view("<html><head></head><body><p>a\357\277\275b\357\277\275c\357\277\275d</p></body></html>", 59)},
    {"int_wrap_around_is_not_a_letter",
     std::string_view("<p>&#4294967361;&#x100000041</p>", 32),
     std::string_view("<html><head></head><body><p>\357\277\275\357\277\275</p></body></html>", 52)},
    {"hex_in_attributes",
     std::string_view("<p title=\"&#xFFFFFFFFF;\" class='&#X1234567890abcdef' id=&#99999999999999999999>t</p>", 84),
     std::string_view("<html><head></head><body><p title=\"\357\277\275\" class=\"\357\277\275\" id=\"\357\277\275\">t</p></body></html>", 80)},
    {"rcdata_decodes",
     std::string_view("<title>&#2147483648</title><textarea>&#x80000000;</textarea>", 60),
     std::string_view("<html><head><title>\357\277\275</title></head><body><textarea>\357\277\275</textarea></body></html>", 81)},
    {"raw_text_keeps_it",
     std::string_view("<script>a&#11111111111;</script><style>&#xFFFFFFFFF</style><xmp>&#11111111111</xmp>", 83),
     std::string_view("<html><head><script>a&#11111111111;</script><style>&#xFFFFFFFFF</style></head><body><xmp>&#11111111111</xmp></body></html>", 122)},
    {"comment_and_cdata_keep_it",
     std::string_view("<!--&#11111111111;--><svg><![CDATA[&#xFFFFFFFFF]]><style>&#xFFFFFFFFF</style></svg>", 83),
     std::string_view("<!--&#11111111111;--><html><head></head><body><svg>&amp;#xFFFFFFFFF<style>\357\277\275</style></svg></body></html>", 105)},
    {"names_keep_it_lower_cased",
     std::string_view("<!DOCTYPE &#xFFFFFFFFF><A&#xFFFFFFFFF B&#XABCDEF12=1>x</A&#xFFFFFFFFF>", 70),
     std::string_view("<!DOCTYPE &#xfffffffff><html><head></head><body><a&#xfffffffff b&#xabcdef12=\"1\">x</a&#xfffffffff></body></html>", 111)},
    {"noscript_keeps_it",
     std::string_view("<head><noscript>&#11111111111</noscript></head><p>&#11111111111", 63),
     std::string_view("<html><head><noscript>&#11111111111</noscript></head><body><p>\357\277\275</p></body></html>", 83)},
    {"in_range_neighbours",
     std::string_view("<p>&#0;&#xD800;&#x10FFFF;&#x80;&#1114111&#</p>", 46),
     std::string_view("<html><head></head><body><p>\357\277\275\357\277\275\364\217\277\277\342\202\254\364\217\277\277&amp;#</p></body></html>", 69)},
}};
// clang-format on

}  // namespace

// Returns a view over the ten cases; the array's static storage keeps it valid for the whole run.
// They pair contexts where references are decoded (text, attribute values, title and textarea)
// with contexts where the written form survives (script, style, xmp, comments, CDATA, tag and
// doctype names, noscript). The explicit lengths count each octal escape as one byte. For example,
// "FOO&#11111111111" is 3 + 2 + 11 = 16 bytes, and its expected form is 28 plain bytes, then 3
// escaped bytes, then 14 for the closing tags, giving 45. A wrong count silently truncates or
// overruns the case.
std::span<const HtmlCase> char_ref_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
