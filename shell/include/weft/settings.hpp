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

struct Margin {
  double width = 0;
  double height = 0;
};
struct Position {
  double x = 0;
  double y = 0;
};
struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};
enum class Theme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };
enum class ScrollBarStyle : std::uint8_t { standard, fluentOverlay };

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
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<std::variant<bool, Margin>> preventOverflow;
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
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;
  std::optional<Position> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::standard;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;
};

struct AssetProtocolSettings {
  bool enable = false;
  std::vector<std::string> scope;
};

enum class BridgePattern : std::uint8_t { plain, isolated };

struct SecuritySettings {
  std::optional<std::string> contentSecurityPolicy;
  std::optional<std::string> devContentSecurityPolicy;
  bool freezePrototype = false;
  bool disableCspModification = false;
  AssetProtocolSettings assetProtocol;
  BridgePattern pattern = BridgePattern::plain;
  std::vector<JsonValue> capabilities;
  std::optional<std::map<std::string, std::string>> headers;
};

// A directory, an address, or a list of files.
using FrontendDist = std::variant<std::string, Url, std::vector<std::string>>;

struct BuildSettings {
  std::optional<Url> devServerAddress;
  std::optional<FrontendDist> frontendDirectory;
  std::optional<std::string> runner;
  std::optional<std::string> beforeDevCommand;
  std::optional<std::string> beforeBuildCommand;
  std::optional<std::string> beforeBundleCommand;
  std::optional<std::vector<std::string>> features;
  std::vector<std::string> additionalWatchFolders;
  bool removeUnusedCommands = false;
};

struct BundleSettings {
  std::vector<std::string> icons;
};

struct TrayIconSettings {
  std::string iconPath;
  std::optional<std::string> tooltip;
};

struct HostSettings {
  std::optional<std::string> schema;
  std::optional<std::string> applicationName;
  std::optional<std::string> mainBinaryName;
  std::optional<std::string> version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> trayIcon;
  bool privateApi = false;
  bool withGlobalBridge = false;
  bool singleInstance = false;
  BuildSettings build;
  BundleSettings bundle;
  std::map<std::string, JsonValue> plugins;
};

}  // namespace weft
