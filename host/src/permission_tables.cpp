/*
 * Holds the shell's command groups as compile-time tables of commands and default lists, and
 * derives from them the permission manifests and the main window's grant. One naming rule turns a
 * command into its permission identifier. It is used while compiling, to resolve the umbrella
 * default list into the granted commands, and at run time, to name the allow and deny permission
 * of every command. Static assertions keep the tables in strictly ascending order and the granted
 * commands are sorted while compiling, so the run-time builders resolve nothing themselves; each
 * call returns a fresh result.
 */
#include "host/permission_tables.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <utility>
#include <vector>

#include "weft/app.hpp"

namespace host {

namespace {

using std::string_view_literals::operator""sv;

// The naming rule, written once: a permission's identifier is its prefix
// and these characters of its command's name. Usable while compiling.
constexpr auto identifier_chars(std::string_view command) {
  // A lazy view over command: nothing is stored, so command must outlive it. E.g. "emit_to" reads
  // as "emit-to".
  return command | std::views::transform([](char c) { return c == '_' ? '-' : c; });
}

constexpr std::string_view prefix_of(Effect effect) {
  return effect == Effect::allow ? kAllowPrefix : kDenyPrefix;
}

// "allow-" + the shell-version command by the naming rule, built at compile
// time so the default list can point at it like any other literal.
template <std::size_t N>
struct FixedText {
  // Exactly N characters with no terminator; view() spans all of them.
  std::array<char, N> chars{};
  [[nodiscard]] constexpr std::string_view view() const { return {chars.data(), N}; }
};

// Evaluated while compiling into a static constant, so kAllowShellVersion points at static storage
// for the whole program.
constexpr auto kAllowShellVersionText = [] {
  FixedText<kAllowPrefix.size() + weft::kShellVersionCommand.size()> text;
  // copy returns where the prefix ended; the converted command fills the rest, and the naming rule
  // keeps its length, so the N characters are filled exactly.
  const auto after_prefix = std::ranges::copy(kAllowPrefix, text.chars.begin()).out;
  std::ranges::copy(identifier_chars(weft::kShellVersionCommand), after_prefix);
  return text;
}();
constexpr std::string_view kAllowShellVersion = kAllowShellVersionText.view();

// Strictly ascending, as a static_assert below requires; since the shell-version command comes
// last, its name must sort after "version" or the build fails.
constexpr std::array kAppCommands = {
    "app_hide"sv,
    "app_show"sv,
    "bundle_type"sv,
    "default_window_icon"sv,
    "fetch_data_store_identifiers"sv,
    "identifier"sv,
    "name"sv,
    "register_listener"sv,
    "remove_data_store"sv,
    "remove_listener"sv,
    "set_app_theme"sv,
    "set_dock_visibility"sv,
    "supports_multiple_windows"sv,
    "version"sv,
    weft::kShellVersionCommand,
};
// List order, not sorted; each "allow-" member grants the command it spells with hyphens, e.g.
// "allow-bundle-type" for bundle_type. Commands not named here still get permissions but no grant.
constexpr std::array kAppDefault = {
    "allow-version"sv,         "allow-name"sv,
    kAllowShellVersion,        "allow-identifier"sv,
    "allow-bundle-type"sv,     "allow-register-listener"sv,
    "allow-remove-listener"sv, "allow-supports-multiple-windows"sv,
};

constexpr std::array kEventCommands = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::array kEventDefault = {"allow-listen"sv, "allow-unlisten"sv, "allow-emit"sv,
                                      "allow-emit-to"sv};

constexpr std::array kImageCommands = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
constexpr std::array kImageDefault = {"allow-new"sv, "allow-from-bytes"sv, "allow-from-path"sv,
                                      "allow-rgba"sv, "allow-size"sv};

constexpr std::array kMenuCommands = {
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};
// Names every menu command, so the main window may call each of them.
constexpr std::array kMenuDefault = {
    "allow-new"sv,
    "allow-append"sv,
    "allow-prepend"sv,
    "allow-insert"sv,
    "allow-remove"sv,
    "allow-remove-at"sv,
    "allow-items"sv,
    "allow-get"sv,
    "allow-popup"sv,
    "allow-create-default"sv,
    "allow-set-as-app-menu"sv,
    "allow-set-as-window-menu"sv,
    "allow-text"sv,
    "allow-set-text"sv,
    "allow-is-enabled"sv,
    "allow-set-enabled"sv,
    "allow-set-accelerator"sv,
    "allow-set-as-windows-menu-for-nsapp"sv,
    "allow-set-as-help-menu-for-nsapp"sv,
    "allow-is-checked"sv,
    "allow-set-checked"sv,
    "allow-set-icon"sv,
};

constexpr std::array kPathCommands = {
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv,
};
constexpr std::array kPathDefault = {
    "allow-resolve-directory"sv, "allow-resolve"sv, "allow-normalize"sv, "allow-join"sv,
    "allow-dirname"sv,           "allow-extname"sv, "allow-basename"sv,  "allow-is-absolute"sv,
};

constexpr std::array kResourcesCommands = {"close"sv};
constexpr std::array kResourcesDefault = {"allow-close"sv};

constexpr std::array kTrayCommands = {
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_icon_with_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};
// Names every tray command, as the menu list does for menus.
constexpr std::array kTrayDefault = {
    "allow-new"sv,
    "allow-get-by-id"sv,
    "allow-remove-by-id"sv,
    "allow-set-icon"sv,
    "allow-set-menu"sv,
    "allow-set-tooltip"sv,
    "allow-set-title"sv,
    "allow-set-visible"sv,
    "allow-set-temp-dir-path"sv,
    "allow-set-icon-as-template"sv,
    "allow-set-icon-with-as-template"sv,
    "allow-set-show-menu-on-left-click"sv,
};

constexpr std::array kWebviewCommands = {
    "clear_all_browsing_data"sv,
    "create_webview"sv,
    "create_webview_window"sv,
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "print"sv,
    "reparent"sv,
    "set_webview_auto_resize"sv,
    "set_webview_background_color"sv,
    "set_webview_focus"sv,
    "set_webview_position"sv,
    "set_webview_size"sv,
    "set_webview_zoom"sv,
    "webview_close"sv,
    "webview_hide"sv,
    "webview_position"sv,
    "webview_show"sv,
    "webview_size"sv,
};
// Names four webview commands; the others have allow and deny permissions in the manifest but are
// not in the main window's grant.
constexpr std::array kWebviewDefault = {
    "allow-get-all-webviews"sv,
    "allow-webview-position"sv,
    "allow-webview-size"sv,
    "allow-internal-toggle-devtools"sv,
};

constexpr std::array kWindowCommands = {
    "activity_name"sv,
    "available_monitors"sv,
    "center"sv,
    "close"sv,
    "create"sv,
    "current_monitor"sv,
    "cursor_position"sv,
    "destroy"sv,
    "get_all_windows"sv,
    "hide"sv,
    "inner_position"sv,
    "inner_size"sv,
    "internal_toggle_maximize"sv,
    "is_always_on_top"sv,
    "is_closable"sv,
    "is_decorated"sv,
    "is_enabled"sv,
    "is_focused"sv,
    "is_fullscreen"sv,
    "is_maximizable"sv,
    "is_maximized"sv,
    "is_minimizable"sv,
    "is_minimized"sv,
    "is_resizable"sv,
    "is_visible"sv,
    "maximize"sv,
    "minimize"sv,
    "monitor_from_point"sv,
    "outer_position"sv,
    "outer_size"sv,
    "primary_monitor"sv,
    "request_user_attention"sv,
    "scale_factor"sv,
    "scene_identifier"sv,
    "set_always_on_bottom"sv,
    "set_always_on_top"sv,
    "set_background_color"sv,
    "set_badge_count"sv,
    "set_badge_label"sv,
    "set_closable"sv,
    "set_content_protected"sv,
    "set_cursor_grab"sv,
    "set_cursor_icon"sv,
    "set_cursor_position"sv,
    "set_cursor_visible"sv,
    "set_decorations"sv,
    "set_effects"sv,
    "set_enabled"sv,
    "set_focus"sv,
    "set_focusable"sv,
    "set_fullscreen"sv,
    "set_icon"sv,
    "set_ignore_cursor_events"sv,
    "set_max_size"sv,
    "set_maximizable"sv,
    "set_min_size"sv,
    "set_minimizable"sv,
    "set_overlay_icon"sv,
    "set_position"sv,
    "set_progress_bar"sv,
    "set_resizable"sv,
    "set_shadow"sv,
    "set_simple_fullscreen"sv,
    "set_size"sv,
    "set_size_constraints"sv,
    "set_skip_taskbar"sv,
    "set_theme"sv,
    "set_title"sv,
    "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv,
    "show"sv,
    "start_dragging"sv,
    "start_resize_dragging"sv,
    "theme"sv,
    "title"sv,
    "toggle_maximize"sv,
    "unmaximize"sv,
    "unminimize"sv,
};
constexpr std::array kWindowDefault = {
    "allow-get-all-windows"sv,    "allow-scale-factor"sv,
    "allow-inner-position"sv,     "allow-outer-position"sv,
    "allow-inner-size"sv,         "allow-outer-size"sv,
    "allow-is-fullscreen"sv,      "allow-is-minimized"sv,
    "allow-is-maximized"sv,       "allow-is-focused"sv,
    "allow-is-decorated"sv,       "allow-is-resizable"sv,
    "allow-is-maximizable"sv,     "allow-is-minimizable"sv,
    "allow-is-closable"sv,        "allow-is-visible"sv,
    "allow-is-enabled"sv,         "allow-title"sv,
    "allow-current-monitor"sv,    "allow-primary-monitor"sv,
    "allow-monitor-from-point"sv, "allow-available-monitors"sv,
    "allow-cursor-position"sv,    "allow-theme"sv,
    "allow-is-always-on-top"sv,   "allow-activity-name"sv,
    "allow-scene-identifier"sv,   "allow-internal-toggle-maximize"sv,
};

// "log" is not in the umbrella list below, so its default list adds nothing to the grant; its
// manifest is still built.
constexpr std::array kLogCommands = {"log"sv};
constexpr std::array kLogDefault = {"allow-log"sv};

// Each member is a group's manifest name plus ":default"; this order is the one for_each_granted
// visits, not key order.
constexpr std::array kUmbrellaDefault = {
    "core:path:default"sv,      "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv,   "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv,  "core:tray:default"sv,
};

// Ascending by manifest name, as checked below; "log" has no "core:" prefix and sorts after every
// "core:" group.
constexpr std::array kGroups = {
    CommandGroup{"core:app", kAppCommands, kAppDefault},
    CommandGroup{"core:event", kEventCommands, kEventDefault},
    CommandGroup{"core:image", kImageCommands, kImageDefault},
    CommandGroup{"core:menu", kMenuCommands, kMenuDefault},
    CommandGroup{"core:path", kPathCommands, kPathDefault},
    CommandGroup{"core:resources", kResourcesCommands, kResourcesDefault},
    CommandGroup{"core:tray", kTrayCommands, kTrayDefault},
    CommandGroup{"core:webview", kWebviewCommands, kWebviewDefault},
    CommandGroup{"core:window", kWindowCommands, kWindowDefault},
    CommandGroup{"log", kLogCommands, kLogDefault},
};

// The manifests are ordered maps, and the data is kept in their order.
template <typename Range>
constexpr bool strictly_ascending(const Range& names) {
  // Finds the first neighbours that are not strictly increasing, so a repeated name fails as well
  // as a misplaced one. E.g. {"emit", "emit_to"} passes.
  return std::ranges::adjacent_find(names, [](auto a, auto b) { return !(a < b); }) ==
         std::ranges::end(names);
}
static_assert(std::ranges::all_of(kGroups, [](const CommandGroup& group) {
  return strictly_ascending(group.commands);
}));
static_assert(strictly_ascending(kGroups | std::views::transform(&CommandGroup::manifest_name)));
// A text sorts before any longer text it begins, so "core" comes before "core:app" and the
// umbrella manifest is first in map order.
static_assert(kUmbrellaManifest < kGroups.front().manifest_name);

constexpr std::string_view kDefaultListName = "default";

// Every default list, the umbrella's included, is called "default" with an empty description;
// members keep list order.
weft::PermissionList make_default_list(std::span<const std::string_view> members) {
  return weft::PermissionList{
      .identifier = std::string(kDefaultListName),
      .description = std::string(),
      .members = {members.begin(), members.end()},
  };
}

// A permission naming exactly one command, in commands_allowed or commands_denied by effect; e.g.
// (deny, "close") fills only commands_denied.
weft::CommandPermission make_permission(std::string identifier, std::string_view command,
                                        Effect effect) {
  weft::CommandPermission permission;
  permission.identifier = std::move(identifier);
  auto& commands =
      effect == Effect::allow ? permission.commands_allowed : permission.commands_denied;
  commands.emplace_back(command);
  return permission;
}

// The grant, resolved while compiling: the umbrella list names each group's
// default list, whose "allow-" members name one command each. Nothing is
// resolved while the program runs.
struct GrantedCommand {
  std::string_view group_word;  // manifest name without "core:"
  std::string_view command;
};

// E.g. "core:window" gives "window"; "log", lacking the prefix, comes back unchanged.
constexpr std::string_view group_word(std::string_view manifest_name) {
  constexpr std::string_view core = "core:";
  return manifest_name.starts_with(core) ? manifest_name.substr(core.size()) : manifest_name;
}

// E.g. "allow-emit-to" names emit_to but not emit; a "deny-" member never matches.
constexpr bool names_allow_of(std::string_view member, std::string_view command) {
  return member.starts_with(kAllowPrefix) &&
         std::ranges::equal(member.substr(kAllowPrefix.size()), identifier_chars(command));
}

// "plugin:" + group + "|" + command, compared as bytes without building it.
constexpr bool key_less(const GrantedCommand& a, const GrantedCommand& b) {
  // Byte i of group word, '|' and command joined; -1 past the end, so a text sorts before any
  // longer text it begins.
  const auto byte = [](const GrantedCommand& g, std::size_t i) -> int {
    if (i < g.group_word.size()) return static_cast<unsigned char>(g.group_word[i]);
    if (i == g.group_word.size()) return '|';
    i -= g.group_word.size() + 1;
    return i < g.command.size() ? static_cast<unsigned char>(g.command[i]) : -1;
  };
  // E.g. {event, emit} against {event, emit_to}: the first ten bytes of "event|emit" agree, then
  // -1 meets '_', so emit sorts first. Two equal texts reach -1 together and give false, as a
  // strict order requires.
  for (std::size_t i = 0;; ++i) {
    const int x = byte(a, i);
    const int y = byte(b, i);
    if (x != y) return x < y;
    if (x < 0) return false;
  }
}

template <typename Visit>
constexpr void for_each_granted(Visit&& visit) {
  constexpr std::string_view suffix = ":default";
  for (const auto member : kUmbrellaDefault) {
    // The suffix is cut by length alone; a static_assert below guarantees it is there. E.g.
    // "core:tray:default" gives "core:tray".
    const auto manifest_name = member.substr(0, member.size() - suffix.size());
    for (const auto& group : kGroups) {
      // An umbrella member that names no group yields nothing.
      if (group.manifest_name != manifest_name) continue;
      // Default-list order outside, command order inside; a member that matches no command yields
      // nothing.
      for (const auto listed : group.default_list)
        for (const auto command : group.commands)
          if (names_allow_of(listed, command))
            visit(GrantedCommand{group_word(group.manifest_name), command});
    }
  }
}

// Counts first so the array below has a size known while compiling; both passes use the same
// for_each_granted, so the count equals the entries filled.
constexpr std::size_t kGrantedCount = [] {
  std::size_t n = 0;
  for_each_granted([&](const GrantedCommand&) { ++n; });
  return n;
}();

constexpr auto kGranted = [] {
  std::array<GrantedCommand, kGrantedCount> out{};
  std::size_t n = 0;
  for_each_granted([&](const GrantedCommand& g) { out[n++] = g; });
  // for_each_granted yields umbrella and default-list order; the sort puts them in key_less order
  // for the grant map.
  std::ranges::sort(out, key_less);
  return out;
}();

// Guards the length-only cut of ":default" in for_each_granted.
static_assert(std::ranges::all_of(kUmbrellaDefault,
                                  [](auto m) { return m.ends_with(":default"); }));
// No two granted commands may compare equal, so a command named twice across default lists fails
// the build.
static_assert(std::ranges::adjacent_find(kGranted, [](auto a, auto b) {
                return !key_less(a, b);
              }) == kGranted.end());

// Local pages only, in windows matching the given pattern, with no webview patterns and no scope.
weft::GrantEntry main_window_entry(const weft::GlobPattern& main_window) {
  return weft::GrantEntry{
      .execution_context = weft::LocalContext{},
      .window_patterns = {main_window},
      .webview_patterns = {},
      .scope_reference = std::nullopt,
  };
}

}  // namespace

std::span<const CommandGroup> command_groups() noexcept { return kGroups; }

std::span<const std::string_view> umbrella_default_list() noexcept { return kUmbrellaDefault; }

// E.g. (deny, "set_icon") gives "deny-set-icon"; reserve makes room for the whole result, since
// the rule keeps the command's length.
std::string permission_identifier(Effect effect, std::string_view command) {
  std::string identifier(prefix_of(effect));
  identifier.reserve(identifier.size() + command.size());
  std::ranges::copy(identifier_chars(command), std::back_inserter(identifier));
  return identifier;
}

weft::GroupManifestMap build_group_manifests() {
  weft::GroupManifestMap manifests;
  // One manifest: its default list, then an allow and a deny permission for every command, keyed
  // by identifier.
  const auto add = [&manifests](std::string_view name, std::span<const std::string_view> commands,
                                std::span<const std::string_view> default_members) {
    auto default_list = make_default_list(default_members);
    weft::OrderedMap<weft::CommandPermission> permissions;
    for (const auto command : commands) {
      // E.g. for emit_to, "allow-emit-to" and "deny-emit-to", each naming emit_to alone.
      for (const Effect effect : {Effect::allow, Effect::deny}) {
        auto identifier = permission_identifier(effect, command);
        // identifier is copied into the by-value parameter before it is moved into the key; moving
        // it here would leave the key empty.
        auto permission = make_permission(identifier, command, effect);
        permissions.emplace(std::move(identifier), std::move(permission));
      }
    }
    weft::CommandGroupManifest manifest;
    manifest.default_list = std::move(default_list);
    manifest.permissions = std::move(permissions);
    manifests.emplace(name, std::move(manifest));
  };
  // "core" sorts before every "core:..." name, so it goes first.
  add(kUmbrellaManifest, {}, kUmbrellaDefault);
  for (const auto& group : kGroups) {
    add(group.manifest_name, group.commands, group.default_list);
  }
  return manifests;
}

weft::CommandGrant build_main_window_grant() {
  weft::CommandGrant grant;
  for (const auto& granted : kGranted) {
    // Each entry's pattern is compiled from "main", which holds no glob
    // character and so always compiles.
    auto main_window = weft::GlobPattern::compile(kMainWindowLabel);
    // The pattern error's description becomes a std::runtime_error that leaves the grant unbuilt.
    if (!main_window) throw std::runtime_error(main_window.error().describe());
    std::string key = weft::command_key(granted.group_word, granted.command);
    // Keys come in kGranted's key_less order; each goes in with the end as its hint and a list of
    // one entry.
    grant.allowed.emplace_hint(grant.allowed.end(), std::move(key),
                               std::vector{main_window_entry(*main_window)});
  }
  return grant;
}

}  // namespace host
