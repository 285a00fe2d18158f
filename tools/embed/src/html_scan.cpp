/*
 * Finds every tag the HTML tokenizer reads in a source buffer that gumbo has already parsed, and
 * rewrites the source with positioned edits. tags_of first indexes the tree's element start tags
 * by source offset, then builds a Coverage of the source ranges the tree accounts for as markup
 * other than data-state text. It then walks each "<" in the source. A covered "<" yields the
 * tree's tag if one starts there and skips the whole covered run. An uncovered "<" is read with
 * this file's own rules for tags, CDATA and declarations. apply_edits then splices the edits, made
 * from those tags, into the text.
 */
#include "html_scan.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "html_input.hpp"

namespace kestrel::embed::html {

// These are exactly the characters that end the tokenizer's tag name state; anything else,
// including "=" or a quote, stays part of the name.
bool ends_tag_name(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '/' || c == '>';
}

std::size_t find_tag(std::string_view text, std::string_view prefix, std::string_view name,
                     std::size_t from) {
  // Each occurrence of the prefix is tried in turn, and the search resumes one past it, so
  // overlapping candidates are not missed.
  for (std::size_t pos = text.find(prefix, from); pos != std::string_view::npos;
       pos = text.find(prefix, pos + 1)) {
    // `end` is the character just past the name. Example: text "<p>", prefix "<", name "p" gives
    // pos 0 and end 2, and text[2] is ">", so 0 is returned. A name that reaches the very end of
    // the text has no terminator and does not match.
    const std::size_t end = pos + prefix.size() + name.size();
    if (end < text.size() && ascii_ieq(text.substr(pos + prefix.size(), name.size()), name) &&
        ends_tag_name(text[end])) {
      return pos;
    }
  }
  return std::string_view::npos;
}

std::size_t start_tag_end(std::string_view s, std::size_t pos) {
  // `pos` is the character just before the name, so tags_of passes the "/" of an end tag; the
  // first loop then steps over the name.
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
    // Consuming the first character unconditionally makes an "=" at the start of an attribute name
    // part of that name, as in the tokenizer.
    ++i;  // an attribute name: its first character may be anything
    while (i < s.size() && !space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=') ++i;
    while (i < s.size() && space(s[i])) ++i;
    // An attribute without "=" has no value; the loop goes on from the character that stopped the
    // name.
    if (i >= s.size() || s[i] != '=') continue;
    ++i;
    while (i < s.size() && space(s[i])) ++i;
    // A quoted value runs to the matching quote, so a ">" inside it does not end the tag: `<a
    // title="x>y">` ends after the second ">".
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
      const std::size_t close = s.find(s[i], i + 1);
      // An unclosed quote means the tag never ends within the input.
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 1;
    } else {
      while (i < s.size() && !space(s[i]) && s[i] != '>') ++i;
    }
  }
  return std::string_view::npos;
}

namespace {

// The source the tree accounts for as something other than markup in data
// state: start tags, comments, raw text. Text in data state is left out, as
// gumbo's merged text can run across end tags it ignored or misplaced.
class Coverage {
 public:
  explicit Coverage(const Parsed& p) {
    const auto cover = [&](const GumboStringPiece& piece) {
      // A piece with no source text adds no range.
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
          // Elements whose recorded tag starts with "</" stay uncovered, so the scan reads that
          // syntax as an end tag.
          if (tag.length < 2 || tag.data[1] != '/') cover(tag);
          break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
          // Text under a raw-text parent is covered because the tokenizer reads no tags inside it;
          // data-state text is not covered.
          if (holds_raw_text(node->parent)) cover(node->v.text.original_text);
          break;
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_COMMENT:
          cover(node->v.text.original_text);
          break;
      }
    });
    // After sorting by start, reach_[i] lets a lookup see nested and overlapping ranges. Example:
    // ranges (0,10), (2,5), (12,14) give reach 10, 10, 14.
    std::sort(ranges_.begin(), ranges_.end());
    reach_.resize(ranges_.size());
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
      reach_[i] = std::max(ranges_[i].second, i == 0 ? 0 : reach_[i - 1]);
    }
  }

  [[nodiscard]] bool covers(std::size_t pos) const {
    // The search finds the first range starting after `pos`; every range before it starts at or
    // before `pos`. With the example above, pos 7 has reach 10 and is covered, while pos 11 also
    // has reach 10 and is not.
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(),
                                     std::make_pair(pos, static_cast<std::size_t>(-1)));
    const auto before = static_cast<std::size_t>(it - ranges_.begin());
    return before != 0 && reach_[before - 1] > pos;
  }

  // Just past the covered run that holds `pos` (a covered position).
  [[nodiscard]] std::size_t run_end(std::size_t pos) const {
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(),
                                     std::make_pair(pos, static_cast<std::size_t>(-1)));
    // The caller must pass a covered position, so at least one range precedes `it`. A range
    // starting exactly at the returned end is found again on the scan's next "<".
    return reach_[static_cast<std::size_t>(it - ranges_.begin()) - 1];
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> ranges_;
  std::vector<std::size_t> reach_;  // furthest end among ranges up to i
};

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where a comment, doctype or bogus comment starting at `pos` ("<!", "<?",
// "</" + not a letter) ends: just past the ">" that ends it, or the end.
std::size_t markup_declaration_end(std::string_view s, std::size_t pos) {
  std::size_t end = std::string_view::npos;
  // "<!-->" and "<!--->" close the comment at once: for "<!-->" at 0, body is 4 and 5 is returned.
  if (s.substr(pos, 4) == "<!--") {
    const std::size_t body = pos + 4;
    if (s.substr(body, 1) == ">") return body + 1;
    if (s.substr(body, 2) == "->") return body + 2;
    const std::size_t dashes = s.find("-->", body);
    const std::size_t bang = s.find("--!>", body);
    // npos is the largest size_t, so when one closer is missing, min picks the other one, and npos
    // is left only when both are missing.
    end = std::min(dashes == std::string_view::npos ? dashes : dashes + 3,
                   bang == std::string_view::npos ? bang : bang + 4);
  } else {
    // A doctype, "<?" or "</" plus a non-letter runs to the first ">" after its two-character
    // opener.
    end = s.find('>', pos + 2);
    if (end != std::string_view::npos) ++end;
  }
  // An unterminated declaration swallows the rest of the input.
  return end == std::string_view::npos ? s.size() : end;
}

}  // namespace

std::vector<Tag> tags_of(const Parsed& p) {
  const std::string_view s = *p.buffer;
  const auto name_at = [&](std::size_t from) {
    std::size_t end = from;
    while (end < s.size() && !ends_tag_name(s[end])) ++end;
    return s.substr(from, end - from);
  };
  // Maps each tree start tag's offset to the end of its source text and to its element.
  std::map<std::size_t, std::pair<std::size_t, const GumboNode*>> tree_tags;  // by start
  for_each_node(p.tree->document, [&](const GumboNode* node) {
    if (!is_element(node)) return;
    const GumboStringPiece tag = start_tag_of(node->v.element);
    // Skips elements made from end-tag syntax, matching what Coverage leaves uncovered.
    if (tag.length < 2 || tag.data[1] == '/') return;
    const std::size_t start = p.offset(tag.data);
    tree_tags.emplace(start, std::make_pair(start + tag.length, node));  // not a clone's
  });
  const Coverage coverage(p);
  std::vector<Tag> tags;
  // `i` is where the next search for "<" starts; each branch moves it past what it consumed.
  for (std::size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', i)) {
    if (coverage.covers(i)) {
      if (const auto it = tree_tags.find(i); it != tree_tags.end()) {
        tags.push_back({i, it->second.first, false, it->second.second, name_at(i + 1)});
      }
      i = coverage.run_end(i);
      continue;
    }
    // Tag syntax is "<" or "</" followed by an ASCII letter; anything else is not a tag.
    const bool end_tag = i + 1 < s.size() && s[i + 1] == '/';
    const std::size_t name = i + (end_tag ? 2 : 1);
    if (name < s.size() && ascii_alpha(s[name])) {
      const std::size_t end = start_tag_end(s, name - 1);
      tags.push_back({i, end, end_tag, nullptr, name_at(name)});
      // An unterminated tag is still recorded with npos as its end, and scanning stops there.
      if (end == std::string_view::npos) break;
      i = end;
    } else if (s.substr(i, 9) == "<![CDATA[" && foreign_at(p, i)) {
      const std::size_t close = s.find("]]>", i + 9);  // gumbo makes it text
      i = close == std::string_view::npos ? s.size() : close + 3;
    } else if (end_tag || (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?'))) {
      i = markup_declaration_end(s, i);
    } else {
      // A lone "<" is text; scanning resumes at the next character.
      ++i;
    }
  }
  return tags;
}

std::string apply_edits(const std::string& text, std::vector<Edit> edits,
                        std::vector<std::size_t>* placed) {
  // The sort is stable, so edits at one position keep their given order. Several inserts at one
  // position with erase 0 all apply: {5,0,"a"} and {5,0,"b"} put "ab" at 5.
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.pos < b.pos; });
  std::string out;
  out.reserve(text.size() + edits.size() * 8);
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    if (e.pos < copied) continue;  // overlapping: the first one wins
    out.append(text, copied, e.pos - copied);
    // `placed` gets the inserted text's offset in the output, which already reflects earlier
    // edits.
    if (placed != nullptr) placed->push_back(out.size());
    out += e.insert;
    copied = e.pos + e.erase;
  }
  // The min keeps the final append inside the text when the last edit's erase ran past its end.
  out.append(text, std::min(copied, text.size()));
  return out;
}

}  // namespace kestrel::embed::html
