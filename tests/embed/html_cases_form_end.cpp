// Text right before a </form> stays inside the form.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 3> kCases = {{
    {"form_text_before_end_tag",
     std::string_view("<!doctype html><form>abc</form>def", 34),
     std::string_view("<!DOCTYPE html><html><head></head><body><form>abc</form>def</body></html>", 73)},
    {"form_whitespace_and_references",
     std::string_view("<form>\n</form><form>a&amp;b</form>tail<form><div>in div</form>after</div>", 73),
     std::string_view("<html><head></head><body><form>\n</form><form>a&amp;b</form>tail<form><div>in divafter</div></form></body></html>", 112)},
    {"form_end_tag_in_script_and_comment",
     std::string_view("<script>var s = \"</form>\";</script><!-- </form> --><form>x</form>", 65),
     std::string_view("<html><head><script>var s = \"</form>\";</script><!-- </form> --></head><body><form>x</form></body></html>", 104)},
}};
// clang-format on

}  // namespace

// Returns a view over the three cases. In the second case, the last </form> does not close the
// open div: "after" is added to the div's text, and the div stays inside the form. In the third
// case, </form> inside a script and a comment is kept as text and ends nothing.
std::span<const HtmlCase> form_end_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
