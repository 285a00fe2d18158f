#include "html_convert.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>

#include "html_input.hpp"

namespace kestrel::embed::html {

namespace {

class Converter {
 public:
  // Holds references only, so the parse, the mending and the set must outlive the converter, which
  // lives for one call.
  Converter(const Parsed& parsed, const Mending& mending, const std::set<const GumboNode*>& unnest)
      : parsed_(parsed), mending_(mending), unnest_(unnest) {}

  [[nodiscard]] Node document() const {
    Node document = convert(parsed_.tree->document);
    place_doctype(document);
    return document;
  }

 private:
  const Parsed& parsed_;
  const Mending& mending_;
  const std::set<const GumboNode*>& unnest_;

  static bool first_attribute_is(const GumboElement& element, const std::string& name) {
    // An empty mark never matches, so a mark that was never taken cannot drop or rename anything;
    // marks are looked for only in the first attribute.
    if (name.empty() || element.attributes.length == 0) return false;
    const auto* first = static_cast<const GumboAttribute*>(element.attributes.data[0]);
    return name == first->name;
  }

  [[nodiscard]] bool is_dropped(const GumboNode* node) const {
    // A dropped element is skipped with its whole subtree, since convert is never called for it.
    return (node->type == GUMBO_NODE_COMMENT && !mending_.form_mark.empty() &&
            mending_.form_mark == node->v.text.text) ||
           (node->type == GUMBO_NODE_ELEMENT &&
            first_attribute_is(node->v.element, mending_.drop_mark));
  }

  // How the tokenizer read a text node's references: as written in CDATA
  // sections and raw text elements (by their name once mended), else decoded.
  [[nodiscard]] ReadAs read_as(const GumboNode* text) const {
    static constexpr std::string_view kRawText[] = {"script",  "style",    "xmp",      "iframe",
                                                    "noembed", "noframes", "noscript", "plaintext"};
    const GumboNode* parent = text->parent;
    // CDATA text is always raw; other text is raw only directly under an HTML-namespace element
    // from the list, so text inside an SVG script counts as decoded.
    const bool raw =
        text->type == GUMBO_NODE_CDATA ||
        (parent != nullptr && is_element(parent) &&
         parent->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
         std::ranges::find(kRawText, local_name(parent->v.element)) != std::end(kRawText));
    return raw ? ReadAs::raw : ReadAs::decoded;
  }

  // The element's name, a marked stand-in's included.
  [[nodiscard]] std::string local_name(const GumboElement& element) const {
    if (first_attribute_is(element, mending_.noscript_mark)) return "noscript";
    if (first_attribute_is(element, mending_.hr_mark)) return "hr";
    return element_name(element);
  }

  [[nodiscard]] std::string element_name(const GumboElement& element) const {
    const bool svg = element.tag_namespace == GUMBO_NAMESPACE_SVG;
    // A renamed tag's stored name is restored as a name and, inside SVG, case-adjusted by gumbo,
    // so a stored "foreignobject" comes out as "foreignObject".
    if (auto it = mending_.renamed.find(element.tag); it != mending_.renamed.end()) {
      std::string name = mending_.restore(it->second, ReadAs::name);
      if (svg) {
        GumboStringPiece piece{name.data(), name.size()};
        if (const char* adjusted = gumbo_normalize_svg_tagname(&piece)) return adjusted;
      }
      return name;
    }
    GumboStringPiece original = start_tag_of(element);
    // The call narrows the piece to the tag name within the start tag; an empty piece means the
    // element has no start tag in the source.
    if (original.length != 0) gumbo_tag_from_original_text(&original);
    if (svg && original.length != 0) {
      if (const char* adjusted = gumbo_normalize_svg_tagname(&original)) return adjusted;
    }
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    return mending_.restore(lower_name({original.data, original.length}), ReadAs::name);
  }

  static void append_child(Node& parent, Node child) {
    // Adjacent text merges into one node, so text on both sides of a dropped marker comment ends
    // up as a single text node.
    if (child.type == NodeType::text && !parent.children.empty() &&
        parent.children.back().type == NodeType::text) {
      parent.children.back().data += child.data;
      return;
    }
    parent.children.push_back(std::move(child));
  }

  // Where the children that stay inside an element end.
  [[nodiscard]] unsigned kept_children(const GumboVector& children) const {
    // Returns the index of the first child listed in unnest_; that child and all after it leave
    // the element. With children [x, nobr, y] and the nobr listed, this gives 1.
    if (unnest_.empty()) return children.length;
    for (unsigned i = 0; i < children.length; ++i) {
      if (unnest_.contains(static_cast<const GumboNode*>(children.data[i]))) return i;
    }
    return children.length;
  }

  // Converts children [from, end) into `into`; by default those that stay.
  void convert_children(const GumboVector& children, Node& into, unsigned from = 0,
                        std::optional<unsigned> end = std::nullopt) const {
    // By default only the kept children are converted; a child's unnested tail is converted by the
    // call below with an explicit range.
    for (unsigned i = from; i < end.value_or(kept_children(children)); ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (is_dropped(child)) continue;
      append_child(into, convert(child));
      // Right after each element, its unnested tail is appended to the same parent, so it lands
      // behind the element; the recursion handles tails inside that tail too.
      if (is_element(child)) {
        const GumboVector& inner = child->v.element.children;
        if (const unsigned kept = kept_children(inner); kept < inner.length) {
          convert_children(inner, into, kept, inner.length);
        }
      }
    }
  }

  [[nodiscard]] Node convert(const GumboNode* node) const {
    Node out;
    switch (node->type) {
      case GUMBO_NODE_DOCUMENT:
        out.type = NodeType::document;
        convert_children(node->v.document.children, out);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = node->v.element;
        out.type = NodeType::element;
        out.ns = element.tag_namespace == GUMBO_NAMESPACE_SVG      ? Namespace::svg
                 : element.tag_namespace == GUMBO_NAMESPACE_MATHML ? Namespace::mathml
                                                                   : Namespace::html;
        // The marker attribute is the first one; the bool converts to 1 to skip it, else 0.
        const unsigned first_attribute = first_attribute_is(element, mending_.noscript_mark) ||
                                         first_attribute_is(element, mending_.hr_mark);
        out.name = local_name(element);
        for (unsigned i = first_attribute; i < element.attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
          Attribute attribute;
          switch (a->attr_namespace) {
            case GUMBO_ATTR_NAMESPACE_NONE:
              attribute.ns = AttrNamespace::none;
              break;
            case GUMBO_ATTR_NAMESPACE_XLINK:
              attribute.ns = AttrNamespace::xlink;
              break;
            case GUMBO_ATTR_NAMESPACE_XML:
              attribute.ns = AttrNamespace::xml;
              break;
            case GUMBO_ATTR_NAMESPACE_XMLNS:
              attribute.ns = AttrNamespace::xmlns;
              break;
          }
          // Names are restored as written and values as decoded, matching how the tokenizer read
          // each.
          attribute.local_name = mending_.restore(a->name, ReadAs::name);
          attribute.value = mending_.restore(a->value, ReadAs::decoded);
          out.attributes.push_back(std::move(attribute));
        }
        convert_children(element.children, out);
        break;
      }
      case GUMBO_NODE_COMMENT:
        out.type = NodeType::comment;
        out.data = mending_.restore(node->v.text.text);
        break;
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        out.type = NodeType::text;
        out.data = mending_.restore(node->v.text.text, read_as(node));
        break;
    }
    return out;
  }

  // gumbo keeps the doctype as flags of the document; it goes before the
  // first document-level comment that follows it in the source.
  void place_doctype(Node& document) const {
    const GumboDocument& doc = parsed_.tree->document->v.document;
    if (!doc.has_doctype) return;
    Node doctype;
    doctype.type = NodeType::doctype;
    doctype.name = mending_.restore(doc.name != nullptr ? doc.name : "", ReadAs::name);
    const std::string_view buffer = *parsed_.buffer;
    // Counts leading comments separated from the buffer's start or the previous comment by
    // whitespace only. For "<!--a--> <!DOCTYPE html><html>" the first gap is empty, so index
    // becomes 1 and the doctype follows the comment; written first, the doctype fills the gap and
    // index stays 0.
    std::size_t index = 0;  // into document.children (marks skipped)
    std::size_t previous_end = 0;
    for (unsigned i = 0; i < doc.children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(doc.children.data[i]);
      if (is_dropped(child)) continue;
      if (child->type != GUMBO_NODE_COMMENT) break;
      const GumboStringPiece& text = child->v.text.original_text;
      const std::size_t start = parsed_.offset(text.data);
      const std::string_view gap =
          buffer.substr(previous_end, start > previous_end ? start - previous_end : 0);
      if (gap.find_first_not_of("\t\n\f ") != std::string_view::npos) break;
      previous_end = start + text.length;
      ++index;
    }
    document.children.insert(document.children.begin() + static_cast<std::ptrdiff_t>(index),
                             std::move(doctype));
  }
};

}  // namespace

Node convert(const Parsed& parsed, const Mending& mending,
             const std::set<const GumboNode*>& unnest) {
  return Converter(parsed, mending, unnest).document();
}

}  // namespace kestrel::embed::html
