#pragma once
// JSON values of the command layer, held by the owning handles.
#include <json-glib/json-glib.h>

#include <string>
#include <string_view>

#include "handles.hpp"

namespace weft {

namespace detail {
template <>
struct Free<JsonNode> {
  void operator()(JsonNode* p) const { json_node_unref(p); }
};
}  // namespace detail

namespace gtk {

// The value that JSON text holds; empty text is null.
Result<Owned<JsonNode>> parse_json(std::string_view text);

// One value as compact JSON text.
std::string to_json(JsonNode* node);

}  // namespace gtk
}  // namespace weft
