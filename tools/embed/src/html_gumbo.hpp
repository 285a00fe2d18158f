#pragma once
// One gumbo parse and what the corrections read of its tree.
#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kestrel::embed::html {

struct GumboDeleter {
  void operator()(GumboOutput* output) const noexcept;
};

// An element by where it starts in the source, for current_node_at.
struct PlacedElement {
  std::size_t start;
  std::size_t end;
  int depth;
  std::size_t visit;  // order of the walk that breaks ties
  const GumboNode* node;
};

// The tree points into the buffer, which therefore stays where it is.
struct Parsed {
  std::unique_ptr<std::string> buffer;
  std::unique_ptr<GumboOutput, GumboDeleter> tree;
  mutable std::vector<PlacedElement> placed;  // made on first use

  [[nodiscard]] std::size_t offset(const char* p) const {
    return static_cast<std::size_t>(p - buffer->data());
  }
};

Parsed parse(std::string text);

const GumboVector& children_of(const GumboNode* node);

bool is_element(const GumboNode* node);

bool is_html(const GumboNode* node, GumboTag tag);

// An element's start tag as written. gumbo counts a "</>" before it (which
// the tokenizer drops without making a token) as part of the tag.
GumboStringPiece start_tag_of(const GumboElement& element);

template <typename F>
void for_each_node(const GumboNode* node, F&& f) {
  f(node);
  if (node->type == GUMBO_NODE_DOCUMENT || is_element(node)) {
    const GumboVector& children = children_of(node);
    for (unsigned i = 0; i < children.length; ++i) {
      for_each_node(static_cast<const GumboNode*>(children.data[i]), f);
    }
  }
}

// Elements whose content the tokenizer reads as raw text or RCDATA.
bool holds_raw_text(const GumboNode* node);

// The deepest element open when the tokenizer reached `pos`, as far as the
// source positions gumbo records tell.
const GumboNode* current_node_at(const Parsed& p, std::size_t pos);

// Whether the tokenizer is in foreign content at `pos`, as far as the tree
// tells.
bool foreign_at(const Parsed& p, std::size_t pos);

}  // namespace kestrel::embed::html
