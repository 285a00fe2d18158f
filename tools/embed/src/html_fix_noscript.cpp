// <noscript>: with scripting enabled (as in the web view) its content is raw
// text up to "</noscript"; gumbo parses it as markup, as with scripting
// disabled. It becomes <noframes> (or <noembed>, see after_head), which
// gumbo reads as raw text, marked with an attribute named by a stand-in;
// "</noframes" and "</noembed" inside it get a hidden stand-in so they do
// not end it.
#include <algorithm>

#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

namespace {

// <noframes> stays in the head as <noscript> does there, <noembed> goes to
// the body as <noscript> does after </head>.
bool after_head(const GumboNode* element) {
  const GumboNode* body = element->parent;
  if (body == nullptr || body->type != GUMBO_NODE_ELEMENT ||
      body->v.element.tag != GUMBO_TAG_BODY || body->v.element.original_tag.length != 0 ||
      body->parent == nullptr) {
    return false;
  }
  const GumboVector& top = body->parent->v.element.children;
  const GumboNode* head = top.length > 0 ? static_cast<const GumboNode*>(top.data[0]) : nullptr;
  if (head == nullptr || head->type != GUMBO_NODE_ELEMENT ||
      head->v.element.tag != GUMBO_TAG_HEAD || head->v.element.original_end_tag.length == 0) {
    return false;
  }
  const GumboVector& siblings = body->v.element.children;
  for (unsigned i = 0; i < siblings.length; ++i) {
    const auto* sibling = static_cast<const GumboNode*>(siblings.data[i]);
    if (sibling == element) return true;
    if (sibling->type != GUMBO_NODE_WHITESPACE && sibling->type != GUMBO_NODE_COMMENT) return false;
  }
  return false;
}

// Where a <noscript> start tag not in the tree makes an element: not in a
// select, a frameset or foreign content, where it is ignored or ordinary.
bool noscript_can_start(const Parsed& p, std::size_t pos) {
  const GumboNode* current = current_node_at(p, pos);
  return current == nullptr || (current->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                                current->v.element.tag != GUMBO_TAG_SELECT &&
                                current->v.element.tag != GUMBO_TAG_OPTION &&
                                current->v.element.tag != GUMBO_TAG_OPTGROUP &&
                                current->v.element.tag != GUMBO_TAG_FRAMESET);
}

// Whether what follows the element is read the same once its content is
// raw text: it ended at its own end tag at `close`, and its content was
// text, comments and void elements, which leave nothing open behind them.
// A later <frameset> could still tell (it looks at what came before).
bool leaves_reading_alone(Round& round, const GumboNode* element, std::size_t content,
                          std::size_t close) {
  const Parsed& p = round.parsed;
  const GumboElement& e = element->v.element;
  if (e.original_end_tag.length == 0 || p.offset(e.original_end_tag.data) != close) return false;
  const std::string_view source = *p.buffer;
  if (!round.has_frameset) {
    round.has_frameset = find_tag(source, "<", "frameset", 0) != std::string_view::npos;
  }
  if (*round.has_frameset) return false;
  std::size_t markup = 0;  // "<" the children account for
  for (unsigned i = 0; i < e.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
    switch (child->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
        break;
      case GUMBO_NODE_COMMENT:
        ++markup;
        break;
      case GUMBO_NODE_ELEMENT:
        switch (child->v.element.tag) {
          case GUMBO_TAG_IMG:
          case GUMBO_TAG_LINK:
          case GUMBO_TAG_META:
          case GUMBO_TAG_BR:
          case GUMBO_TAG_INPUT:
          case GUMBO_TAG_SOURCE:
          case GUMBO_TAG_WBR:
            if (child->v.element.tag_namespace != GUMBO_NAMESPACE_HTML ||
                child->v.element.children.length != 0) {
              return false;
            }
            ++markup;
            break;
          default:
            return false;
        }
        break;
      default:
        return false;
    }
  }
  const auto content_markup = static_cast<std::size_t>(
      std::count(source.begin() + static_cast<std::ptrdiff_t>(content),
                 source.begin() + static_cast<std::ptrdiff_t>(close), '<'));
  return content_markup == markup;
}

}  // namespace

bool mend_noscript(Round& round, const Tag& tag, const std::string& name) {
  if (tag.end_tag || name != "noscript") return false;
  const Parsed& p = round.parsed;
  const GumboNode* node =
      is_html(tag.element, GUMBO_TAG_NOSCRIPT) && start_tag_of(tag.element->v.element).length > 9
          ? tag.element
          : nullptr;
  if (node == nullptr && (tag.element != nullptr || !noscript_can_start(p, tag.begin))) {
    return true;  // nothing to mend, and nothing else either
  }
  Mending& m = round.mending;
  if (!round.stand_ins.take_mark(m.noscript_mark)) return true;
  if (round.noscript_hidden.empty()) {
    const auto hide = round.stand_ins.take();
    if (!hide) return true;
    m.chars[*hide] = "";
    round.noscript_hidden = utf8_of(*hide);
  }
  const std::string_view source = round.source();
  const std::size_t close = find_tag(source, "</", "noscript", tag.end);
  const std::size_t content_end = close == std::string::npos ? source.size() : close;
  const std::string element = node != nullptr && after_head(node) ? "noembed" : "noframes";
  round.edits.push_back({tag.begin + 1, 8, element + " " + m.noscript_mark});
  for (const std::string_view other : {"noframes", "noembed"}) {
    const std::string_view content = source.substr(0, content_end);
    for (std::size_t pos = find_tag(content, "</", other, tag.end); pos < content_end;
         pos = find_tag(content, "</", other, pos + 2)) {
      round.edits.push_back({pos + 2, 0, round.noscript_hidden});
    }
  }
  if (close != std::string::npos) round.edits.push_back({close + 2, 8, element});
  if (node != nullptr && close != std::string::npos &&
      leaves_reading_alone(round, node, tag.end, close)) {
    round.raw_until = content_end;
  } else {
    round.reread = tag.end;
  }
  return true;
}

}  // namespace kestrel::embed::html
