// </p> and </br> in foreign content break out of it.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 3> kCases = {{
    {"end_p_in_foreign_content",
     std::string_view("<p><svg><g></p>after</g></svg><math><mi>x</br></mi></math>", 58),
     std::string_view("<html><head></head><body><p><svg><g></g></svg></p>after<math><mi>x<br></mi></math></body></html>", 96)},
    {"end_p_inside_a_foreign_end_tag",
     std::string_view("<svg></t\n</p>", 13),
     std::string_view("<html><head></head><body><svg></svg></body></html>", 50)},
    {"end_p_in_foreign_content_after_body",
     std::string_view("</body><svg></p>", 16),
     std::string_view("<html><head></head><body><svg></svg><p></p></body></html>", 57)},
}};
// clang-format on

}  // namespace

// Returns a view over the three cases. In the second case, the </p> sits inside the unfinished end
// tag </t, so it is read as part of that tag and no p element appears. The first case shows that
// </br> gives a br element inside the mi.
std::span<const HtmlCase> foreign_end_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
