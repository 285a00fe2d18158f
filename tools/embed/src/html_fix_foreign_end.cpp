// </p> and </br> in foreign content close every foreign element up to an
// HTML one (or an integration point); gumbo looks for a foreign <p>
// instead. A <meta> (dropped again) put in front does the closing in gumbo
// too.
#include "html_fixes.hpp"

namespace kestrel::embed::html {

bool mend_foreign_end(Round& round, const Tag& tag, const std::string& name) {
  if (!tag.end_tag || (name != "p" && name != "br") || !foreign_at(round.parsed, tag.begin)) {
    return false;
  }
  if (!round.stand_ins.take_mark(round.mending.drop_mark)) return true;
  round.edits.push_back({tag.begin, 0, "<meta " + round.mending.drop_mark + ">"});
  round.reread = tag.end;
  return true;
}

}  // namespace kestrel::embed::html
