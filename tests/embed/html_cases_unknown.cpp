// End tags of unknown elements close only their own; search, dialog and main
// close a <p>; isindex and menuitem are ordinary.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 3> kCases = {{
    {"unknown_end_tags",
     std::string_view("<x-a><x-b></x-a><p>after</p><my-card><main></my-card>in</main>", 62),
     std::string_view("<html><head></head><body><x-a><x-b></x-b></x-a><p>after</p><my-card><main>in</main></my-card></body></html>", 107)},
    {"search_and_main_close_p",
     std::string_view("<p>one<search>s</search><p>two<main>m</main>", 44),
     std::string_view("<html><head></head><body><p>one</p><search>s</search><p>two</p><main>m</main></body></html>", 91)},
    {"obsolete_isindex_and_menuitem",
     std::string_view("<isindex prompt=q><menuitem>m</menuitem><p>x</p>", 48),
     std::string_view("<html><head></head><body><isindex prompt=\"q\"><menuitem>m</menuitem><p>x</p></isindex></body></html>", 99)},
}};
// clang-format on

}  // namespace

std::span<const HtmlCase> unknown_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
