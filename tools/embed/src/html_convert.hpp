#pragma once
// The converter: gumbo's final tree into the embed step's own, with what
// the corrections put in taken out again.
#include <set>

#include "html_dom.hpp"
#include "html_gumbo.hpp"
#include "html_mending.hpp"

namespace kestrel::embed::html {

// `unnest`: elements that go, with the siblings after them, behind their
// parent.
Node convert(const Parsed& parsed, const Mending& mending,
             const std::set<const GumboNode*>& unnest);

}  // namespace kestrel::embed::html
