#include "html_page.hpp"

#include <exception>
#include <string>
#include <utility>

#include "hashes.hpp"
#include "html_parse.hpp"
#include "html_serialize.hpp"
#include "weft/utf8.hpp"

namespace kestrel::embed {

namespace {

// gumbo, the tree and the serializer all recurse once per level of nesting;
// a deep document gets a deep stack rather than a crash.
constexpr std::size_t kStackSize = std::size_t{512} << 20;  // reserved, touched only as needed

struct InlineCode {
  InlineKind kind;
  std::string text;
};

void collect(const Node& node, std::vector<InlineCode>& out) {
  if (node.type == NodeType::element && node.ns != Namespace::mathml) {
    if (node.name == "script" && node.attribute("src") == nullptr) {
      out.push_back({InlineKind::script, node.child_text()});
    } else if (node.name == "style") {
      out.push_back({InlineKind::style, node.child_text()});
    }
  }
  for (const auto& child : node.children) collect(child, out);
}

std::vector<InlineHash> hash_all(const std::vector<InlineCode>& code) {
  std::vector<InlineHash> out;
  out.reserve(code.size());
  for (const auto& c : code) out.push_back({c.kind, csp_sha256_source(c.text)});
  return out;
}

}  // namespace

StackWorker& deep_stack() {
  static StackWorker worker("html parse", kStackSize);
  return worker;
}

std::vector<InlineHash> inline_hashes(const Node& document) {
  std::vector<InlineCode> code;
  collect(document, code);
  return hash_all(code);
}

weft::Result<ProcessedPage> process_html(std::string_view bytes) {
  // The tree is made, walked and freed on the deep stack; the hashing, which
  // keeps per-thread state in the crypto library, is done here.
  std::string html;
  std::vector<InlineCode> code;
  std::exception_ptr error;
  const auto work = [&] {
    try {
      const Node document = parse_html(bytes);
      html = serialize_html(document);
      collect(document, code);
    } catch (...) {
      error = std::current_exception();
    }
  };
  if (!deep_stack().run(work)) {
    work();  // no thread to be had: the caller's stack will do
  }
  if (error) std::rethrow_exception(error);
  // The web view reads the page as UTF-8; a stray byte would be a character
  // the parse never meant.
  if (!weft::is_valid_utf8(html)) {
    return weft::fail("the page, parsed and serialized again, is not valid UTF-8");
  }
  return ProcessedPage{std::move(html), hash_all(code)};
}

}  // namespace kestrel::embed
