// A <nobr> start tag while a <nobr> is in scope closes the open one: by the
// adoption agency, or by the "any other end tag" steps when no <nobr>
// follows the last marker in the list of active formatting elements (a
// <marquee> or <object> left one behind). gumbo skips those steps and nests
// the new <nobr> in the old, with all that follows it there. The standard
// never puts a <nobr> right inside another, so where gumbo's tree has one
// the inner one and what follows it move out behind the outer one.
#include <algorithm>
#include <iterator>

#include "html_fixes.hpp"

namespace kestrel::embed::html {

void unnest_nobr(Node& parent) {
  for (std::size_t i = 0; i < parent.children.size(); ++i) {
    Node& child = parent.children[i];
    if (child.is_html("nobr")) {
      const auto inner = std::ranges::find_if(child.children,
                                              [](const Node& n) { return n.is_html("nobr"); });
      if (inner != child.children.end()) {
        std::vector<Node> moved(std::make_move_iterator(inner),
                                std::make_move_iterator(child.children.end()));
        child.children.erase(inner, child.children.end());
        parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                std::make_move_iterator(moved.begin()),
                                std::make_move_iterator(moved.end()));
      }
    }
    unnest_nobr(parent.children[i]);
  }
}

}  // namespace kestrel::embed::html
