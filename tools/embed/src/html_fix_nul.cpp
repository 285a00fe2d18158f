// A NUL in a tag's name or attributes becomes U+FFFD in the tokenizer;
// gumbo drops it at the start of an attribute name. Done once the tags are
// where the other corrections put them: before that, a tag may still be
// read as text.
#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

std::optional<std::string> mend_nul_in_tags(const Parsed& p) {
  const std::string_view source = *p.buffer;
  if (source.find('\0') == std::string_view::npos) return std::nullopt;
  std::vector<Edit> edits;
  for (const Tag& tag : tags_of(p)) {
    const std::size_t end = std::min(tag.end, source.size());
    for (std::size_t i = source.find('\0', tag.begin); i < end; i = source.find('\0', i + 1)) {
      edits.push_back({i, 1, std::string(kReplacement)});
    }
  }
  if (edits.empty()) return std::nullopt;
  return apply_edits(*p.buffer, std::move(edits));
}

}  // namespace kestrel::embed::html
