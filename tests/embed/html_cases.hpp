#pragma once
// Tables of HTML documents and their stored (serialized) form: general
// ones, and one table for each correction of gumbo's tree.
#include <span>
#include <string_view>
#include <vector>

namespace kestrel::embed::test {

struct HtmlCase {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

std::span<const HtmlCase> general_cases();
std::span<const HtmlCase> controls_cases();
std::span<const HtmlCase> noscript_cases();
std::span<const HtmlCase> unknown_cases();
std::span<const HtmlCase> foreign_end_cases();
std::span<const HtmlCase> nul_cases();
std::span<const HtmlCase> form_end_cases();
std::span<const HtmlCase> select_hr_cases();
std::span<const HtmlCase> quirks_cases();
std::span<const HtmlCase> nobr_cases();
std::span<const HtmlCase> char_ref_cases();

// Every table above, in that order.
std::vector<HtmlCase> html_cases();

}  // namespace kestrel::embed::test
