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

namespace kestrel::embed {

namespace {

using namespace html;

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
    Round round{
        p,  stand_ins,    mending, names,       noscript_hidden, last_sensitive_tag(*p.buffer),
        {}, std::nullopt, 0,       std::nullopt};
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
  Parsed parsed = mend_in_document_order(std::move(text), stand_ins, mending);
  if (auto mended = mend_nul_in_tags(parsed)) parsed = parse(std::move(*mended));
  if (auto marked = mend_form_ends(parsed, stand_ins, mending)) parsed = std::move(*marked);
  return convert(parsed, mending, nobr_to_unnest(parsed));
}

}  // namespace kestrel::embed
