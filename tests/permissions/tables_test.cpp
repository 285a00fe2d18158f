/*
 * Checks the command permission tables the host builds against each other and against the
 * permission authority that reads them. A shared fixture builds the group manifests and the
 * main-window grant once per suite, and every test reads those same objects through static
 * pointers. The tests check manifest order and the naming rule every permission follows, and pin
 * several list orders and sizes. resolve_umbrella expands the umbrella "core" default list by hand
 * to show it yields exactly the grant's keys. A final test puts every key through a freshly built
 * PermissionAuthority for several window labels and page origins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/permission_tables.hpp"
#include "weft/app.hpp"
#include "weft/permissions.hpp"

namespace {

using Strings = std::vector<std::string>;

// Keys are gathered in the map's own iteration order, so comparing the result with a literal list
// also checks that order.
template <typename Map>
Strings keys_of(const Map& map) {
  Strings keys;
  for (const auto& [key, value] : map) {
    keys.push_back(key);
  }
  return keys;
}

class PermissionTables : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every test shares these objects and none may
  // change them.
  static void SetUpTestSuite() {
    manifests_ = new weft::GroupManifestMap(host::build_group_manifests());
    grant_ = new weft::CommandGrant(host::build_main_window_grant());
  }
  static void TearDownTestSuite() {
    delete manifests_;
    delete grant_;
  }

  static const weft::CommandGroupManifest& manifest(const std::string& name) {
    return manifests_->at(name);
  }

  static weft::GroupManifestMap* manifests_;
  static weft::CommandGrant* grant_;
};

weft::GroupManifestMap* PermissionTables::manifests_ = nullptr;
weft::CommandGrant* PermissionTables::grant_ = nullptr;

// Resolves the umbrella list by hand, one level per step as the tables are
// laid out, and counts what each group contributes.
std::map<std::string, std::size_t> resolve_umbrella(const weft::GroupManifestMap& manifests,
                                                    std::set<std::string>& keys) {
  std::map<std::string, std::size_t> per_group;
  // Each umbrella member names a group's default list, e.g. "core:window:default": rfind finds the
  // last colon at index 11, giving group "core:window" and suffix "default".
  for (const auto& member : manifests.at("core").default_list->members) {
    const auto colon = member.rfind(':');
    const auto group_name = member.substr(0, colon);
    EXPECT_EQ(member.substr(colon + 1), "default");
    const auto& group = manifests.at(group_name);
    for (const auto& identifier : group.default_list->members) {
      const auto& permission = group.permissions.at(identifier);
      for (const auto& command : permission.commands_allowed) {
        // The word after the first colon names the key's plugin, so "core:window" gives "window"
        // and keys like "plugin:window|<command>". keys is a set, so a command reached twice is
        // kept once while per_group still counts it twice.
        const auto word = group_name.substr(group_name.find(':') + 1);
        keys.insert("plugin:" + word + "|" + command);
        ++per_group[word];
      }
    }
  }
  return per_group;
}

TEST_F(PermissionTables, ManifestsIterateInKeyOrder) {
  const auto names = keys_of(*manifests_);
  // Names sort as strings, so "core" comes before every "core:..." name it prefixes, and "log"
  // comes last.
  EXPECT_EQ(names,
            (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                     "core:resources", "core:tray", "core:webview", "core:window", "log"}));
  // The host's group data is the same list without the umbrella.
  Strings groups;
  for (const auto& group : host::command_groups()) {
    groups.emplace_back(group.manifest_name);
  }
  // Dropping the first name removes the umbrella, which sorts first.
  EXPECT_EQ(groups, Strings(names.begin() + 1, names.end()));
}

TEST_F(PermissionTables, UmbrellaHoldsOnlyItsDefaultList) {
  const auto& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.named_lists.empty());
  EXPECT_FALSE(core.scope_description.has_value());
  ASSERT_TRUE(core.default_list.has_value());
  // The umbrella names the group defaults in this fixed order, not in key order.
  EXPECT_EQ(core.default_list->members,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST_F(PermissionTables, EveryPermissionFollowsTheNamingRule) {
  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (const auto& [name, group] : *manifests_) {
    SCOPED_TRACE(name);
    // The umbrella also passes through this loop; it has no permissions, so only these list checks
    // apply to it.
    ASSERT_TRUE(group.default_list.has_value());
    EXPECT_EQ(group.default_list->identifier, "default");
    EXPECT_EQ(group.default_list->description, "");
    EXPECT_TRUE(group.named_lists.empty());
    EXPECT_FALSE(group.scope_description.has_value());

    // Each command has one allow- and one deny- permission, and "allow-" sorts before "deny-", so
    // the first half in key order are allows. A group of 8 keys gives half 4: indices 0–3 allow,
    // 4–7 deny.
    const auto half = group.permissions.size() / 2;
    std::size_t index = 0;
    for (const auto& [key, permission] : group.permissions) {
      SCOPED_TRACE(key);
      const bool allow = index++ < half;  // every allow- sorts before every deny-
      const std::string prefix = allow ? "allow-" : "deny-";
      ASSERT_TRUE(key.starts_with(prefix));
      EXPECT_EQ(permission.identifier, key);
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_EQ(permission.version, 0u);
      EXPECT_FALSE(permission.scopes_allowed.has_value());
      EXPECT_FALSE(permission.scopes_denied.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      const auto& named = allow ? permission.commands_allowed : permission.commands_denied;
      const auto& other = allow ? permission.commands_denied : permission.commands_allowed;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      std::string dashed = named.front();
      // Commands use underscores and keys use dashes, so set_as_windows_menu_for_nsapp must appear
      // as allow-set-as-windows-menu-for-nsapp.
      std::ranges::replace(dashed, '_', '-');
      EXPECT_EQ(key, prefix + dashed);
      if (allow) {
        ++commands;
        EXPECT_TRUE(group.permissions.contains("deny-" + dashed));
      }
    }
    permissions += group.permissions.size();
  }
  // 164 commands across all groups, each with an allow and a deny, give 328 permissions.
  EXPECT_EQ(commands, 164u);
  EXPECT_EQ(permissions, 328u);
}

TEST_F(PermissionTables, KeyAndListOrders) {
  // "allow-emit" sorts before "allow-emit-to" because a string sorts before its own extensions.
  EXPECT_EQ(keys_of(manifest("core:event").permissions),
            (Strings{"allow-emit", "allow-emit-to", "allow-listen", "allow-unlisten", "deny-emit",
                     "deny-emit-to", "deny-listen", "deny-unlisten"}));
  EXPECT_EQ(manifest("log").default_list->members, Strings{"allow-log"});
  EXPECT_EQ(keys_of(manifest("log").permissions), (Strings{"allow-log", "deny-log"}));

  // The shell-version command sorts last among the app commands, and its
  // permission sits third in the app's default list.
  const auto& app = manifest("core:app");
  // rbegin is the last key, which the half split makes a deny- entry, so its command sits in
  // commands_denied.
  EXPECT_EQ(app.permissions.rbegin()->second.commands_denied,
            Strings{std::string(weft::kShellVersionCommand)});
  EXPECT_EQ(app.default_list->members.at(2), "allow-weft-version");

  struct Ends {
    std::string group;
    std::size_t size;
    std::string first, last;
  };
  // Default lists keep their own order: core:event's list starts with allow-listen although
  // allow-emit sorts first. The sizes sum to 8+4+5+22+8+1+12+4+28 = 92, the grant's key count.
  const Ends ends[] = {
      {"core:app", 8, "allow-version", "allow-supports-multiple-windows"},
      {"core:event", 4, "allow-listen", "allow-emit-to"},
      {"core:image", 5, "allow-new", "allow-size"},
      {"core:menu", 22, "allow-new", "allow-set-icon"},
      {"core:path", 8, "allow-resolve-directory", "allow-is-absolute"},
      {"core:resources", 1, "allow-close", "allow-close"},
      {"core:tray", 12, "allow-new", "allow-set-show-menu-on-left-click"},
      {"core:webview", 4, "allow-get-all-webviews", "allow-internal-toggle-devtools"},
      {"core:window", 28, "allow-get-all-windows", "allow-internal-toggle-maximize"},
  };
  for (const auto& e : ends) {
    const auto& members = manifest(e.group).default_list->members;
    ASSERT_EQ(members.size(), e.size) << e.group;
    EXPECT_EQ(members.front(), e.first) << e.group;
    EXPECT_EQ(members.back(), e.last) << e.group;
  }
}

TEST_F(PermissionTables, UmbrellaResolvesToExactlyTheGrant) {
  std::set<std::string> resolved;
  // Each permission allows one command, so per_group equals the default-list sizes above. Their
  // sum of 92 equals the set size, which shows that no key is reached twice.
  const auto per_group = resolve_umbrella(*manifests_, resolved);
  EXPECT_EQ(per_group, (std::map<std::string, std::size_t>{{"app", 8},
                                                           {"event", 4},
                                                           {"image", 5},
                                                           {"menu", 22},
                                                           {"path", 8},
                                                           {"resources", 1},
                                                           {"tray", 12},
                                                           {"webview", 4},
                                                           {"window", 28}}));
  ASSERT_EQ(resolved.size(), 92u);
  const auto granted = keys_of(grant_->allowed);
  // Both sides are compared as ordered lists, so the grant must iterate its keys in the sorted
  // order a std::set gives.
  EXPECT_EQ(granted, Strings(resolved.begin(), resolved.end()));
}

TEST_F(PermissionTables, GrantCoversTheMainWindowOnLocalPagesOnly) {
  ASSERT_EQ(grant_->allowed.size(), 92u);
  EXPECT_EQ(grant_->allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(grant_->allowed.rbegin()->first, "plugin:window|title");
  for (const auto key : {"plugin:image|new", "plugin:menu|new", "plugin:tray|new",
                         "plugin:app|weft_version", "plugin:event|emit_to"}) {
    EXPECT_TRUE(grant_->allowed.contains(key)) << key;
  }
  // Every granted key has one entry, limited to local pages in windows matching "main". The log
  // command is absent because the umbrella does not name the log group.
  for (const auto& [key, entries] : grant_->allowed) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(key.starts_with("plugin:log|"));
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries.front();
    EXPECT_TRUE(std::holds_alternative<weft::LocalContext>(entry.execution_context));
    ASSERT_EQ(entry.window_patterns.size(), 1u);
    EXPECT_EQ(entry.window_patterns.front().source(), "main");
    EXPECT_TRUE(entry.webview_patterns.empty());
    EXPECT_FALSE(entry.scope_reference.has_value());
  }
  EXPECT_TRUE(grant_->denied.empty());
  EXPECT_TRUE(grant_->scopes_by_reference.empty());
  EXPECT_TRUE(grant_->group_scopes.empty());
  EXPECT_FALSE(grant_->app_commands_checked);
}

// Every known key and a few unknown ones, from every window label and both
// kinds of page: allowed exactly for the granted keys in "main" on a local page.
TEST_F(PermissionTables, AuthorityDecidesEveryKey) {
  std::set<std::string> expected;
  resolve_umbrella(*manifests_, expected);

  // The unknown keys probe exact matching: a misspelt command, a group outside the umbrella, a
  // wrong plugin word, a wrong case, a key not in plugin form, and the empty key.
  std::set<std::string> keys = {"plugin:window|nope",  "plugin:log|log", "plugin:core|title",
                                "plugin:window|Title", "garbage",        ""};
  for (const auto& [name, group] : *manifests_) {
    for (const auto& [identifier, permission] : group.permissions) {
      for (const auto& command : permission.commands_allowed) {
        keys.insert(weft::command_key(name, command));
      }
    }
  }
  // 164 known keys plus six extras, less "plugin:log|log", which command_key already produced for
  // the log group.
  ASSERT_EQ(keys.size(), 164u + 5u);  // "plugin:log|log" is already a known key

  const weft::PermissionAuthority authority(host::build_group_manifests(),
                                            host::build_main_window_grant());
  // The third origin has a local-looking URL but local false, so the verdict must turn on the flag
  // rather than the URL.
  const weft::CallOrigin origins[] = {
      {.local = true, .url = "weft://localhost/index.html"},
      {.local = false, .url = "https://example.com/index.html"},
      {.local = false, .url = "weft://localhost/index.html"},
  };
  std::size_t allowed = 0;
  for (const auto& key : keys) {
    // "Main" shows that window labels are matched case-sensitively.
    for (const std::string_view window : {"main", "Main", "other"}) {
      for (const auto& origin : origins) {
        const auto verdict = authority.check(weft::AccessRequest{
            .key = key, .window_label = window, .webview_label = "main", .origin = origin});
        // A key is allowed only when all three conditions hold. Across 169 keys, 3 labels and 3
        // origins that makes 1521 checks, of which 92 pass.
        const bool expect_allowed = origin.local && window == "main" && expected.contains(key);
        EXPECT_EQ(verdict.has_value(), expect_allowed)
            << key << " in " << window << " from " << (origin.local ? "local " : "remote ")
            << origin.url;
        if (!verdict) {
          // A refusal must name the key in its message; for the empty key find returns 0, so that
          // case always holds.
          EXPECT_NE(verdict.error().message.find(key), std::string::npos)
              << verdict.error().message;
        } else {
          ++allowed;
        }
      }
    }
  }
  EXPECT_EQ(allowed, 92u);
}

// permission_identifier prefixes the effect's word and turns each underscore into a dash.
TEST(PermissionIdentifier, TurnsUnderscoresIntoDashes) {
  EXPECT_EQ(host::permission_identifier(host::Effect::allow, "set_as_windows_menu_for_nsapp"),
            "allow-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(host::permission_identifier(host::Effect::deny, "log"), "deny-log");
}

}  // namespace
