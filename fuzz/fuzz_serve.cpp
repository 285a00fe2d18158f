// Request resolution over the embedded front end's real tables: whatever
// the path, the answer is a file of the table with its own bytes, and HTML
// documents and every answer typed text/html, and no other, carry the policy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "host/embedded_web_files.hpp"
#include "host/host_settings.hpp"
#include "host/static_web_files.hpp"
#include "weft/serving.hpp"

namespace {

using fuzz::require;

struct Fixture {
  host::EmbeddedWebFiles files = host::static_web_files();
  weft::ServeOptions options;

  Fixture() {
    options.origin = "weft://localhost";
    options.content_security_policy = host::build_host_settings().security.content_security_policy;
    require(options.content_security_policy.has_value());
  }
};

std::size_t count_header(const weft::Response& r, std::string_view name) {
  return static_cast<std::size_t>(std::ranges::count_if(
      r.headers, [name](const auto& header) { return header.first == name; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  const auto response = weft::serve(fixture.files, path, fixture.options);
  require(response.has_value());  // the table holds "/index.html"

  const auto entries = fixture.files.list_files();
  require(std::ranges::any_of(
      entries, [&](const weft::FileEntry& e) { return e.key == response->found_key; }));

  const auto body = fixture.files.get_file(response->found_key);
  require(body.has_value() && *body == response->body);
  require(!response->content_type.empty());

  require(count_header(*response, "Access-Control-Allow-Origin") == 1);
  const bool html = response->found_key.ends_with(".html") || response->content_type == "text/html";
  require(count_header(*response, "Content-Security-Policy") == (html ? 1U : 0U));
  return 0;
}
