/*
 * Parses JSON text into an owned json-glib node and writes a node back out as text. Empty text,
 * and a document without a root, both give a null node rather than a failure. A parse error
 * becomes a failure that carries the parser's message.
 */
#include "gtk/json.hpp"

namespace weft::gtk {

Result<Owned<JsonNode>> parse_json(std::string_view text) {
  if (text.empty()) return own(json_node_new(JSON_NODE_NULL));
  const auto parser = Ref<JsonParser>::adopt(json_parser_new_immutable());
  ErrorOut error;
  if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()),
                                  error.out()))
    return std::unexpected(from(error, "arguments are not JSON"));
  Owned<JsonNode> root = own(json_parser_steal_root(parser.get()));
  if (!root) return own(json_node_new(JSON_NODE_NULL));
  return root;
}

std::string to_json(JsonNode* node) {
  const auto generator = Ref<JsonGenerator>::adopt(json_generator_new());
  json_generator_set_root(generator.get(), node);
  return own(json_generator_to_data(generator.get(), nullptr)).get();
}

}  // namespace weft::gtk
