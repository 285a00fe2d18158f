#pragma once
// The page-side command bridge: message checks, the access decision and
// the list of commands carried out, none of which needs the toolkit.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "weft/app.hpp"
#include "weft/error.hpp"
#include "weft/permissions.hpp"

namespace weft {

// Largest argument payload a page may send with one call, as JSON text.
inline constexpr std::size_t kMaxArgsBytes = 1 << 20;
inline constexpr std::size_t kMaxKeyBytes = 256;
// Largest message text a page's bridge may post: the arguments, the key and
// the JSON around them, in UTF-8.
inline constexpr std::size_t kMaxMessageBytes = kMaxArgsBytes + kMaxKeyBytes + 64;

struct CommandKey {
  std::string_view group;    // "window"
  std::string_view command;  // "title"
};

// "plugin:<group>|<command>", both parts lower-case words joined by "_"
// (the group may carry "__" prefixes for the shell's own channel).
Result<CommandKey> parse_command_key(std::string_view key);

// The checks a message text from the bridge passes before it is parsed: at
// most kMaxMessageBytes, and no U+0000 anywhere, raw or escaped, since the
// engine and GLib read keys and labels up to the first one.
Result<void> check_message_text(std::string_view text);

// Where a call comes from when its message arrives.
struct CallSource {
  std::string_view window_label;  // the window that holds the calling web view
  std::string_view webview_label;
  std::string_view page;  // the web view's address as the engine reports it
};

// Whether a call of `key` (the message's key member) from `source` may run:
// the parsed key when the authority admits it, an error naming the key when
// the key is malformed or refused. The page counts as the application's own
// only when its address is of the private origin.
Result<CommandKey> admit_call(const PermissionAuthority& authority, std::string_view key,
                              const CallSource& source);

// The built-in commands this shell carries out, by group word, each list in
// byte order. The toolkit's command tables are checked against it when built.
struct CarriedOutGroup {
  std::string_view name;
  std::span<const std::string_view> commands;
};

namespace carried_out {
inline constexpr std::array<std::string_view, 6> kApp = {
    "bundle_type", "identifier",         "name", "supports_multiple_windows",
    "version",     kShellVersionCommand,
};
inline constexpr std::array<std::string_view, 3> kWebview = {
    "get_all_webviews",
    "webview_position",
    "webview_size",
};
inline constexpr std::array<std::string_view, 28> kWindow = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title",
};
}  // namespace carried_out

inline constexpr std::array<CarriedOutGroup, 3> kCarriedOutCommands = {
    CarriedOutGroup{"app", carried_out::kApp},
    CarriedOutGroup{"webview", carried_out::kWebview},
    CarriedOutGroup{"window", carried_out::kWindow},
};

}  // namespace weft
