// A <nobr> start tag closes an open <nobr> in scope, also behind a marker a
// <marquee> or <object> left in the list of active formatting elements.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 3> kCases = {{
    {"nobr_after_a_marquee_in_a_table",
     "<nobr><table><marquee></table><nobr>y</nobr>z",
     "<html><head></head><body><nobr><marquee></marquee><table></table></nobr><nobr>y</nobr>z</body></html>"},
    {"nobr_after_an_object_in_a_cell",
     "<nobr><table><td><object></table><nobr>x",
     "<html><head></head><body><nobr><table><tbody><tr><td><object></object></td></tr></tbody></table></nobr><nobr>x</nobr></body></html>"},
    {"nobr_foster_parented_stays_nested",
     "<nobr>a<table><nobr>b</table>",
     "<html><head></head><body><nobr>a<nobr>b</nobr><table></table></nobr></body></html>"},
}};
// clang-format on

}  // namespace

std::span<const HtmlCase> nobr_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
