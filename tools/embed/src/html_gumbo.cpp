#include "html_gumbo.hpp"

#include <utility>
#include <vector>

namespace kestrel::embed::html {

namespace {

// Parse errors are not wanted; recording them costs memory in proportion to
// depth times element count.
const GumboOptions kOptions = [] {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  return options;
}();

}  // namespace

void GumboDeleter::operator()(GumboOutput* output) const noexcept {
  gumbo_destroy_output(&kOptions, output);
}

Parsed parse(std::string text) {
  Parsed p{std::make_unique<std::string>(std::move(text)), nullptr};
  p.tree.reset(gumbo_parse_with_options(&kOptions, p.buffer->data(), p.buffer->size()));
  return p;
}

const GumboVector& children_of(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool is_html(const GumboNode* node, GumboTag tag) {
  return node != nullptr && is_element(node) && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

GumboStringPiece start_tag_of(const GumboElement& element) {
  GumboStringPiece tag = element.original_tag;
  while (tag.length > 3 && std::string_view(tag.data, 3) == "</>") {
    tag.data += 3;
    tag.length -= 3;
  }
  return tag;
}

bool holds_raw_text(const GumboNode* node) {
  if (node == nullptr || node->type != GUMBO_NODE_ELEMENT ||
      node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
    return false;
  }
  switch (node->v.element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_PLAINTEXT:
      return true;
    default:
      return false;
  }
}

const GumboNode* current_node_at(const Parsed& p, std::size_t pos) {
  const GumboNode* current = nullptr;
  std::size_t current_start = 0;
  int current_depth = -1;
  std::vector<std::pair<const GumboNode*, int>> stack{{p.tree->document, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (is_element(node)) {
      const std::size_t start = node->v.element.start_pos.offset;
      const std::size_t end = node->v.element.end_pos.offset;
      // Not open at pos; its children may be (content after </body> goes
      // into the body, whose end gumbo has put at that tag).
      const bool open = start < pos && end >= pos;
      if (open && (start > current_start || (start == current_start && depth > current_depth))) {
        current = node;
        current_start = start;
        current_depth = depth;
      }
    }
    if (node->type == GUMBO_NODE_DOCUMENT || is_element(node)) {
      const GumboVector& children = children_of(node);
      for (unsigned i = 0; i < children.length; ++i) {
        stack.emplace_back(static_cast<const GumboNode*>(children.data[i]), depth + 1);
      }
    }
  }
  return current;
}

bool foreign_at(const Parsed& p, std::size_t pos) {
  const GumboNode* current = current_node_at(p, pos);
  return current != nullptr && current->v.element.tag_namespace != GUMBO_NAMESPACE_HTML;
}

}  // namespace kestrel::embed::html
