#include "html_gumbo.hpp"

#include <algorithm>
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
  Parsed p{std::make_unique<std::string>(std::move(text)), nullptr, {}};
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

namespace {

// Every element in the order current_node_at looks them up: by start, then
// by depth, and among equals the first of the walk last.
const std::vector<PlacedElement>& placed_elements(const Parsed& p) {
  if (!p.placed.empty()) return p.placed;
  std::vector<std::pair<const GumboNode*, int>> stack{{p.tree->document, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (is_element(node)) {
      p.placed.push_back({node->v.element.start_pos.offset, node->v.element.end_pos.offset, depth,
                          p.placed.size(), node});
    }
    if (node->type == GUMBO_NODE_DOCUMENT || is_element(node)) {
      const GumboVector& children = children_of(node);
      for (unsigned i = 0; i < children.length; ++i) {
        stack.emplace_back(static_cast<const GumboNode*>(children.data[i]), depth + 1);
      }
    }
  }
  std::ranges::sort(p.placed, [](const PlacedElement& a, const PlacedElement& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.visit > b.visit;
  });
  return p.placed;
}

}  // namespace

const GumboNode* current_node_at(const Parsed& p, std::size_t pos) {
  // The open element that starts last; going back from `pos`, the first
  // one still open. (Content after </body> goes into the body, whose end
  // gumbo has put at that tag: hence "end >= pos".)
  const auto& placed = placed_elements(p);
  auto it = std::ranges::lower_bound(placed, pos, {}, &PlacedElement::start);
  while (it != placed.begin()) {
    --it;
    if (it->end >= pos) return it->node;
  }
  return nullptr;
}

bool foreign_at(const Parsed& p, std::size_t pos) {
  const GumboNode* current = current_node_at(p, pos);
  return current != nullptr && current->v.element.tag_namespace != GUMBO_NAMESPACE_HTML;
}

}  // namespace kestrel::embed::html
