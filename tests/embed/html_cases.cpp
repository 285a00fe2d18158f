// Documents and what the embed step stores for them: the tree the HTML
// standard builds, serialized. Checked against our parser and, where node
// is there, against parse5.
#include "html_cases.hpp"

#include <array>

namespace kestrel::embed::test {

namespace {

// clang-format off
constexpr std::array<HtmlCase, 26> kCases = {{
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
    {"form_text_before_end_tag",
     std::string_view("<!doctype html><form>abc</form>def", 34),
     std::string_view("<!DOCTYPE html><html><head></head><body><form>abc</form>def</body></html>", 73)},
    {"form_whitespace_and_references",
     std::string_view("<form>\n</form><form>a&amp;b</form>tail<form><div>in div</form>after</div>", 73),
     std::string_view("<html><head></head><body><form>\n</form><form>a&amp;b</form>tail<form><div>in divafter</div></form></body></html>", 112)},
    {"form_end_tag_in_script_and_comment",
     std::string_view("<script>var s = \"</form>\";</script><!-- </form> --><form>x</form>", 65),
     std::string_view("<html><head><script>var s = \"</form>\";</script><!-- </form> --></head><body><form>x</form></body></html>", 104)},
    {"control_characters_kept",
     std::string_view("<p title=\"\001\">\001x\177\302\200\302\237\357\267\220&#1;\013</p><!--\002--><x-\003>", 45),
     std::string_view("<html><head></head><body><p title=\"\001\">\001x\177\302\200\302\237\357\267\220\001\013</p><!--\002--><x-\003></x-\003></body></html>", 87)},
    {"nul_characters",
     std::string_view("<p>a\000b</p><textarea>\000</textarea><!--\000--><p \000=v></p></\000<dt>", 58),
     std::string_view("<html><head></head><body><p>ab</p><textarea>\357\277\275</textarea><!--\357\277\275--><p \357\277\275=\"v\"></p><!--\357\277\275<dt--></body></html>", 110)},
    {"noscript_is_raw_text",
     std::string_view("<body><noscript>JS &amp; <b>more</b></noscript>", 47),
     std::string_view("<html><head></head><body><noscript>JS &amp; <b>more</b></noscript></body></html>", 80)},
    {"noscript_in_head",
     std::string_view("<head><noscript><img src=p.gif><style>a{}</style></noscript><title>t</title></head><body>x", 90),
     std::string_view("<html><head><noscript><img src=p.gif><style>a{}</style></noscript><title>t</title></head><body>x</body></html>", 110)},
    {"noscript_after_head",
     std::string_view("<head></head>\n<noscript><p>x</p></noscript>", 43),
     std::string_view("<html><head></head>\n<body><noscript><p>x</p></noscript></body></html>", 69)},
    {"unknown_end_tags",
     std::string_view("<x-a><x-b></x-a><p>after</p><my-card><main></my-card>in</main>", 62),
     std::string_view("<html><head></head><body><x-a><x-b></x-b></x-a><p>after</p><my-card><main>in</main></my-card></body></html>", 107)},
    {"search_and_main_close_p",
     std::string_view("<p>one<search>s</search><p>two<main>m</main>", 44),
     std::string_view("<html><head></head><body><p>one</p><search>s</search><p>two</p><main>m</main></body></html>", 91)},
    {"obsolete_isindex_and_menuitem",
     std::string_view("<isindex prompt=q><menuitem>m</menuitem><p>x</p>", 48),
     std::string_view("<html><head></head><body><isindex prompt=\"q\"><menuitem>m</menuitem><p>x</p></isindex></body></html>", 99)},
    {"end_p_in_foreign_content",
     std::string_view("<p><svg><g></p>after</g></svg><math><mi>x</br></mi></math>", 58),
     std::string_view("<html><head></head><body><p><svg><g></g></svg></p>after<math><mi>x<br></mi></math></body></html>", 96)},
}};
// clang-format on

}  // namespace

std::span<const HtmlCase> html_cases() { return {kCases.data(), kCases.size()}; }

}  // namespace kestrel::embed::test
