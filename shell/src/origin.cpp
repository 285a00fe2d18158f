#include "weft/origin.hpp"

#include "weft/app.hpp"

namespace weft {

bool is_private_origin(std::string_view uri) {
  const std::string_view origin = kPrivateOrigin;
  if (!uri.starts_with(origin)) return false;
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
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
  if (p == index || p.ends_with("/" + std::string(index))) p.remove_suffix(index.size());
  return std::string(kPrivateOrigin) + "/" + std::string(p);
}

}  // namespace weft
