#pragma once
// The converter: gumbo's final tree into the embed step's own, with what
// the corrections put in taken out again.
#include "html_dom.hpp"
#include "html_gumbo.hpp"
#include "html_mending.hpp"

namespace kestrel::embed::html {

Node convert(const Parsed& parsed, const Mending& mending);

}  // namespace kestrel::embed::html
