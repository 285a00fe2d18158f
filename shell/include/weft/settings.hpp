/*
 * Plain configuration data: HostSettings holds the application-wide values and a list of
 * WindowSettings, one per window, next to the security, build, bundle, tray icon and plugin
 * sections. Each member carries its default in its declaration, so a value-initialised struct
 * already stands for a configuration that leaves the setting out. Where a setting has no default,
 * std::optional keeps "not given" apart from every given value. std::variant holds the settings
 * that take one of several shapes.
 */
#pragma once
// The configuration a shell application is built from.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "weft/permissions.hpp"
#include "weft/url.hpp"

namespace weft {

// A width and height pair, used as one shape of prevent_overflow; both start at zero.
struct Margin {
  double width = 0;
  double height = 0;
};
struct Position {
  double x = 0;
  double y = 0;
};
// Alpha starts at 255, so a Color with only its red, green and blue set is opaque, and an
// all-default Color is opaque black.
struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};
enum class Theme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };
enum class ScrollBarStyle : std::uint8_t { standard, fluent_overlay };

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

// A page inside the embedded files ("index.html") or an outside address.
struct WindowUrl {
  std::variant<std::string, Url> target = std::string("index.html");
};

// The settings of one window; defaults are those the shell gives a window
// whose configuration leaves a setting out.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  // Three states: absent, a plain yes or no, or a Margin in place of the plain flag.
  std::optional<std::variant<bool, Margin>> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "weft app";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<Position> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  // Left unset rather than false, so an explicit choice stays apart from no choice at all.
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  // Exactly 16 bytes when given.
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

struct AssetProtocolSettings {
  bool enable = false;
  std::vector<std::string> scope;
};

enum class BridgePattern : std::uint8_t { plain, isolated };

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool disable_csp_modification = false;
  AssetProtocolSettings asset_protocol;
  BridgePattern pattern = BridgePattern::plain;
  std::vector<JsonValue> capabilities;
  // An absent map and an empty one are distinct; std::map yields the names in sorted byte order,
  // not in the order they were configured.
  std::optional<std::map<std::string, std::string>> headers;
};

// A directory, an address, or a list of files.
using FrontendDist = std::variant<std::string, Url, std::vector<std::string>>;

// Where a development run and the build take the web application from.
struct BuildSettings {
  std::optional<Url> dev_server_address;
  std::optional<FrontendDist> frontend_directory;
};

struct BundleSettings {
  std::vector<std::string> icons;
};

// The shell shows a tray icon only when these are given.
struct TrayIconSettings {
  // The only member, so giving a tray icon means giving its path.
  std::string icon_path;
};

struct HostSettings {
  std::optional<std::string> schema;
  std::optional<std::string> application_name;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> version;
  // Unlike the other text settings here, neither optional nor defaulted: it starts empty.
  std::string identifier;
  // Starts empty; each entry is one window's full settings.
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> tray_icon;
  bool private_api = false;
  bool with_global_bridge = false;
  bool single_instance = false;
  BuildSettings build;
  BundleSettings bundle;
  // Plugin configuration keyed by string, iterated in sorted key order.
  std::map<std::string, JsonValue> plugins;
};

}  // namespace weft
