#include "report.hpp"

#include <gtest/gtest.h>

namespace e2e {

Report::Report(const std::string& json) : parser_(weft::Ref<JsonParser>::adopt(json_parser_new())) {
  weft::ErrorOut error;
  // Length -1 reads up to the first NUL. A parse failure only marks the test as failed, and later
  // lookups then find nothing.
  if (!json_parser_load_from_data(parser_.get(), json.c_str(), -1, error.out()))
    ADD_FAILURE() << "bad report: " << weft::from(error).message;
}

JsonNode* Report::at(const std::string& path) const {
  JsonNode* node = json_parser_get_root(parser_.get());
  std::size_t start = 0;
  while (node && start <= path.size()) {
    const auto dot = path.find('.', start);
    // Keys cannot contain dots: "bridge.plugin:app|version.value" splits into bridge,
    // plugin:app|version and value.
    const std::string part = path.substr(start, dot - start);
    if (!JSON_NODE_HOLDS_OBJECT(node)) return nullptr;
    JsonObject* object = json_node_get_object(node);
    node = json_object_has_member(object, part.c_str())
               ? json_object_get_member(object, part.c_str())
               : nullptr;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return node;
}

std::string Report::text(const std::string& path) const {
  JsonNode* node = at(path);
  if (!node || !JSON_NODE_HOLDS_VALUE(node)) return "<none>";
  if (json_node_get_value_type(node) == G_TYPE_STRING) return json_node_get_string(node);
  if (json_node_get_value_type(node) == G_TYPE_BOOLEAN)
    return json_node_get_boolean(node) ? "true" : "false";
  return std::to_string(json_node_get_int(node));
}

bool Report::has(const std::string& path) const {
  JsonNode* node = at(path);
  return node && !JSON_NODE_HOLDS_NULL(node);
}

}  // namespace e2e
