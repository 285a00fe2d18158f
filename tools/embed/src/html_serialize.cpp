/*
 * Writes a node's children as HTML text, recursing through serialize_node and serialize_children.
 * serialize_node emits each child by type and re-enters serialize_children for element and
 * document contents. Text is escaped unless its parent is an HTML raw-text element, and attribute
 * values also escape the double quote. Void HTML elements get only a start tag.
 */
#include "html_serialize.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::embed {

namespace {

constexpr std::string_view kNbsp = "\xC2\xA0";

constexpr std::array<std::string_view, 18> kVoidElements = {
    "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
    "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};

// Parents whose text is written as is (noscript: scripting is on).
constexpr std::array<std::string_view, 8> kRawTextParents = {
    "style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext", "noscript"};

bool is_one_of(const Node& element, std::span<const std::string_view> names) {
  // Only HTML-namespace elements match, so a "style" or "script" element in SVG or MathML is
  // treated as ordinary.
  return element.type == NodeType::element && element.ns == Namespace::html &&
         std::find(names.begin(), names.end(), element.name) != names.end();
}

// Where escaped text goes: attribute values also escape the quote.
enum class EscapeMode : std::uint8_t { text, attribute };

// Always escapes "&", "<", ">" and U+00A0 (the two bytes C2 A0). The double quote is escaped only
// in attribute mode. Example: "a<" followed by U+00A0 becomes "a&lt;&nbsp;".
void escape(std::string& out, std::string_view text, EscapeMode mode) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '\xC2' && text.substr(i, 2) == kNbsp) {
      out += "&nbsp;";
      // Together with the loop's own step, this moves past both bytes of U+00A0.
      ++i;
    } else if (mode == EscapeMode::attribute && c == '"') {
      out += "&quot;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
    ++i;
  }
}

void attribute_name(std::string& out, const Attribute& a) {
  switch (a.ns) {
    case AttrNamespace::none:
      break;
    case AttrNamespace::xml:
      out += "xml:";
      break;
    case AttrNamespace::xlink:
      out += "xlink:";
      break;
    case AttrNamespace::xmlns:
      // An xmlns-namespace attribute whose local name is "xmlns" is written bare; any other gets
      // the prefix, so "xlink" becomes "xmlns:xlink".
      if (a.local_name != "xmlns") out += "xmlns:";
      break;
  }
  out += a.local_name;
}

void serialize_children(std::string& out, const Node& node);

void serialize_node(std::string& out, const Node& node, const Node& parent) {
  switch (node.type) {
    case NodeType::element:
      out += '<';
      out += node.name;
      for (const auto& a : node.attributes) {
        out += ' ';
        attribute_name(out, a);
        out += "=\"";
        escape(out, a.value, EscapeMode::attribute);
        out += '"';
      }
      out += '>';
      // A void element's children, if it has any, are not written.
      if (is_one_of(node, kVoidElements)) return;
      serialize_children(out, node);
      out += "</";
      out += node.name;
      out += '>';
      return;
    case NodeType::text:
      // The check is on the parent, so text directly inside "script" is written unescaped while
      // the same text one element deeper is escaped.
      if (is_one_of(parent, kRawTextParents)) {
        out += node.data;
      } else {
        escape(out, node.data, EscapeMode::text);
      }
      return;
    case NodeType::comment:
      out += "<!--";
      // Comment data goes out unchanged, with no escaping.
      out += node.data;
      out += "-->";
      return;
    case NodeType::doctype:
      // Only the doctype's name is written.
      out += "<!DOCTYPE ";
      out += node.name;
      out += '>';
      return;
    case NodeType::document:
      serialize_children(out, node);
      return;
  }
}

void serialize_children(std::string& out, const Node& node) {
  for (const auto& child : node.children) serialize_node(out, child, node);
}

}  // namespace

std::string serialize_html(const Node& node) {
  std::string out;
  serialize_children(out, node);
  return out;
}

}  // namespace kestrel::embed
