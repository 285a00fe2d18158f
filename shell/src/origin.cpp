/*
 * Sorts addresses by how they relate to the private origin: which belong to it, which are its
 * pages, which may be shown in a window, and which go to the desktop. It also cuts paths out of
 * addresses and builds page addresses from window targets. Scheme tests ignore case; the
 * private-origin tests compare exactly.
 */
#include "weft/origin.hpp"

#include <array>

#include "weft/app.hpp"

namespace weft {

namespace {

// ASCII case-insensitive prefix test, for scheme names.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  // Only s is folded to lower case, so prefix must already be lower case.
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_private_origin(std::string_view uri) {
  const std::string_view origin = kPrivateOrigin;
  if (!uri.starts_with(origin)) return false;
  // With origin O, "O", "O/x", "O?q" and "O#f" match, but "Ox" does not, so a longer host sharing
  // the prefix is not taken for the origin.
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

bool is_private_page(std::string_view uri) {
  return is_private_origin(uri) && uri.size() > kPrivateOrigin.size() &&
         uri[kPrivateOrigin.size()] == '/';
}

std::string as_private_page(std::string_view uri) {
  if (!is_private_origin(uri) || is_private_page(uri)) return std::string(uri);
  // "O?x" becomes "O/?x" and "O" becomes "O/"; anything else is returned unchanged.
  return std::string(kPrivateOrigin) + "/" + std::string(uri.substr(kPrivateOrigin.size()));
}

bool is_own_resource(std::string_view uri) {
  constexpr std::string_view blob = "blob:";
  if (uri.starts_with(blob)) return is_private_origin(uri.substr(blob.size()));
  return starts_with_nocase(uri, "data:") || is_private_origin(uri);
}

bool may_show_in_window(std::string_view uri) {
  constexpr std::string_view blob = "blob:";
  // Stricter than is_own_resource: a bare origin without "/" is not shown, and only the two about:
  // pages are allowed.
  return is_private_page(uri) ||
         (uri.starts_with(blob) && is_private_origin(uri.substr(blob.size()))) ||
         starts_with_nocase(uri, "data:") || uri == "about:blank" || uri == "about:srcdoc";
}

ForeignAddress foreign_address_route(std::string_view uri) {
  // Schemes the desktop has a handler for and that carry no local file or command.
  constexpr std::array<std::string_view, 3> kHanded{"http://", "https://", "mailto:"};
  for (const auto scheme : kHanded)
    if (starts_with_nocase(uri, scheme)) return ForeignAddress::desktop_handler;
  return ForeignAddress::refused;
}

std::string_view path_after_origin(std::string_view uri) {
  const std::string_view scheme_end = "://";
  const auto start = uri.find(scheme_end);
  if (start == std::string_view::npos) return uri;
  const auto path = uri.find_first_of("/?#", start + scheme_end.size());
  return path == std::string_view::npos ? std::string_view{} : uri.substr(path);
}

std::string page_address(const WindowUrl& url) {
  const auto* path = std::get_if<std::string>(&url.target);
  if (!path) return std::get<Url>(url.target).to_string();
  std::string_view p = *path;
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  // As a web server would, so that routers reading the path see "/".
  constexpr std::string_view index = "index.html";
  // "/docs/index.html" loses its leading slash and then "index.html", giving O + "/docs/"; a plain
  // "index.html" gives O + "/".
  if (p == index || p.ends_with("/" + std::string(index))) p.remove_suffix(index.size());
  return std::string(kPrivateOrigin) + "/" + std::string(p);
}

}  // namespace weft
