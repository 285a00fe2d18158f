/*
 * Parses an address with GLib's GUri into a Url and writes one back out. Parsing needs an address
 * with a host; to_string puts "/" for an empty path and adds port, query and fragment only when
 * present.
 */
#include "weft/url.hpp"

#include <glib.h>

#include "handles.hpp"

namespace weft {

namespace {
std::optional<std::string> opt(const char* s) {
  return s ? std::optional<std::string>(s) : std::nullopt;
}
}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const std::string owned(text);
  ErrorOut error;
  // Owned releases the GUri when parse returns, so every string is copied out before then.
  const Owned<GUri> uri = own(g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, error.out()));
  if (!uri) return std::unexpected(from(error, "invalid address \"" + owned + "\""));
  Url url;
  url.scheme = g_uri_get_scheme(uri.get());
  url.host = g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  // GLib reports -1 when no port is given, which leaves port empty.
  if (const int port = g_uri_get_port(uri.get()); port != -1) url.port = port;
  url.path = g_uri_get_path(uri.get());
  url.query = opt(g_uri_get_query(uri.get()));
  url.fragment = opt(g_uri_get_fragment(uri.get()));
  if (url.host.empty()) return fail("invalid address \"" + owned + "\": no host");
  return url;
}

std::string Url::to_string() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  out += path.empty() ? "/" : path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace weft
