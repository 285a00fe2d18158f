// <hr> in a select: the standard (since 2023) closes an open <option> and
// <optgroup> and inserts the <hr>; gumbo ignores it. gumbo keeps an
// <option> there, so the tag becomes "</option></optgroup>" and an option
// marked with an attribute named by a stand-in, which the conversion names
// "hr" again; its attributes stay as written.
#include "html_fixes.hpp"

namespace kestrel::embed::html {

bool mend_select_hr(Round& round, const Tag& tag, const std::string& name) {
  if (tag.end_tag || name != "hr" || tag.element != nullptr) return false;
  const GumboNode* current = current_node_at(round.parsed, tag.begin);
  if (!is_html(current, GUMBO_TAG_SELECT) && !is_html(current, GUMBO_TAG_OPTION) &&
      !is_html(current, GUMBO_TAG_OPTGROUP)) {
    return false;
  }
  if (!round.stand_ins.take_mark(round.mending.hr_mark)) return true;
  round.edits.push_back({tag.begin + 1, 2, "/option></optgroup><option " + round.mending.hr_mark});
  round.edits.push_back({tag.end, 0, "</option>"});
  return true;
}

}  // namespace kestrel::embed::html
