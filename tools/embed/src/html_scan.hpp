#pragma once
// The scanner: where the tokenizer reads tags in a parsed document, and
// edits of the source made from them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "html_gumbo.hpp"

namespace kestrel::embed::html {

bool ends_tag_name(char c);

// Where "<" + `name` or "</" + `name` (ASCII case-insensitive, then a
// character that ends a tag name) starts at or after `from`; npos if nowhere.
std::size_t find_tag(std::string_view text, std::string_view prefix, std::string_view name,
                     std::size_t from);

// Where the start tag at `pos` ends (just past its ">"), read as the
// tokenizer reads attributes; npos when the input ends first.
std::size_t start_tag_end(std::string_view s, std::size_t pos);

// A start or end tag as the tokenizer reads it in data state.
struct Tag {
  std::size_t begin;  // at its "<"
  std::size_t end;    // just past its ">"; npos when the input ends first
  bool end_tag;
  const GumboNode* element;  // the element it started in the tree, if any
  std::string_view name;     // as written
};

// Every tag the tokenizer reads in data state, in source order: the start
// tags of the tree's elements, and tag syntax where the tree accounts for
// nothing (end tags, start tags the tree builder ignored or merged). A tag
// runs to its ">", so a "<" among its attributes starts nothing; comments
// and doctypes are stepped over.
std::vector<Tag> tags_of(const Parsed& p);

struct Edit {
  std::size_t pos;
  std::size_t erase;
  std::string insert;
};

// Applies non-overlapping edits; `placed` receives where each edit's
// inserted text starts in the result, in the order of the sorted edits.
std::string apply_edits(const std::string& text, std::vector<Edit> edits,
                        std::vector<std::size_t>* placed = nullptr);

}  // namespace kestrel::embed::html
