#pragma once
// Answers requests to the private origin from an EmbeddedFiles table.
// Pure logic: no toolkit, callable from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "weft/embedded.hpp"

namespace weft {

struct ServeOptions {
  std::string origin;  // e.g. "weft://localhost"
  std::optional<std::string> content_security_policy;
  bool disable_csp_modification = false;  // leave the policy as configured
};

// An answer's body: the head its type was sniffed from, then the rest of
// the same decoder.
class Body final : public FileReader {
 public:
  Body() = default;
  Body(std::vector<std::uint8_t> head, std::unique_ptr<FileReader> rest);

  [[nodiscard]] std::span<const std::uint8_t> head() const noexcept { return head_; }
  [[nodiscard]] Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  std::vector<std::uint8_t> head_;
  std::size_t given_ = 0;
  std::unique_ptr<FileReader> rest_;  // null once the file has ended
};

struct Response {
  Body body;
  std::string content_type;
  std::string found_key;  // the table key that answered
  // Every other header (Access-Control-Allow-Origin, Content-Security-Policy),
  // in send order; the content type is only in content_type.
  std::vector<std::pair<std::string, std::string>> headers;
};

// key(x): x read as a path split at "/" or "\", empty and "." segments
// dropped, joined by "/" behind a leading "/".
std::string normalize_key(std::string_view path);

// The path part of a request address after the origin, cut at "?" or "#",
// one trailing "/" dropped, percent-decoded, invalid UTF-8 replaced by
// U+FFFD, leading "/" removed; "index.html" when empty.
std::string request_name(std::string_view path_after_origin);

// The sniffer looks at no more than this many leading bytes.
inline constexpr std::size_t kSniffBytes = 1445;

// Signature sniffing of well-known formats; nothing when unrecognised.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// Sniffer first (except for ".svg" names), else the extension table.
std::string_view content_type_for(std::string_view name, std::span<const std::uint8_t> body);

// The configured policy with 'self' and the hash sources merged into
// script-src / style-src.
std::string merge_csp(std::string_view policy, const HashSources& sources);

// Answers requests from one table with one set of options. The policy that
// most answers carry is merged once, here; serve() may run on any thread.
class Server {
 public:
  Server(std::shared_ptr<const EmbeddedFiles> files, ServeOptions options);

  // Resolution, body, content type and headers for one request. Every
  // request gets a file as long as the table holds "/index.html"; a file
  // whose first bytes do not decode is passed over like an absent one.
  [[nodiscard]] Result<Response> serve(std::string_view path_after_origin) const;

 private:
  [[nodiscard]] std::optional<std::string> policy_for(std::string_view key) const;

  std::shared_ptr<const EmbeddedFiles> files_;
  ServeOptions options_;
  HashSources common_sources_;                // the script list alone
  std::optional<std::string> common_policy_;  // the policy merged with it
};

}  // namespace weft
