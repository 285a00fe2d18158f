// gumbo 0.10.1 does the tokenizing and tree building. Where its tree is not
// the one the current HTML standard (and so the browser) builds, the input
// is rewritten before the last parse and the tree mended while converted;
// each correction lives in a file of its own (html_fix_*.cpp). Those whose
// tags are read according to what is open where they stand are made in
// document order, in rounds of one parse each; a round goes as far as the
// first edit that changes how what follows is read.
#include "html_parse.hpp"

#include <optional>
#include <string>
#include <utility>

#include "html_convert.hpp"
#include "html_fixes.hpp"
#include "html_input.hpp"
#include "html_scan.hpp"

namespace kestrel::embed {

namespace {

using namespace html;

// Where the last tag starts whose reading depends on which elements are
// open: a <noscript>, an <hr> where there is a select, and where there is
// foreign content, </p>, </br> and raw text elements (raw text only in
// HTML). npos when there is none.
std::size_t last_sensitive_tag(std::string_view source) {
  std::size_t last = std::string::npos;
  const auto find_last = [&](std::string_view prefix, std::string_view name) {
    for (std::size_t pos = find_tag(source, prefix, name, 0); pos != std::string::npos;
         pos = find_tag(source, prefix, name, pos + 1)) {
      if (last == std::string::npos || pos > last) last = pos;
    }
  };
  find_last("<", "noscript");
  if (find_tag(source, "<", "select", 0) != std::string::npos) find_last("<", "hr");
  if (find_tag(source, "<", "svg", 0) == std::string::npos &&
      find_tag(source, "<", "math", 0) == std::string::npos) {
    return last;
  }
  for (const std::string_view name : {"p", "br"}) find_last("</", name);
  for (const std::string_view name : {"script", "style", "textarea", "title", "xmp", "iframe",
                                      "noembed", "noframes", "plaintext"}) {
    find_last("<", name);
  }
  return last;
}

constexpr bool (*kInOrder[])(Round&, const Tag&, const std::string&) = {
    mend_noscript, mend_foreign_end, mend_select_hr, mend_unknown_name};

// The parse of the text with every in-order correction made.
Parsed mend_in_document_order(std::string text, StandIns& stand_ins, Mending& mending) {
  StandInNames names(text, mending);
  std::string noscript_hidden;
  Parsed p = parse(std::move(text));
  std::size_t from = 0;
  if (const auto doctype = mend_quirks_doctype(p)) {
    from = doctype->pos + doctype->insert.size();
    p = parse(apply_edits(*p.buffer, {*doctype}));
  }
  while (true) {
    Round round{.parsed = p,
                .stand_ins = stand_ins,
                .mending = mending,
                .names = names,
                .noscript_hidden = noscript_hidden,
                .sensitive = last_sensitive_tag(*p.buffer),
                .edits = {},
                .reread = std::nullopt,
                .raw_until = 0,
                .has_frameset = std::nullopt};
    for (const Tag& tag : tags_of(p)) {
      if (tag.begin < from || tag.begin < round.raw_until || tag.end == std::string::npos) {
        continue;
      }
      const std::string name = lower_name(tag.name);
      for (const auto mend : kInOrder) {
        if (mend(round, tag, name)) break;
      }
      if (round.reread) break;
    }
    if (round.edits.empty()) return p;
    // Where the tag that changed the reading ends, once edited.
    std::size_t moved = round.reread.value_or(0);
    for (const Edit& e : round.edits) {
      if (e.pos < round.reread.value_or(0)) moved = moved + e.insert.size() - e.erase;
    }
    const bool again = round.reread.has_value();
    p = parse(apply_edits(*p.buffer, std::move(round.edits)));
    if (!again) return p;
    from = moved;
  }
}

}  // namespace

Node parse_html(std::string_view bytes) {
  Mending mending;
  std::string text = normalize_input(bytes);
  StandIns stand_ins(text);
  text = swap_controls(std::move(text), stand_ins, mending);
  text = swap_big_references(std::move(text), stand_ins, mending);
  Parsed parsed = mend_in_document_order(std::move(text), stand_ins, mending);
  if (auto mended = mend_nul_in_tags(parsed)) parsed = parse(std::move(*mended));
  if (auto marked = mend_form_ends(parsed, stand_ins, mending)) parsed = std::move(*marked);
  return convert(parsed, mending, nobr_to_unnest(parsed));
}

}  // namespace kestrel::embed
