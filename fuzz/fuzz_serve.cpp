// Request resolution over the embedded front end's real tables: whatever
// the path, the answer is a file of the table whose body, read in pieces of
// any size, is that file's own bytes, and every answer carries the policy
// once: the configured text merged with the found file's hash sources.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "host/embedded_web_files.hpp"
#include "host/host_settings.hpp"
#include "host/static_web_files.hpp"
#include "weft/serving.hpp"

namespace {

using fuzz::require;

struct Fixture {
  std::shared_ptr<const host::EmbeddedWebFiles> files =
      std::make_shared<host::EmbeddedWebFiles>(host::static_web_files());
  std::string policy = host::build_host_settings().security.content_security_policy.value_or("");
  weft::Server server{files, {"weft://localhost", policy, false}};
};

std::vector<const std::string*> headers_named(const weft::Response& r, std::string_view name) {
  std::vector<const std::string*> out;
  for (const auto& [n, v] : r.headers) {
    if (n == name) out.push_back(&v);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  auto response = fixture.server.serve(path);
  require(response.has_value());  // the table holds "/index.html"

  const auto entries = fixture.files->list_files();
  require(std::ranges::any_of(
      entries, [&](const weft::FileEntry& e) { return e.key == response->found_key; }));

  // The piece size follows from the input, so that every size gets tried.
  std::vector<std::uint8_t> body, piece(1 + (size * 131 + (size ? data[0] : 0)) % 9000);
  while (true) {
    auto n = response->body.read(piece);
    require(n.has_value() && *n <= piece.size());
    body.insert(body.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*n));
    if (*n < piece.size()) break;
  }
  const auto stored = fixture.files->get_file(response->found_key);
  require(stored.has_value() && *stored == body);
  require(!response->content_type.empty());

  const auto origin = headers_named(*response, "Access-Control-Allow-Origin");
  require(origin.size() == 1 && *origin[0] == "weft://localhost");
  const auto policy = headers_named(*response, "Content-Security-Policy");
  require(policy.size() == 1 &&
          *policy[0] == weft::merge_csp(fixture.policy,
                                        fixture.files->hash_sources_for(response->found_key)));
  return 0;
}
