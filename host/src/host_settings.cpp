/*
 * Fills the shell's settings for this program: its identity from the shared constants, one main
 * window, the base content security policy, the development server and front-end directory, and
 * five bundle icons, with no plugins. The policy is the text that served pages later merge with
 * their hash sources. The development server address is parsed on every call, and a text that does
 * not parse throws FatalError instead of leaving the address unset.
 */
#include "host/host_settings.hpp"

#include "host/app.hpp"

namespace host {

namespace {

// Nine directives; the hashes of the embedded scripts join script-src when
// a page is served. The font origins are the web-font service's.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
    "font-src 'self' https://fonts.gstatic.com; "
    "img-src 'self' data: blob: https:; "
    "connect-src 'self' http: https: data: blob: ws: wss:; "
    "frame-ancestors 'none'; "
    "base-uri 'self'; "
    "form-action 'self'";

constexpr std::string_view kDevServerAddress = "http://localhost:8080/";
constexpr std::string_view kFrontendDirectory = "../dist";
constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.icns",
                                             "icons/icon.ico"};

// Starts from the shell's defaults and overrides only label, start page, title and sizes; the
// label "main" is the window the permission grant's pattern covers.
weft::WindowSettings main_window() {
  weft::WindowSettings window;  // the shell's defaults, then what differs
  window.label = "main";
  window.url.target = std::string("index.html");
  window.title = std::string(kProductName);
  window.width = 1200;
  window.height = 800;
  window.min_width = 900;
  window.min_height = 600;
  return window;
}

}  // namespace

weft::HostSettings build_host_settings() {
  weft::HostSettings settings;
  settings.application_name = std::string(kProductName);
  settings.version = std::string(kVersionText);
  settings.identifier = std::string(kIdentifier);
  settings.windows.push_back(main_window());

  settings.security.content_security_policy = std::string(kContentSecurityPolicy);

  auto dev_server = weft::Url::parse(kDevServerAddress);
  if (!dev_server) {
    throw FatalError("invalid development server address: " + dev_server.error().describe());
  }
  settings.build.dev_server_address = std::move(*dev_server);
  settings.build.frontend_directory = std::string(kFrontendDirectory);

  for (const auto icon : kBundleIcons) settings.bundle.icons.emplace_back(icon);
  settings.plugins = {};
  return settings;
}

}  // namespace host
