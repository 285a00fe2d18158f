// <hr> in a select closes an open <option> and <optgroup> and stays.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 3> kCases = {{
    {"hr_right_in_a_select",
     "<select><hr></select>",
     "<html><head></head><body><select><hr></select></body></html>"},
    {"hr_closes_option_and_optgroup",
     "<select><optgroup><option>a<hr id=x>b<hr/></select>",
     "<html><head></head><body><select><optgroup><option>a</option></optgroup><hr id=\"x\">b<hr></select></body></html>"},
    {"hr_in_a_select_in_a_table_cell",
     "<table><tr><td><select><option>a<hr>b</select>",
     "<html><head></head><body><table><tbody><tr><td><select><option>a</option><hr>b</select></td></tr></tbody></table></body></html>"},
}};
// clang-format on

}  // namespace

std::span<const HtmlCase> select_hr_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
