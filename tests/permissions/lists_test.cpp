// Every list of the tables, written out once here by hand and compared
// whole: a swapped or mistyped entry anywhere in a list (which would grant
// the wrong command) fails, not only its size and ends.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/permission_tables.hpp"
#include "weft/permissions.hpp"

namespace {

using Strings = std::vector<std::string>;

// One group's expected lists, copied by hand.
struct GroupLists {
  std::string manifest;
  // The commands in the manifest's own order, which each effect's run must reproduce exactly.
  Strings commands;      // key order
  // The identifiers of the default permission set, in the order they are declared.
  Strings default_list;  // list order
  // The granted commands in byte order; absent where the group grants all.
  std::optional<Strings> granted;
};
// Marks a group whose every command is granted, so the commands list is reused as its granted
// list.
const std::optional<Strings> kAll = std::nullopt;

// With kAll meaning every command and log granting none, the granted counts are 8 + 4 + 5 + 22 + 8
// + 1 + 12 + 4 + 28 + 0 = 92.
const GroupLists kGroups[] = {
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
      "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
      "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "version",
      "weft_version"},
     {"allow-version", "allow-name", "allow-weft-version", "allow-identifier", "allow-bundle-type",
      "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"},
     Strings{"bundle_type", "identifier", "name", "register_listener", "remove_listener",
             "supports_multiple_windows", "version", "weft_version"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"},
     kAll},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"},
     kAll},
    {"core:menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"},
     {"allow-new",
      "allow-append",
      "allow-prepend",
      "allow-insert",
      "allow-remove",
      "allow-remove-at",
      "allow-items",
      "allow-get",
      "allow-popup",
      "allow-create-default",
      "allow-set-as-app-menu",
      "allow-set-as-window-menu",
      "allow-text",
      "allow-set-text",
      "allow-is-enabled",
      "allow-set-enabled",
      "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp",
      "allow-set-as-help-menu-for-nsapp",
      "allow-is-checked",
      "allow-set-checked",
      "allow-set-icon"},
     kAll},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
      "allow-extname", "allow-basename", "allow-is-absolute"},
     kAll},
    {"core:resources", {"close"}, {"allow-close"}, kAll},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"},
     {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
      "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
      "allow-set-icon-as-template", "allow-set-icon-with-as-template",
      "allow-set-show-menu-on-left-click"},
     kAll},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
      "webview_show", "webview_size"},
     {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
      "allow-internal-toggle-devtools"},
     Strings{"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"core:window",
     {"activity_name",
      "available_monitors",
      "center",
      "close",
      "create",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "maximize",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "request_user_attention",
      "scale_factor",
      "scene_identifier",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_background_color",
      "set_badge_count",
      "set_badge_label",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_enabled",
      "set_focus",
      "set_focusable",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_overlay_icon",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_simple_fullscreen",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_theme",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "theme",
      "title",
      "toggle_maximize",
      "unmaximize",
      "unminimize"},
     {"allow-get-all-windows",    "allow-scale-factor",
      "allow-inner-position",     "allow-outer-position",
      "allow-inner-size",         "allow-outer-size",
      "allow-is-fullscreen",      "allow-is-minimized",
      "allow-is-maximized",       "allow-is-focused",
      "allow-is-decorated",       "allow-is-resizable",
      "allow-is-maximizable",     "allow-is-minimizable",
      "allow-is-closable",        "allow-is-visible",
      "allow-is-enabled",         "allow-title",
      "allow-current-monitor",    "allow-primary-monitor",
      "allow-monitor-from-point", "allow-available-monitors",
      "allow-cursor-position",    "allow-theme",
      "allow-is-always-on-top",   "allow-activity-name",
      "allow-scene-identifier",   "allow-internal-toggle-maximize"},
     Strings{
         "activity_name",      "available_monitors", "current_monitor", "cursor_position",
         "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
         "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
         "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
         "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
         "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
         "scale_factor",       "scene_identifier",   "theme",           "title"}},
    {"log", {"log"}, {"allow-log"}, Strings{}},
};

// The commands of one effect's run of a permissions map, in map order.
Strings commands_of(const weft::CommandGroupManifest& manifest, host::Effect effect) {
  // Each permission adds its whole list for the chosen effect, so the order follows the map's
  // order of identifiers.
  Strings out;
  for (const auto& [identifier, permission] : manifest.permissions) {
    const auto& named =
        effect == host::Effect::allow ? permission.commands_allowed : permission.commands_denied;
    out.insert(out.end(), named.begin(), named.end());
  }
  return out;
}

TEST(PermissionLists, EveryListMatchesEntryForEntry) {
  const auto manifests = host::build_group_manifests();
  const auto grant = host::build_main_window_grant();
  Strings expected_keys;
  for (const auto& group : kGroups) {
    SCOPED_TRACE(group.manifest);
    ASSERT_TRUE(manifests.contains(group.manifest));
    const auto& manifest = manifests.at(group.manifest);
    // Both the allow run and the deny run must equal the full list, so every command is named once
    // for each effect.
    EXPECT_EQ(commands_of(manifest, host::Effect::allow), group.commands);
    EXPECT_EQ(commands_of(manifest, host::Effect::deny), group.commands);
    ASSERT_TRUE(manifest.default_list.has_value());
    EXPECT_EQ(manifest.default_list->members, group.default_list);
    // Takes the text after the first colon: "core:app" gives "app". For "log", find returns npos,
    // npos + 1 wraps to 0, and the whole name is kept.
    const std::string word = group.manifest.substr(group.manifest.find(':') + 1);
    // With kAll, value_or falls back to every command; log's empty list adds no key.
    for (const auto& command : group.granted.value_or(group.commands))
      expected_keys.push_back("plugin:" + word + "|" + command);
  }
  // The expected keys come out in byte order because the groups are listed in order of the word
  // after "core:" and each granted list is sorted.
  ASSERT_EQ(expected_keys.size(), 92u);
  Strings granted_keys;
  // Only the keys of allowed are compared here; the entries under each key are not examined.
  for (const auto& [key, entries] : grant.allowed) granted_keys.push_back(key);
  EXPECT_EQ(granted_keys, expected_keys);  // both in byte order
}

}  // namespace
