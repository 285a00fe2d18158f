#pragma once
// The HTML fragment serialization algorithm (WHATWG), applied to a node:
// its children are written, not the node itself. Scripting counts as on.
#include <string>

#include "html_dom.hpp"

namespace kestrel::embed {

std::string serialize_html(const Node& node);

}  // namespace kestrel::embed
