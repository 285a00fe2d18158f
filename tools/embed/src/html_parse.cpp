// gumbo 0.10.1 does the tokenizing and tree building. Where its tree is not
// the one the current HTML standard (and so the browser) builds, the input
// is rewritten before the last parse, in stages that each parse their own
// input to see where the tags are, and the tree is mended while converted:
// - controls and noncharacters would become U+FFFD: they are swapped for
//   private-use code points the document does not use ("stand-ins"), and
//   back afterwards;
// - a NUL inside a tag, or right after "</", is dropped or mishandled: it
//   becomes the U+FFFD the tokenizer would make of it;
// - <noscript> is parsed as with scripting disabled: it becomes <noframes>
//   (<noembed> after </head>), which gumbo reads as raw text as a browser
//   with scripting reads <noscript>, marked with an attribute named by a
//   stand-in;
// - an end tag of an unknown element closes any open unknown element: each
//   unknown name is given a known element of no special rules, unused in
//   the document, and its name back afterwards;
// - text right before a </form> that closes the current node would land
//   after the form: a comment (data: a stand-in) is put in front of each
//   such end tag so that gumbo places the text first, and dropped again.
#include "html_parse.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "utf8.hpp"

namespace kestrel::embed {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Code points gumbo's input reader turns into U+FFFD though the standard
// keeps them.
bool gumbo_replaces(char32_t c) {
  return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) ||
         (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Reads the code point at `i` of valid UTF-8 and advances `i`.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::string utf8_of(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_ieq(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool ends_tag_name(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '/' || c == '>';
}

// Where "<" + `name` or "</" + `name` (ASCII case-insensitive, then a
// character that ends a tag name) starts at or after `from`; npos if nowhere.
std::size_t find_tag(std::string_view text, std::string_view prefix, std::string_view name,
                     std::size_t from) {
  for (std::size_t pos = text.find(prefix, from); pos != std::string_view::npos;
       pos = text.find(prefix, pos + 1)) {
    const std::size_t end = pos + prefix.size() + name.size();
    if (end < text.size() && ascii_ieq(text.substr(pos + prefix.size(), name.size()), name) &&
        ends_tag_name(text[end])) {
      return pos;
    }
  }
  return std::string_view::npos;
}

// Where the start tag at `pos` ends (just past its ">"), read as the
// tokenizer reads attributes; npos when the input ends first.
std::size_t start_tag_end(std::string_view s, std::size_t pos) {
  std::size_t i = pos + 1;
  const auto space = [&](char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; };
  while (i < s.size() && !space(s[i]) && s[i] != '/' && s[i] != '>') ++i;  // the name
  while (i < s.size()) {
    const char c = s[i];
    if (c == '>') return i + 1;
    if (space(c) || c == '/') {
      ++i;
      continue;
    }
    ++i;  // an attribute name: its first character may be anything
    while (i < s.size() && !space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=') ++i;
    while (i < s.size() && space(s[i])) ++i;
    if (i >= s.size() || s[i] != '=') continue;
    ++i;
    while (i < s.size() && space(s[i])) ++i;
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
      const std::size_t close = s.find(s[i], i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 1;
    } else {
      while (i < s.size() && !space(s[i]) && s[i] != '>') ++i;
    }
  }
  return std::string_view::npos;
}

// Private-use code points the document does not contain, handed out once.
class StandIns {
 public:
  explicit StandIns(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      const char32_t cp = next_code_point(text, i);
      if (cp >= 0xF0000) used_.insert(cp);
    }
  }
  std::optional<char32_t> take() {
    while (next_ <= 0x10FFFD && (used_.contains(next_) || gumbo_replaces(next_))) ++next_;
    if (next_ > 0x10FFFD) return std::nullopt;
    return next_++;
  }

 private:
  std::set<char32_t> used_;
  char32_t next_ = 0xF0000;
};

// What the conversion of the final tree undoes.
struct Mending {
  std::map<char32_t, std::string> chars;    // stand-in -> original text
  std::string noscript_mark;                // attribute name on a renamed <noscript>
  std::map<GumboTag, std::string> renamed;  // stand-in element -> original name
  std::string form_mark;                    // data of the comments put before </form>
  std::string drop_mark;                    // attribute name on elements to drop

  [[nodiscard]] std::string restore(std::string_view s) const {
    if (chars.empty() || s.find_first_of("\xF3\xF4") == std::string_view::npos) {
      return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t start = i;
      const char32_t cp = next_code_point(s, i);
      if (auto it = chars.find(cp); it != chars.end()) {
        out += it->second;
      } else {
        out.append(s.substr(start, i - start));
      }
    }
    return out;
  }
};

// Parse errors are not wanted; recording them costs memory in proportion to
// depth times element count.
const GumboOptions kOptions = [] {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  return options;
}();

struct GumboDeleter {
  void operator()(GumboOutput* output) const noexcept { gumbo_destroy_output(&kOptions, output); }
};

// One gumbo parse; the tree points into the buffer, which therefore stays
// where it is.
struct Parsed {
  std::unique_ptr<std::string> buffer;
  std::unique_ptr<GumboOutput, GumboDeleter> tree;

  [[nodiscard]] std::size_t offset(const char* p) const {
    return static_cast<std::size_t>(p - buffer->data());
  }
};

Parsed parse(std::string text) {
  Parsed p{std::make_unique<std::string>(std::move(text)), nullptr};
  p.tree.reset(gumbo_parse_with_options(&kOptions, p.buffer->data(), p.buffer->size()));
  return p;
}

const GumboVector& children_of(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

// An element's start tag as written. gumbo counts a "</>" before it (which
// the tokenizer drops without making a token) as part of the tag.
GumboStringPiece start_tag_of(const GumboElement& element) {
  GumboStringPiece tag = element.original_tag;
  while (tag.length > 3 && std::string_view(tag.data, 3) == "</>") {
    tag.data += 3;
    tag.length -= 3;
  }
  return tag;
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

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

// The source the tree accounts for as something other than markup in data
// state: start tags, comments, raw text. Text in data state is left out, as
// gumbo's merged text can run across end tags it ignored or misplaced.
class Coverage {
 public:
  explicit Coverage(const Parsed& p) {
    const auto cover = [&](const GumboStringPiece& piece) {
      if (piece.length == 0 || piece.data == nullptr) return;
      const std::size_t start = p.offset(piece.data);
      ranges_.emplace_back(start, start + piece.length);
    };
    for_each_node(p.tree->document, [&](const GumboNode* node) {
      switch (node->type) {
        case GUMBO_NODE_DOCUMENT:
          break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
          // Not an end tag made an element ("</br>", "</p>").
          const GumboStringPiece tag = start_tag_of(node->v.element);
          if (tag.length < 2 || tag.data[1] != '/') cover(tag);
          break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
          if (holds_raw_text(node->parent)) cover(node->v.text.original_text);
          break;
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_COMMENT:
          cover(node->v.text.original_text);
          break;
      }
    });
    std::sort(ranges_.begin(), ranges_.end());
    reach_.resize(ranges_.size());
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
      reach_[i] = std::max(ranges_[i].second, i == 0 ? 0 : reach_[i - 1]);
    }
  }

  [[nodiscard]] bool covers(std::size_t pos) const {
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(),
                                     std::make_pair(pos, static_cast<std::size_t>(-1)));
    const auto before = static_cast<std::size_t>(it - ranges_.begin());
    return before != 0 && reach_[before - 1] > pos;
  }

  // Just past the covered run that holds `pos` (a covered position).
  [[nodiscard]] std::size_t run_end(std::size_t pos) const {
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(),
                                     std::make_pair(pos, static_cast<std::size_t>(-1)));
    return reach_[static_cast<std::size_t>(it - ranges_.begin()) - 1];
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> ranges_;
  std::vector<std::size_t> reach_;  // furthest end among ranges up to i
};

// The deepest element open when the tokenizer reached `pos`, as far as the
// source positions gumbo records tell.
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

// Whether the tokenizer is in foreign content at `pos`, as far as the tree
// tells.
bool foreign_at(const Parsed& p, std::size_t pos) {
  const GumboNode* current = current_node_at(p, pos);
  return current != nullptr && current->v.element.tag_namespace != GUMBO_NAMESPACE_HTML;
}

// A start or end tag as the tokenizer reads it in data state.
struct Tag {
  std::size_t begin;  // at its "<"
  std::size_t end;    // just past its ">"; npos when the input ends first
  bool end_tag;
  bool in_tree;           // the start tag of an element of the tree
  std::string_view name;  // as written
};

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where a comment, doctype or bogus comment starting at `pos` ("<!", "<?",
// "</" + not a letter) ends: just past the ">" that ends it, or the end.
std::size_t markup_declaration_end(std::string_view s, std::size_t pos) {
  std::size_t end = std::string_view::npos;
  if (s.substr(pos, 4) == "<!--") {
    const std::size_t body = pos + 4;
    if (s.substr(body, 1) == ">") return body + 1;
    if (s.substr(body, 2) == "->") return body + 2;
    const std::size_t dashes = s.find("-->", body);
    const std::size_t bang = s.find("--!>", body);
    end = std::min(dashes == std::string_view::npos ? dashes : dashes + 3,
                   bang == std::string_view::npos ? bang : bang + 4);
  } else {
    end = s.find('>', pos + 2);
    if (end != std::string_view::npos) ++end;
  }
  return end == std::string_view::npos ? s.size() : end;
}

// Every tag the tokenizer reads in data state, in source order: the start
// tags of the tree's elements, and tag syntax where the tree accounts for
// nothing (end tags, start tags the tree builder ignored or merged). A tag
// runs to its ">", so a "<" among its attributes starts nothing; comments
// and doctypes are stepped over.
std::vector<Tag> tags_of(const Parsed& p) {
  const std::string_view s = *p.buffer;
  const auto name_at = [&](std::size_t from) {
    std::size_t end = from;
    while (end < s.size() && !ends_tag_name(s[end])) ++end;
    return s.substr(from, end - from);
  };
  std::map<std::size_t, std::size_t> tree_tags;  // start -> end
  for_each_node(p.tree->document, [&](const GumboNode* node) {
    if (!is_element(node)) return;
    const GumboStringPiece tag = start_tag_of(node->v.element);
    if (tag.length < 2 || tag.data[1] == '/') return;
    const std::size_t start = p.offset(tag.data);
    tree_tags[start] = start + tag.length;
  });
  const Coverage coverage(p);
  std::vector<Tag> tags;
  for (std::size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', i)) {
    if (coverage.covers(i)) {
      if (const auto it = tree_tags.find(i); it != tree_tags.end()) {
        tags.push_back({i, it->second, false, true, name_at(i + 1)});
      }
      i = coverage.run_end(i);
      continue;
    }
    const bool end_tag = i + 1 < s.size() && s[i + 1] == '/';
    const std::size_t name = i + (end_tag ? 2 : 1);
    if (name < s.size() && ascii_alpha(s[name])) {
      const std::size_t end = start_tag_end(s, name - 1);
      tags.push_back({i, end, end_tag, false, name_at(name)});
      if (end == std::string_view::npos) break;
      i = end;
    } else if (s.substr(i, 9) == "<![CDATA[" && foreign_at(p, i)) {
      const std::size_t close = s.find("]]>", i + 9);  // gumbo makes it text
      i = close == std::string_view::npos ? s.size() : close + 3;
    } else if (end_tag || (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?'))) {
      i = markup_declaration_end(s, i);
    } else {
      ++i;
    }
  }
  return tags;
}

struct Edit {
  std::size_t pos;
  std::size_t erase;
  std::string insert;
};

// Applies non-overlapping edits; `placed` receives where each edit's
// inserted text starts in the result, in the order of the sorted edits.
std::string apply_edits(const std::string& text, std::vector<Edit> edits,
                        std::vector<std::size_t>* placed = nullptr) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.pos < b.pos; });
  std::string out;
  out.reserve(text.size() + edits.size() * 8);
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    if (e.pos < copied) continue;  // overlapping: the first one wins
    out.append(text, copied, e.pos - copied);
    if (placed != nullptr) placed->push_back(out.size());
    out += e.insert;
    copied = e.pos + e.erase;
  }
  out.append(text, std::min(copied, text.size()));
  return out;
}

// The input stream as the tokenizer sees it: UTF-8 decoded, newlines
// normalized, and "</" NUL made "</" U+FFFD (a bogus comment either way;
// gumbo loses its text).
std::string normalize_input(std::string_view bytes) {
  const std::string decoded = decode_utf8_lossy(bytes);
  std::string text;
  text.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == '\r') {
      text += '\n';
      if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
    } else if (decoded[i] == '\0' && text.ends_with("</")) {
      text += kReplacement;
    } else {
      text += decoded[i];
    }
  }
  return text;
}

// Swaps what gumbo would turn into U+FFFD for stand-ins.
std::string swap_spoiled(std::string text, StandIns& stand_ins, Mending& mending) {
  std::set<char32_t> spoiled;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    if (gumbo_replaces(cp)) spoiled.insert(cp);
  }
  if (spoiled.empty()) return text;
  std::map<char32_t, std::string> swap;
  for (const char32_t cp : spoiled) {
    const auto stand_in = stand_ins.take();
    if (!stand_in) break;  // no private-use code point left: gumbo's way
    swap[cp] = utf8_of(*stand_in);
    mending.chars[*stand_in] = utf8_of(cp);
  }
  std::string out;
  out.reserve(text.size() + spoiled.size() * 4);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(text, i);
    if (auto it = swap.find(cp); it != swap.end()) {
      out += it->second;
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

// A NUL in a tag's name or attributes becomes U+FFFD in the tokenizer;
// gumbo drops it at the start of an attribute name. Done once the tags are
// where the other stages put them: before that, a tag may still be read as
// text.
std::string mend_nul_in_tags(std::string text) {
  if (text.find('\0') == std::string::npos) return text;
  const Parsed p = parse(std::move(text));
  const std::string_view source = *p.buffer;
  std::vector<Edit> edits;
  for (const Tag& tag : tags_of(p)) {
    const std::size_t end = std::min(tag.end, source.size());
    for (std::size_t i = source.find('\0', tag.begin); i < end; i = source.find('\0', i + 1)) {
      edits.push_back({i, 1, std::string(kReplacement)});
    }
  }
  return apply_edits(*p.buffer, std::move(edits));
}

// With scripting enabled a <noscript> holds raw text up to "</noscript".
// gumbo reads <noframes> (and <noembed>) that way; <noframes> stays in the
// head as <noscript> does there, <noembed> goes to the body as <noscript>
// does after </head>.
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

// Known elements that both gumbo and the standard treat as "any other"
// element, to stand in for unknown names (and for isindex and menuitem,
// which gumbo still gives old rules).
constexpr std::array<GumboTag, 22> kOrdinaryTags = {
    GUMBO_TAG_ABBR,  GUMBO_TAG_BDI,      GUMBO_TAG_BDO,     GUMBO_TAG_CITE,   GUMBO_TAG_DATA,
    GUMBO_TAG_DFN,   GUMBO_TAG_KBD,      GUMBO_TAG_MARK,    GUMBO_TAG_Q,      GUMBO_TAG_SAMP,
    GUMBO_TAG_TIME,  GUMBO_TAG_INS,      GUMBO_TAG_DEL,     GUMBO_TAG_CANVAS, GUMBO_TAG_OUTPUT,
    GUMBO_TAG_METER, GUMBO_TAG_PROGRESS, GUMBO_TAG_ACRONYM, GUMBO_TAG_VIDEO,  GUMBO_TAG_AUDIO,
    GUMBO_TAG_LABEL, GUMBO_TAG_BLINK};
// Known elements that close an open <p> and end like <section>: stand-ins
// for search and dialog, which gumbo does not know, and main.
constexpr std::array<GumboTag, 9> kBlockTags = {
    GUMBO_TAG_ASIDE,  GUMBO_TAG_NAV,    GUMBO_TAG_SECTION, GUMBO_TAG_ARTICLE, GUMBO_TAG_HEADER,
    GUMBO_TAG_FOOTER, GUMBO_TAG_FIGURE, GUMBO_TAG_DIR,     GUMBO_TAG_HGROUP};

// A tag name as the tokenizer makes it: ASCII lower case, NUL as U+FFFD.
std::string lower_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '\0') {
      out += kReplacement;
    } else {
      out += ascii_lower(c);
    }
  }
  return out;
}

// gumbo knows <main> but not that it is special.
bool is_block_name(std::string_view name) {
  return name == "search" || name == "dialog" || name == "main";
}

// Whether an element of this name gets a stand-in.
bool needs_stand_in(std::string_view name) {
  if (name == "isindex" || name == "menuitem" || is_block_name(name)) return true;
  return gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size())) == GUMBO_TAG_UNKNOWN;
}

// Stand-in names for unknown ones: known elements the document does not use.
class StandInNames {
 public:
  StandInNames(std::string_view source, Mending& mending)
      : mending_(mending),
        ordinary_(unused(source, kOrdinaryTags)),
        block_(unused(source, kBlockTags)) {}

  std::optional<GumboTag> for_name(const std::string& name) {
    if (auto it = assigned_.find(name); it != assigned_.end()) return it->second;
    std::vector<GumboTag>& pool = is_block_name(name) ? block_ : ordinary_;
    if (pool.empty()) return std::nullopt;  // too many names: gumbo's way
    const GumboTag tag = pool.back();
    pool.pop_back();
    assigned_.emplace(name, tag);
    mending_.renamed.emplace(tag, name);
    return tag;
  }

 private:
  template <typename Tags>
  static std::vector<GumboTag> unused(std::string_view source, const Tags& tags) {
    std::vector<GumboTag> pool;
    for (const GumboTag tag : tags) {
      const char* name = gumbo_normalized_tagname(tag);
      if (find_tag(source, "<", name, 0) == std::string::npos &&
          find_tag(source, "</", name, 0) == std::string::npos) {
        pool.push_back(tag);
      }
    }
    return pool;
  }

  Mending& mending_;
  std::vector<GumboTag> ordinary_;
  std::vector<GumboTag> block_;
  std::map<std::string, GumboTag> assigned_;
};

// Whether an end tag of this unknown name at `pos` closes the current
// element, which is then of that name too (or its stand-in).
bool closes_current(const Parsed& p, std::size_t pos, const std::string& name,
                    const Mending& mending) {
  const GumboNode* current = current_node_at(p, pos);
  if (current == nullptr) return false;
  if (const auto it = mending.renamed.find(current->v.element.tag); it != mending.renamed.end()) {
    return it->second == name;
  }
  const GumboStringPiece tag = start_tag_of(current->v.element);
  std::size_t end = 1;
  while (end < tag.length && !ends_tag_name(tag.data[end])) ++end;
  return tag.length > 1 && lower_name({tag.data + 1, end - 1}) == name;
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

// Where the last tag starts whose reading depends on which elements are
// open: a <noscript>, and where there is foreign content, </p>, </br> and
// raw text elements (raw text only in HTML). npos when there is none.
std::size_t last_sensitive_tag(std::string_view source) {
  std::size_t last = std::string::npos;
  const auto find_last = [&](std::string_view prefix, std::string_view name) {
    for (std::size_t pos = find_tag(source, prefix, name, 0); pos != std::string::npos;
         pos = find_tag(source, prefix, name, pos + 1)) {
      if (last == std::string::npos || pos > last) last = pos;
    }
  };
  find_last("<", "noscript");
  if (find_tag(source, "<", "svg", 0) == std::string::npos &&
      find_tag(source, "<", "math", 0) == std::string::npos) {
    return last;
  }
  for (const std::string_view name : {"p", "br"}) find_last("</", name);
  for (const std::string_view name : {"script", "style", "textarea", "title", "xmp", "iframe",
                                      "noembed", "noframes", "plaintext"}) {
    find_last("<", name);
  }
  return last;
}

// Three things gumbo reads otherwise than the standard each change how the
// rest of the input is read, and each depends on how what comes before it
// was read:
// - <noscript> is raw text with scripting on: it becomes <noframes> (or
//   <noembed>, see after_head) marked with an attribute named by a
//   stand-in; "</noframes" and "</noembed" inside it get a hidden stand-in
//   so they do not end it;
// - an end tag of an unknown element closes any open unknown element: each
//   unknown name gets a known element of no special rules, unused in the
//   document, and its name back afterwards;
// - in foreign content </p> and </br> close every foreign element up to an
//   HTML one (or an integration point), where gumbo looks for a foreign <p>:
//   a <meta> (dropped again) put in front does the closing in gumbo too.
// So they are mended in document order. Each round parses the input with
// every change before `from` made, and makes the changes after it up to
// the first that can change how what follows is read.
std::string mend_in_document_order(std::string text, StandIns& stand_ins, Mending& mending) {
  StandInNames names(text, mending);
  std::string hidden;
  const auto noscript_marks = [&] {
    if (!mending.noscript_mark.empty()) return true;
    const auto mark = stand_ins.take();
    const auto hide = stand_ins.take();
    if (!mark || !hide) return false;
    mending.noscript_mark = utf8_of(*mark);
    mending.chars[*hide] = "";
    hidden = utf8_of(*hide);
    return true;
  };
  const auto drop_mark = [&] {
    if (!mending.drop_mark.empty()) return true;
    const auto mark = stand_ins.take();
    if (!mark) return false;
    mending.drop_mark = utf8_of(*mark);
    return true;
  };

  std::size_t from = 0;
  while (true) {
    Parsed p = parse(std::move(text));
    const std::string& source = *p.buffer;
    std::map<std::size_t, const GumboNode*> noscripts;  // the tree's, by start tag
    for_each_node(p.tree->document, [&](const GumboNode* node) {
      if (is_element(node) && node->v.element.tag == GUMBO_TAG_NOSCRIPT &&
          node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
          start_tag_of(node->v.element).length > 9) {
        noscripts[p.offset(start_tag_of(node->v.element).data)] = node;
      }
    });
    const std::size_t sensitive = last_sensitive_tag(source);

    std::vector<Edit> edits;
    std::optional<std::size_t> reread;  // the end of the tag that changed the reading
    for (const Tag& tag : tags_of(p)) {
      if (tag.begin < from || tag.end == std::string::npos) continue;
      const std::string name = lower_name(tag.name);
      if (!tag.end_tag && name == "noscript") {
        const auto node = noscripts.find(tag.begin);
        if (node == noscripts.end() && (tag.in_tree || !noscript_can_start(p, tag.begin))) continue;
        if (!noscript_marks()) continue;
        const std::size_t close = find_tag(source, "</", "noscript", tag.end);
        const std::size_t content_end = close == std::string::npos ? source.size() : close;
        const std::string element =
            node != noscripts.end() && after_head(node->second) ? "noembed" : "noframes";
        edits.push_back({tag.begin + 1, 8, element + " " + mending.noscript_mark});
        for (const std::string_view other : {"noframes", "noembed"}) {
          for (std::size_t pos = find_tag(source, "</", other, tag.end); pos < content_end;
               pos = find_tag(source, "</", other, pos + 2)) {
            edits.push_back({pos + 2, 0, hidden});
          }
        }
        if (close != std::string::npos) edits.push_back({close + 2, 8, element});
        reread = tag.end;
      } else if (tag.end_tag && (name == "p" || name == "br") && foreign_at(p, tag.begin)) {
        if (!drop_mark()) continue;
        edits.push_back({tag.begin, 0, "<meta " + mending.drop_mark + ">"});
        reread = tag.end;
      } else if (needs_stand_in(name)) {
        const auto stand_in = names.for_name(name);
        if (!stand_in) continue;
        edits.push_back({tag.begin + (tag.end_tag ? 2 : 1), tag.name.size(),
                         gumbo_normalized_tagname(*stand_in)});
        // gumbo reads an unknown start tag as the stand-in's, and an end tag
        // that closes the current element. Other tags change what is open
        // after them, which matters only to a tag still to come whose
        // reading depends on it.
        const bool same =
            (tag.end_tag ? closes_current(p, tag.begin, name, mending)
                         : !is_block_name(name) && name != "isindex" && name != "menuitem") ||
            sensitive == std::string::npos || sensitive < tag.end;
        if (!same) reread = tag.end;
      }
      if (reread) break;
    }
    if (edits.empty()) return std::move(*p.buffer);
    // Where the tag that changed the reading ends, once edited.
    std::size_t moved = reread.value_or(0);
    for (const Edit& e : edits) {
      if (e.pos < reread.value_or(0)) moved = moved + e.insert.size() - e.erase;
    }
    text = apply_edits(source, std::move(edits));
    if (!reread) return text;
    from = moved;
  }
}

// Offsets of every </form> end tag the tokenizer reads.
std::vector<std::size_t> form_end_candidates(const Parsed& p) {
  std::vector<std::size_t> found;
  for (const Tag& tag : tags_of(p)) {
    if (tag.end_tag && ascii_ieq(tag.name, "form")) found.push_back(tag.begin);
  }
  return found;
}

Parsed mend_form_ends(std::string text, StandIns& stand_ins, Mending& mending) {
  Parsed p = parse(std::move(text));
  std::vector<std::size_t> candidates = form_end_candidates(p);
  if (candidates.empty()) return p;
  const auto mark = stand_ins.take();
  if (!mark) return p;
  mending.form_mark = utf8_of(*mark);
  const std::string marker = "<!--" + mending.form_mark + "-->";
  // Each round drops the candidates whose marker did not come out as a
  // comment of its own (it sat inside some other token), so this ends.
  while (!candidates.empty()) {
    std::vector<Edit> edits;
    for (const std::size_t pos : candidates) edits.push_back({pos, 0, marker});
    std::vector<std::size_t> placed;
    Parsed marked = parse(apply_edits(*p.buffer, std::move(edits), &placed));
    std::set<const char*> seen;
    for_each_node(marked.tree->document, [&](const GumboNode* node) {
      if (node->type == GUMBO_NODE_COMMENT && node->v.text.original_text.length == marker.size()) {
        seen.insert(node->v.text.original_text.data);
      }
    });
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (seen.contains(marked.buffer->data() + placed[i])) kept.push_back(candidates[i]);
    }
    if (kept.size() == candidates.size()) return marked;
    candidates = std::move(kept);
  }
  return p;
}

class Converter {
 public:
  Converter(const Parsed& parsed, const Mending& mending) : parsed_(parsed), mending_(mending) {}

  [[nodiscard]] Node document() const {
    Node document = convert(parsed_.tree->document);
    place_doctype(document);
    return document;
  }

 private:
  const Parsed& parsed_;
  const Mending& mending_;

  static bool first_attribute_is(const GumboElement& element, const std::string& name) {
    if (name.empty() || element.attributes.length == 0) return false;
    const auto* first = static_cast<const GumboAttribute*>(element.attributes.data[0]);
    return name == first->name;
  }

  [[nodiscard]] bool is_dropped(const GumboNode* node) const {
    return (node->type == GUMBO_NODE_COMMENT && !mending_.form_mark.empty() &&
            mending_.form_mark == node->v.text.text) ||
           (node->type == GUMBO_NODE_ELEMENT &&
            first_attribute_is(node->v.element, mending_.drop_mark));
  }

  [[nodiscard]] std::string element_name(const GumboElement& element) const {
    const bool svg = element.tag_namespace == GUMBO_NAMESPACE_SVG;
    if (auto it = mending_.renamed.find(element.tag); it != mending_.renamed.end()) {
      std::string name = mending_.restore(it->second);
      if (svg) {
        GumboStringPiece piece{name.data(), name.size()};
        if (const char* adjusted = gumbo_normalize_svg_tagname(&piece)) return adjusted;
      }
      return name;
    }
    GumboStringPiece original = start_tag_of(element);
    if (original.length != 0) gumbo_tag_from_original_text(&original);
    if (svg && original.length != 0) {
      if (const char* adjusted = gumbo_normalize_svg_tagname(&original)) return adjusted;
    }
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    return mending_.restore(lower_name({original.data, original.length}));
  }

  static void append_child(Node& parent, Node child) {
    if (child.type == NodeType::text && !parent.children.empty() &&
        parent.children.back().type == NodeType::text) {
      parent.children.back().data += child.data;
      return;
    }
    parent.children.push_back(std::move(child));
  }

  void convert_children(const GumboVector& children, Node& into) const {
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (is_dropped(child)) continue;
      append_child(into, convert(child));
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
        unsigned first_attribute = 0;
        if (first_attribute_is(element, mending_.noscript_mark)) {
          out.name = "noscript";
          first_attribute = 1;
        } else {
          out.name = element_name(element);
        }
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
          attribute.local_name = mending_.restore(a->name);
          attribute.value = mending_.restore(a->value);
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
        out.data = mending_.restore(node->v.text.text);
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
    doctype.name = mending_.restore(doc.name != nullptr ? doc.name : "");
    const std::string_view buffer = *parsed_.buffer;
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

Node parse_html(std::string_view bytes) {
  Mending mending;
  std::string text = normalize_input(bytes);
  StandIns stand_ins(text);
  text = swap_spoiled(std::move(text), stand_ins, mending);
  text = mend_in_document_order(std::move(text), stand_ins, mending);
  text = mend_nul_in_tags(std::move(text));
  const Parsed parsed = mend_form_ends(std::move(text), stand_ins, mending);
  return Converter(parsed, mending).document();
}

}  // namespace kestrel::embed
