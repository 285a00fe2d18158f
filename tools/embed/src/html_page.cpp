#include "html_page.hpp"

#include <pthread.h>

#include <exception>
#include <utility>

#include "hashes.hpp"
#include "html_parse.hpp"
#include "html_serialize.hpp"

namespace kestrel::embed {

namespace {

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

std::vector<InlineHash> inline_hashes(const Node& document) {
  std::vector<InlineHash> out;
  collect(document, out);
  return out;
}

ProcessedPage process_html(std::string_view bytes) {
  // gumbo, the tree and the serializer all recurse once per level of
  // nesting; a deep document gets a deep stack rather than a crash.
  struct Work {
    std::string_view bytes;
    ProcessedPage page;
    std::exception_ptr error;
  } work{bytes, {}, nullptr};
  const auto run = [](void* arg) -> void* {
    auto* w = static_cast<Work*>(arg);
    try {
      const Node document = parse_html(w->bytes);
      w->page = {serialize_html(document), inline_hashes(document)};
    } catch (...) {
      w->error = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, run, &work) == 0;
  pthread_attr_destroy(&attr);
  if (started) {
    pthread_join(thread, nullptr);
  } else {
    run(&work);  // no thread to be had: the caller's stack will do
  }
  if (work.error) std::rethrow_exception(work.error);
  return std::move(work.page);
}

}  // namespace kestrel::embed
