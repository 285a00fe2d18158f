// Request resolution and answer headers for the private origin. The table
// of embedded files is the only namespace: nothing here touches the disk.
#include "weft/serving.hpp"

#include "weft/utf8.hpp"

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

constexpr std::string_view kIndex = "index.html";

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
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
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
    i = j + 1;
  }
}

// key(name + suffix).
std::string key_with_suffix(std::string_view name, std::string_view suffix) {
  std::string joined;
  joined.reserve(name.size() + suffix.size());
  joined.append(name).append(suffix);
  return normalize_key(joined);
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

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

std::string normalize_key(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 1);
  append_key_segments(out, path);
  if (out.empty()) out = "/";
  return out;
}

std::string request_name(std::string_view path_after_origin) {
  auto path = path_after_origin.substr(0, path_after_origin.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded =
      path.find('%') == std::string_view::npos ? std::string(path) : percent_decode(path);
  decoded = repair_utf8(std::move(decoded));
  if (decoded.empty()) return std::string(kIndex);
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string_view content_type_for(std::string_view name, std::span<const std::uint8_t> body) {
  if (!name.ends_with(".svg")) {
    if (auto sniffed = sniff_content_type(body); sniffed && *sniffed != "text/plain") {
      return *sniffed;
    }
  }
  const auto dot = name.rfind('.');
  const auto last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (const auto& e : kExtensionTypes) {
    if (e.extension == last) return e.type;
  }
  return kFallbackType;
}

std::optional<Response> serve(const EmbeddedFiles& files, std::string_view path_after_origin,
                              const ServeOptions& options) {
  const std::string name = request_name(path_after_origin);

  Response response;
  constexpr std::array<std::string_view, 3> kSuffixes{""sv, ".html"sv, "/index.html"sv};
  for (auto suffix : kSuffixes) {
    auto key = key_with_suffix(name, suffix);
    if (auto body = files.get_file(key)) {
      response.body = std::move(*body);
      response.found_key = std::move(key);
      break;
    }
  }
  if (response.found_key.empty()) {
    auto body = files.get_file("/index.html");
    if (!body) return std::nullopt;
    response.body = std::move(*body);
    response.found_key = "/index.html";
  }

  response.content_type = content_type_for(name, response.body);
  response.headers.reserve(2);
  response.headers.emplace_back("Access-Control-Allow-Origin", options.origin);
  // HTML documents, and every other answer the engine would show as a page.
  const bool page = response.found_key.ends_with(".html") || response.content_type == "text/html";
  if (options.content_security_policy && page) {
    auto policy = options.disable_csp_modification
                      ? merge_csp(*options.content_security_policy, HashSources{})
                      : merge_csp(*options.content_security_policy,
                                  files.hash_sources_for(response.found_key));
    if (!policy.empty())
      response.headers.emplace_back("Content-Security-Policy", std::move(policy));
  }
  return response;
}

}  // namespace weft
