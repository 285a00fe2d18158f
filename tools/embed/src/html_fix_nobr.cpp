// A <nobr> start tag while a <nobr> is in scope closes the open one: by the
// adoption agency, or by the "any other end tag" steps when no <nobr>
// follows the last marker in the list of active formatting elements (a
// <marquee> or <object> left one behind). gumbo skips those steps and nests
// the new <nobr> in the old, with all that follows it there. Where gumbo's
// tree has a <nobr> right inside another that was the current node when it
// started (not one foster-parented out of a table), the conversion moves it
// and what follows it out behind the outer one.
#include "html_fixes.hpp"

namespace kestrel::embed::html {

std::set<const GumboNode*> nobr_to_unnest(const Parsed& p) {
  std::set<const GumboNode*> found;
  if (find_tag(*p.buffer, "<", "nobr", 0) == std::string::npos) return found;
  for_each_node(p.tree->document, [&](const GumboNode* node) {
    if (is_html(node, GUMBO_TAG_NOBR) && is_html(node->parent, GUMBO_TAG_NOBR) &&
        current_node_at(p, node->v.element.start_pos.offset) == node->parent) {
      found.insert(node);
    }
  });
  return found;
}

}  // namespace kestrel::embed::html
