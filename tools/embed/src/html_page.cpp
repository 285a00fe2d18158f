#include "html_page.hpp"

#include "hashes.hpp"
#include "html_parse.hpp"
#include "html_serialize.hpp"

namespace kestrel::embed {

namespace {

void collect(const Node& node, std::vector<InlineHash>& out) {
  if (node.type == NodeType::element && node.ns != Namespace::mathml) {
    if (node.name == "script" && node.attribute("src") == nullptr) {
      const std::string text = node.child_text();
      if (!text.empty()) out.push_back({InlineKind::script, csp_sha256_source(text)});
    } else if (node.name == "style") {
      out.push_back({InlineKind::style, csp_sha256_source(node.child_text())});
    }
  }
  for (const auto& child : node.children) collect(child, out);
}

}  // namespace

std::vector<InlineHash> inline_hashes(const Node& document) {
  std::vector<InlineHash> out;
  collect(document, out);
  return out;
}

ProcessedPage process_html(std::string_view bytes) {
  const Node document = parse_html(bytes);
  return {serialize_html(document), inline_hashes(document)};
}

}  // namespace kestrel::embed
