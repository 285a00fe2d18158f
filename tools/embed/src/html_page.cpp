#include "html_page.hpp"

#include <exception>
#include <utility>

#include "hashes.hpp"
#include "html_parse.hpp"
#include "html_serialize.hpp"
#include "weft/stack_thread.hpp"

namespace kestrel::embed {

namespace {

// gumbo, the tree and the serializer all recurse once per level of nesting;
// a deep document gets a deep stack rather than a crash.
constexpr std::size_t kStackSize = std::size_t{512} << 20;  // reserved, touched only as needed

void collect(const Node& node, std::vector<InlineHash>& out) {
  if (node.type == NodeType::element && node.ns != Namespace::mathml) {
    if (node.name == "script" && node.attribute("src") == nullptr) {
      out.push_back({InlineKind::script, csp_sha256_source(node.child_text())});
    } else if (node.name == "style") {
      out.push_back({InlineKind::style, csp_sha256_source(node.child_text())});
    }
  }
  for (const auto& child : node.children) collect(child, out);
}

}  // namespace

weft::StackWorker& deep_stack() {
  static weft::StackWorker worker("html parse", kStackSize);
  return worker;
}

std::vector<InlineHash> inline_hashes(const Node& document) {
  std::vector<InlineHash> out;
  collect(document, out);
  return out;
}

ProcessedPage process_html(std::string_view bytes) {
  ProcessedPage page;
  std::exception_ptr error;
  const auto work = [&] {
    try {
      const Node document = parse_html(bytes);
      page = {serialize_html(document), inline_hashes(document)};
    } catch (...) {
      error = std::current_exception();
    }
  };
  if (!deep_stack().run(work)) {
    work();  // no thread to be had: the caller's stack will do
  }
  if (error) std::rethrow_exception(error);
  return page;
}

}  // namespace kestrel::embed
