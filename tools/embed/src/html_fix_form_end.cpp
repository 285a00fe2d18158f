// Text right before a </form> that closes the current node lands after the
// form in gumbo. A comment (data: a stand-in) put in front of such an end
// tag makes gumbo place the text first; the conversion drops it again.
#include <set>

#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

namespace {

// Every </form> end tag the tokenizer reads that may have text right
// before it: not right after the start tag of an element of the tree, which
// has placed any text before it already.
std::vector<std::size_t> form_ends_after_text(const Parsed& p) {
  std::vector<std::size_t> found;
  std::size_t placed_until = 0;  // end of the last element start tag
  for (const Tag& tag : tags_of(p)) {
    if (tag.end_tag && ascii_ieq(tag.name, "form") && placed_until != tag.begin) {
      found.push_back(tag.begin);
    }
    placed_until = tag.element != nullptr ? tag.end : 0;
  }
  return found;
}

}  // namespace

std::optional<Parsed> mend_form_ends(const Parsed& p, StandIns& stand_ins, Mending& mending) {
  std::vector<std::size_t> candidates = form_ends_after_text(p);
  if (candidates.empty() || !stand_ins.take_mark(mending.form_mark)) return std::nullopt;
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
  return std::nullopt;
}

}  // namespace kestrel::embed::html
