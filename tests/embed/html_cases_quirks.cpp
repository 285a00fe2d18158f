// A doctype that sets quirks mode keeps a <p> open around a <table>.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 4> kCases = {{
    {"public_id_prefix_in_another_case",
     "<!DOCTYPE html PUBLIC \"-//w3c//dtd html 4.01 transitional//en\"><p><table><tr><td>x</table>y",
     "<!DOCTYPE html><html><head></head><body><p><table><tbody><tr><td>x</td></tr></tbody></table>y</p></body></html>"},
    {"public_id_prefix_with_a_system_id",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\"><p><table>",
     "<!DOCTYPE html><html><head></head><body><p><table></table></p></body></html>"},
    {"system_id_in_another_case_after_a_comment",
     "<!--c--> <!doctype HTML system \"http://www.ibm.com/data/dtd/v11/IBMXHTML1-transitional.dtd\"><p><table>",
     "<!--c--><!DOCTYPE html><html><head></head><body><p><table></table></p></body></html>"},
    {"frameset_with_an_empty_system_id_is_not_quirks",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"\"><p><table>",
     "<!DOCTYPE html><html><head></head><body><p></p><table></table></body></html>"},
}};
// clang-format on

}  // namespace

// Returns a view over the four cases. These use plain literals, which become views up to the first
// NUL, so a case holding a NUL would need an explicit length. The first three doctypes expect the
// <p> to stay open around the <table>, and the frameset one with an empty system id expects it
// closed first. Every doctype is stored as <!DOCTYPE html>, and the space after the leading
// comment is dropped.
std::span<const HtmlCase> quirks_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
