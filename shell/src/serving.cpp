// Request resolution and answer headers for the private origin. The table
// of embedded files is the only namespace: nothing here touches the disk.
#include "weft/serving.hpp"

#include "weft/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace weft {
namespace {

using namespace std::string_view_literals;

// request_name answers an empty path with kIndex; serve tries kIndexKey last, and the constructor
// takes the shared script hashes from it.
constexpr std::string_view kIndex = "index.html";
constexpr std::string_view kIndexKey = "/index.html";
// read_to_end starts its buffer at this size and doubles it each round: 16384, then 32768, then
// 65536 bytes.
constexpr std::size_t kMinimumRead = 16 * 1024;

// Gives 0 to 15 for a hex digit of either case and -1 otherwise, so percent_decode can test both
// digits with one sign check.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" becomes one byte; any other "%" stays as it is.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Index i + 2 must exist, so a '%' in the last two places is copied unchanged: "a%4" stays
    // "a%4".
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a '/', which later splits the key just like a typed one.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// Appends '/' plus each piece between separators, dropping empty and "." pieces: "a//./b/" gives
// "/a/b", and "a\b" gives "/a/b" too.
void append_key_segments(std::string& out, std::string_view path) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = i;
    while (j < path.size() && !is_separator(path[j])) ++j;
    const auto segment = path.substr(i, j - i);
    if (!segment.empty() && segment != "."sv) {
      out += '/';
      out += segment;
    }
    // Steps over the separator; after the last piece j equals the size, so i passes it and the
    // loop ends.
    i = j + 1;
  }
}

// key(name + suffix).
std::string key_with_suffix(std::string_view name, std::string_view suffix) {
  // Joining before normalizing lets a suffix carry separators: "docs" with "/index.html" becomes
  // the key "/docs/index.html".
  std::string joined;
  joined.reserve(name.size() + suffix.size());
  joined.append(name).append(suffix);
  return normalize_key(joined);
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// Searched in order for an exact, case-sensitive match of the text after the last dot, so "CSS"
// finds nothing.
constexpr std::array kExtensionTypes{
    ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};

constexpr std::string_view kFallbackType = "text/html";

}  // namespace

// A path with no kept piece, such as "" or "/./", comes out as "/"; the extra reserved byte is for
// the leading '/'.
std::string normalize_key(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 1);
  append_key_segments(out, path);
  if (out.empty()) out = "/";
  return out;
}

// Drops query and fragment, one trailing '/', decodes only when a '%' is present, then strips one
// leading '/': "/docs/?x=1" gives "docs", and "/" gives "index.html".
std::string request_name(std::string_view path_after_origin) {
  auto path = path_after_origin.substr(0, path_after_origin.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded =
      path.find('%') == std::string_view::npos ? std::string(path) : percent_decode(path);
  // Decoding can produce any bytes, so the name goes through repair_utf8 before it is used as a
  // key.
  decoded = repair_utf8(std::move(decoded));
  if (decoded.empty()) return std::string(kIndex);
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// A sniffed type wins over the extension unless it is text/plain, so a script starting with a byte
// order mark still gets text/javascript. SVG skips sniffing because its "<?xml" head would sniff
// as text/xml, while the table gives image/svg+xml.
std::string_view content_type_for(std::string_view name, std::span<const std::uint8_t> body) {
  if (!name.ends_with(".svg")) {
    if (auto sniffed = sniff_content_type(body); sniffed && *sniffed != "text/plain") {
      return *sniffed;
    }
  }
  const auto dot = name.rfind('.');
  // A name with no dot is compared whole, so "README" matches nothing and gets text/html.
  const auto last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (const auto& e : kExtensionTypes) {
    if (e.extension == last) return e.type;
  }
  return kFallbackType;
}

// Each round reads into the unused tail of the grown buffer. A 20000-byte file fills 16384 bytes,
// the buffer grows to 32768 and 3616 more arrive; 20000 < 32768 ends the loop and the vector is
// cut to 20000.
Result<std::vector<std::uint8_t>> read_to_end(FileReader& reader) {
  std::vector<std::uint8_t> out;
  std::size_t written = 0;
  while (true) {
    out.resize(std::max(kMinimumRead, out.size() * 2));
    auto n = reader.read(std::span(out).subspan(written));
    if (!n) return std::unexpected(std::move(n.error()));
    written += *n;
    if (written < out.size()) break;  // a short read ends the file
  }
  out.resize(written);
  return out;
}

Body::Body(std::vector<std::uint8_t> head, std::unique_ptr<FileReader> rest)
    : head_(std::move(head)), rest_(std::move(rest)) {}

// given_ counts head bytes already handed out, and the reader is asked only for what the head
// cannot fill: with 512 head bytes left and a 4096-byte span, 512 are copied and the reader gets
// the other 3584.
Result<std::size_t> Body::read(std::span<std::uint8_t> out) {
  const auto from_head = std::min(out.size(), head_.size() - given_);
  std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(given_), from_head, out.begin());
  given_ += from_head;
  if (from_head == out.size() || !rest_) return from_head;
  auto n = rest_->read(out.subspan(from_head));
  if (!n) return n;  // the reader stays, failed, so the body never looks ended
  // The decoder's memory goes back at the end, not when the engine lets go
  // of the stream.
  if (from_head + *n < out.size()) rest_.reset();
  return from_head + *n;
}

// Without a configured policy common_policy_ stays empty and no answer gets the header; otherwise
// the index document's script hashes go into the common policy unless modification is off.
Server::Server(std::shared_ptr<const EmbeddedFiles> files, ServeOptions options)
    : files_(std::move(files)), options_(std::move(options)) {
  if (!options_.content_security_policy) return;
  if (!options_.disable_csp_modification)
    common_sources_.scripts = files_->hash_sources_for(kIndexKey).scripts;
  common_policy_ = merge_csp(*options_.content_security_policy, common_sources_);
}

// Shared sources are recognised by the address and size of their script list, not by content; then
// the prebuilt common policy is reused instead of merging again.
std::optional<std::string> Server::policy_for(std::string_view key) const {
  if (!common_policy_ || options_.disable_csp_modification) return common_policy_;
  const HashSources sources = files_->hash_sources_for(key);
  const bool common = sources.page.empty() &&
                      sources.scripts.data() == common_sources_.scripts.data() &&
                      sources.scripts.size() == common_sources_.scripts.size();
  return common ? *common_policy_ : merge_csp(*options_.content_security_policy, sources);
}

// For the name "docs" the keys tried are "/docs", "/docs.html", "/docs/index.html" and finally
// "/index.html".
Result<Response> Server::serve(std::string_view path_after_origin) const {
  const std::string name = request_name(path_after_origin);

  // The candidates in order, each made only when the one before is absent.
  constexpr std::array<std::string_view, 3> kSuffixes{"", ".html", "/index.html"};
  Response response;
  // The bound uses <= so a fourth round tries kIndexKey.
  for (std::size_t i = 0; i <= kSuffixes.size(); ++i) {
    std::string key =
        i < kSuffixes.size() ? key_with_suffix(name, kSuffixes[i]) : std::string(kIndexKey);
    auto reader = files_->open_file(key);
    if (!reader) continue;
    // Only the head is decoded here; the engine reads the rest as it goes.
    std::vector<std::uint8_t> head(kSniffBytes);
    auto n = reader->read(head);
    if (!n) continue;  // as get_file would, the file is passed over
    head.resize(*n);
    // A short read means the file ended inside the head, so the body needs no reader.
    if (*n < kSniffBytes) reader.reset();  // the whole file is in the head
    response.body = Body(std::move(head), std::move(reader));
    response.found_key = std::move(key);
    break;
  }
  // normalize_key never returns an empty key, so an empty found_key means no candidate was both
  // opened and read.
  if (response.found_key.empty()) return fail("the embedded files hold no entry document");

  // The type follows the requested name, not the key found: "docs" served from "/docs/index.html"
  // has no extension, so only sniffing or the text/html fallback decides.
  response.content_type = content_type_for(name, response.body.head());
  response.headers.reserve(2);
  response.headers.emplace_back("Access-Control-Allow-Origin", options_.origin);
  // Every answer: an SVG, XML or any other document shown at the top would
  // otherwise run its inline scripts.
  if (auto policy = policy_for(response.found_key); policy && !policy->empty())
    response.headers.emplace_back("Content-Security-Policy", std::move(*policy));
  return response;
}

}  // namespace weft
