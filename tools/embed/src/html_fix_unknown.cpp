// An end tag of an unknown element closes any open unknown element in
// gumbo, only one of its own name in the standard. Each unknown name is
// given a known element of no special rules, unused in the document, and
// its name back by the conversion. The same stand-ins serve isindex and
// menuitem, which gumbo still gives old rules, and search, dialog and main,
// which close an open <p> as <section> does.
#include <array>

#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

namespace {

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

// gumbo knows <main> but not that it is special.
bool is_block_name(std::string_view name) {
  return name == "search" || name == "dialog" || name == "main";
}

// Whether an element of this name gets a stand-in.
bool needs_stand_in(std::string_view name) {
  if (name == "isindex" || name == "menuitem" || is_block_name(name)) return true;
  return gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size())) == GUMBO_TAG_UNKNOWN;
}

template <typename Tags>
std::vector<GumboTag> unused(std::string_view source, const Tags& tags) {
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

}  // namespace

StandInNames::StandInNames(std::string_view source, Mending& mending)
    : mending_(mending),
      ordinary_(unused(source, kOrdinaryTags)),
      block_(unused(source, kBlockTags)) {}

std::optional<GumboTag> StandInNames::for_name(const std::string& name) {
  if (auto it = assigned_.find(name); it != assigned_.end()) return it->second;
  std::vector<GumboTag>& pool = is_block_name(name) ? block_ : ordinary_;
  if (pool.empty()) return std::nullopt;  // too many names: gumbo's way
  const GumboTag tag = pool.back();
  pool.pop_back();
  assigned_.emplace(name, tag);
  mending_.renamed.emplace(tag, name);
  return tag;
}

bool mend_unknown_name(Round& round, const Tag& tag, const std::string& name) {
  if (!needs_stand_in(name)) return false;
  const auto stand_in = round.names.for_name(name);
  if (!stand_in) return true;
  round.edits.push_back(
      {tag.begin + (tag.end_tag ? 2 : 1), tag.name.size(), gumbo_normalized_tagname(*stand_in)});
  // gumbo reads an unknown start tag as the stand-in's, and an end tag
  // that closes the current element. Other tags change what is open after
  // them, which matters only to a tag still to come whose reading depends
  // on it.
  const bool same =
      (tag.end_tag ? closes_current(round.parsed, tag.begin, name, round.mending)
                   : !is_block_name(name) && name != "isindex" && name != "menuitem") ||
      round.sensitive == std::string::npos || round.sensitive < tag.end;
  if (!same) round.reread = tag.end;
  return true;
}

}  // namespace kestrel::embed::html
