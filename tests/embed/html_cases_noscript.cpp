// <noscript> holds raw text, as with scripting enabled.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 6> kCases = {{
    {"noscript_is_raw_text",
     std::string_view("<body><noscript>JS &amp; <b>more</b></noscript>", 47),
     std::string_view("<html><head></head><body><noscript>JS &amp; <b>more</b></noscript></body></html>", 80)},
    {"noscript_in_head",
     std::string_view("<head><noscript><img src=p.gif><style>a{}</style></noscript><title>t</title></head><body>x", 90),
     std::string_view("<html><head><noscript><img src=p.gif><style>a{}</style></noscript><title>t</title></head><body>x</body></html>", 110)},
    {"noscript_after_head",
     std::string_view("<head></head>\n<noscript><p>x</p></noscript>", 43),
     std::string_view("<html><head></head>\n<body><noscript><p>x</p></noscript></body></html>", 69)},
    {"noscript_inside_an_end_tag_name",
     std::string_view("<b><d<noscript></d<noscript></b><noscript>x</noscript>", 54),
     std::string_view("<html><head></head><body><b><d<noscript></d<noscript></b><noscript>x</noscript></body></html>", 93)},
    {"noscript_after_a_foreign_breakout",
     std::string_view("<svg></p><noscript><p>x</noscript>", 34),
     std::string_view("<html><head></head><body><svg></svg><p></p><noscript><p>x</noscript></body></html>", 82)},
    {"noscript_after_one_that_ends_inside_a_tag",
     std::string_view("<noscript><svg x</noscript><style><head><noscript>a</style>", 59),
     std::string_view("<html><head><noscript><svg x</noscript><style><head><noscript>a</style></head><body></body></html>", 98)},
}};
// clang-format on

}  // namespace

// Returns a view over the six cases. Each expects the noscript content to come back unchanged as
// text, with no elements built from it. In the fourth case, "<d<noscript>" is a tag name that
// merely contains the word, so no raw text starts there. In the last case, the raw text ends at
// </noscript> even though it stops inside the unfinished "<svg x"; the style that follows then
// holds "<head><noscript>a" as its own text.
std::span<const HtmlCase> noscript_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
