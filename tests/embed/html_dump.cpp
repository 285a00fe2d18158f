// Prints the stored form of HTML files (and their inline hashes with -v):
// for comparing against a reference serializer and for looking at cases.
#include <cstdio>
#include <string_view>

#include "html_page.hpp"
#include "walk.hpp"

int main(int argc, char** argv) {
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-v") {
      verbose = true;
      continue;
    }
    auto bytes = kestrel::embed::read_file(argv[i]);
    if (!bytes) {
      std::fprintf(stderr, "%s\n", bytes.error().message.c_str());
      return 1;
    }
    const auto processed = kestrel::embed::process_html(*bytes);
    if (!processed) {
      std::fprintf(stderr, "%s: %s\n", argv[i], processed.error().message.c_str());
      return 1;
    }
    const auto& page = *processed;
    std::fwrite(page.html.data(), 1, page.html.size(), stdout);
    if (verbose) {
      for (const auto& h : page.hashes) {
        std::printf("\n%s %s", h.kind == kestrel::embed::InlineKind::script ? "script" : "style",
                    h.source.c_str());
      }
    }
  }
  return 0;
}
