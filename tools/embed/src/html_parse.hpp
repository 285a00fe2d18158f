#pragma once
// Parsing an HTML document into the tree a browser with scripting enabled
// builds from it.
#include <string_view>

#include "html_dom.hpp"

namespace kestrel::embed {

// Any bytes: they are decoded as UTF-8 first, invalid sequences becoming
// U+FFFD. The document node is returned.
Node parse_html(std::string_view bytes);

}  // namespace kestrel::embed
