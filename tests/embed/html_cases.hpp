#pragma once
// A table of HTML documents and their stored (serialized) form.
#include <span>
#include <string_view>

namespace kestrel::embed::test {

struct HtmlCase {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

std::span<const HtmlCase> html_cases();

}  // namespace kestrel::embed::test
