// Controls and noncharacters are kept as written.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 1> kCases = {{
    {"control_characters_kept",
     std::string_view("<p title=\"\001\">\001x\177\302\200\302\237\357\267\220&#1;\013</p><!--\002--><x-\003>", 45),
     std::string_view("<html><head></head><body><p title=\"\001\">\001x\177\302\200\302\237\357\267\220\001\013</p><!--\002--><x-\003></x-\003></body></html>", 87)},
}};
// clang-format on

}  // namespace

std::span<const HtmlCase> controls_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
