#pragma once
// The small document tree the embed step keeps of an HTML page: just what
// serializing and hashing need.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::embed {

enum class NodeType : std::uint8_t { document, doctype, element, text, comment };
enum class Namespace : std::uint8_t { html, svg, mathml };
enum class AttrNamespace : std::uint8_t { none, xlink, xml, xmlns };

struct Attribute {
  AttrNamespace ns = AttrNamespace::none;
  std::string local_name;
  std::string value;
};

struct Node {
  NodeType type = NodeType::document;
  Namespace ns = Namespace::html;  // elements only
  std::string name;                // element local name, doctype name
  std::string data;                // text and comment data
  std::vector<Attribute> attributes;
  std::vector<Node> children;  // for a template: its contents

  [[nodiscard]] bool is_html(std::string_view local) const noexcept {
    return type == NodeType::element && ns == Namespace::html && name == local;
  }
  [[nodiscard]] const Attribute* attribute(std::string_view local) const noexcept {
    for (const auto& a : attributes) {
      if (a.ns == AttrNamespace::none && a.local_name == local) return &a;
    }
    return nullptr;
  }
  // The concatenated data of the Text children (not of descendants).
  [[nodiscard]] std::string child_text() const {
    std::string out;
    for (const auto& c : children) {
      if (c.type == NodeType::text) out += c.data;
    }
    return out;
  }
};

}  // namespace kestrel::embed
