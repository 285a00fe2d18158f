// Documents and what the embed step stores for them: the tree the HTML
// standard builds, serialized. Checked against our parser and against
// parse5; the cases of each correction of gumbo's tree are in a file of
// their own.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 18> kCases = {{
    {"doctype_html_head_whitespace",
     std::string_view("<!doctype html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"UTF-8\" />\n  </head>\n  <body>\n  </body>\n</html>\n", 108),
     std::string_view("<!DOCTYPE html><html lang=\"en\"><head>\n    <meta charset=\"UTF-8\">\n  </head>\n  <body>\n  \n\n</body></html>", 102)},
    {"crossorigin_without_value",
     std::string_view("<!DOCTYPE html><script type=module crossorigin src=/a.js></script><link rel=stylesheet crossorigin href=/b.css>", 111),
     std::string_view("<!DOCTYPE html><html><head><script type=\"module\" crossorigin=\"\" src=\"/a.js\"></script><link rel=\"stylesheet\" crossorigin=\"\" href=\"/b.css\"></head><body></body></html>", 164)},
    {"attribute_escaping",
     std::string_view("<p title='a&amp;b \"q\" <x> &nbsp;' data-x=\"&lt;\">t</p>", 53),
     std::string_view("<html><head></head><body><p title=\"a&amp;b &quot;q&quot; &lt;x&gt; &nbsp;\" data-x=\"&lt;\">t</p></body></html>", 108)},
    {"text_escaping",
     std::string_view("<p>a &amp; b &lt;c&gt; &nbsp; \302\240 \"q\" 'r'</p>", 44),
     std::string_view("<html><head></head><body><p>a &amp; b &lt;c&gt; &nbsp; &nbsp; \"q\" 'r'</p></body></html>", 87)},
    {"raw_text_parents",
     std::string_view("<style>a > b { content: \"&amp;\" }</style><script>if (a < b && c > d) {}</script><xmp>&lt;<b></xmp><iframe><b>&amp;</iframe><noembed><i></noembed><noframes>&</noframes>", 167),
     std::string_view("<html><head><style>a > b { content: \"&amp;\" }</style><script>if (a < b && c > d) {}</script></head><body><xmp>&lt;<b></xmp><iframe><b>&amp;</iframe><noembed><i></noembed><noframes>&</noframes></body></html>", 206)},
    {"void_elements",
     std::string_view("<br><img src=x><input value=v><hr/><wbr><area><col><embed><source><track><meta><link><base><param><keygen><basefont><bgsound>", 125),
     std::string_view("<html><head></head><body><br><img src=\"x\"><input value=\"v\"><hr><wbr><area><embed><source><track><meta><link><base><param><keygen><basefont><bgsound></body></html>", 162)},
    {"template_contents",
     std::string_view("<template id=t><tr><td>cell</td></tr><script>x()</script></template>", 68),
     std::string_view("<html><head><template id=\"t\"><tr><td>cell</td></tr><script>x()</script></template></head><body></body></html>", 109)},
    {"pre_textarea_listing_newline",
     std::string_view("<pre>\n\nx</pre><textarea>\nt</textarea><listing>\n\nl</listing><pre>y</pre>", 71),
     std::string_view("<html><head></head><body><pre>\nx</pre><textarea>t</textarea><listing>\nl</listing><pre>y</pre></body></html>", 107)},
    {"svg_and_mathml",
     std::string_view("<svg viewbox=\"0 0 1 1\" xlink:href=\"#a\" xml:lang=en xmlns:xlink=\"http://www.w3.org/1999/xlink\"><foreignobject><p>x</p></foreignobject><lineargradient/><style>a<b</style></svg><math definitionurl=u><mi>x</mi></math>", 213),
     std::string_view("<html><head></head><body><svg viewBox=\"0 0 1 1\" xlink:href=\"#a\" xml:lang=\"en\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><foreignObject><p>x</p></foreignObject><linearGradient></linearGradient><style>a<b< style=\"\"></b<></style></svg><math definitionURL=\"u\"><mi>x</mi></math></body></html>", 288)},
    {"comments_around_doctype",
     std::string_view("<!--before--><!DOCTYPE html><!--after--><html><body></body></html><!--end-->", 76),
     std::string_view("<!--before--><!DOCTYPE html><!--after--><html><head></head><body></body></html><!--end-->", 89)},
    {"crlf_and_lone_cr",
     std::string_view("<p>a\r\nb\rc</p>", 13),
     std::string_view("<html><head></head><body><p>a\nb\nc</p></body></html>", 51)},
    {"byte_order_mark",
     std::string_view("\357\273\277<!DOCTYPE html><p>x", 22),
     std::string_view("<!DOCTYPE html><html><head></head><body><p>x</p></body></html>", 62)},
    {"table_foster_parenting",
     std::string_view("<table>x<tr><td>c</td></tr>y</table>", 36),
     std::string_view("<html><head></head><body>xy<table><tbody><tr><td>c</td></tr></tbody></table></body></html>", 90)},
    {"misnested_formatting",
     std::string_view("<p><b>1<i>2</b>3</i>4</p>", 25),
     std::string_view("<html><head></head><body><p><b>1<i>2</i></b><i>3</i>4</p></body></html>", 71)},
    {"doctype_name_like_a_tag",
     std::string_view("<!DOCTYPE <r>", 13),
     std::string_view("<!DOCTYPE <r><html><head></head><body></body></html>", 52)},
    {"tag_cut_off_by_end_of_input",
     std::string_view("<g v=\"<f\" o=\"\000>", 15),
     std::string_view("<html><head></head><body></body></html>", 39)},
    {"end_tag_without_a_name_before_a_start_tag",
     std::string_view("<svg></><foreignObject>", 23),
     std::string_view("<html><head></head><body><svg><foreignObject></foreignObject></svg></body></html>", 81)},
    {"cdata_holding_a_tag_in_foreign_content",
     std::string_view("<math><![CDATA[><a d=\"]]>h</p>", 30),
     std::string_view("<html><head></head><body><math>&gt;&lt;a d=\"h</math><p></p></body></html>", 73)},
}};
// clang-format on

}  // namespace

// Returns a view over the table above. kCases has static storage, so the span and every string it
// points into outlive any caller. The 18 in the array type must match the listed cases: an extra
// initializer fails to compile, and a missing one leaves trailing entries with a null name and
// empty views. Each view is built with an explicit byte count so that an embedded NUL, as in
// tag_cut_off_by_end_of_input, stays in the input. The count must equal the literal's bytes, with
// each octal escape counting as one, or the case is cut short.
std::span<const HtmlCase> general_cases() { return {kCases.data(), kCases.size()}; }

// Copies every table into one vector in the header's order. HtmlCase holds only a pointer and two
// views, so the copies point into the same static literals and no text is duplicated.
std::vector<HtmlCase> html_cases() {
  std::vector<HtmlCase> all;
  // The order of this list fixes each case's index, which the parse5 test turns into a file name.
  // With 18 general cases, 1 controls case and 6 noscript cases, the first unknown case is index
  // 25, and the eleven tables hold 57 cases in all. Each span is taken by value, which copies only
  // a pointer and a size.
  for (const auto table : {general_cases(), controls_cases(), noscript_cases(), unknown_cases(),
                           foreign_end_cases(), nul_cases(), form_end_cases(), select_hr_cases(),
                           quirks_cases(), nobr_cases(), char_ref_cases()}) {
    // Appends one table after those already in place and keeps the table's own order. Repeated
    // names are not rejected here.
    all.insert(all.end(), table.begin(), table.end());
  }
  // Returned by value, and the vector is rebuilt on every call.
  return all;
}

}  // namespace kestrel::embed::test
