#pragma once
// Permission records of the shell's built-in commands and the authority
// that checks each command request against them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "weft/error.hpp"

namespace weft {

// Serialized JSON text; no record of the host's tables carries one.
using JsonValue = std::string;

// std::string compares bytes as unsigned char, the shorter key first on a
// common prefix: exactly the key order the tables need.
template <typename V>
using OrderedMap = std::map<std::string, V>;

struct CommandPermission {
  std::string identifier;
  std::optional<std::string> description;
  std::uint64_t version = 0;  // zero: absent
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::vector<JsonValue>> scopes_allowed;
  std::optional<std::vector<JsonValue>> scopes_denied;
  std::optional<std::vector<std::uint8_t>> platforms;
};

struct PermissionList {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // in the order given, not key order
};

struct CommandGroupManifest {
  std::optional<PermissionList> default_list;
  OrderedMap<CommandPermission> permissions;
  OrderedMap<PermissionList> named_lists;
  std::optional<JsonValue> scope_description;
};

using GroupManifestMap = OrderedMap<CommandGroupManifest>;

// A compiled glob pattern kept beside its source text: fnmatch(3) rules
// with no flags ("*", "?", "[...]", backslash escapes), case-sensitive.
class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view source);
  [[nodiscard]] bool matches(std::string_view text) const;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  GlobPattern(std::string source, bool literal) : source_(std::move(source)), literal_(literal) {}
  std::string source_;
  bool literal_ = false;  // no special characters: plain comparison
};

// A compiled URL pattern for remote execution contexts, shared between
// entries that use the same pattern: a glob over the whole URL.
class UrlPattern {
 public:
  static Result<std::shared_ptr<const UrlPattern>> compile(std::string_view source);
  [[nodiscard]] bool matches(std::string_view url) const;
  [[nodiscard]] const std::string& source() const noexcept { return glob_.source(); }

  explicit UrlPattern(GlobPattern glob) : glob_(std::move(glob)) {}

 private:
  GlobPattern glob_;
};

struct LocalContext {};
struct RemoteContext {
  std::string source;
  std::shared_ptr<const UrlPattern> pattern;
};
using ExecutionContext = std::variant<LocalContext, RemoteContext>;

struct GrantEntry {
  ExecutionContext execution_context;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_reference;
};

struct CommandGrant {
  OrderedMap<std::vector<GrantEntry>> allowed;
  OrderedMap<std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, std::vector<JsonValue>> scopes_by_reference;
  OrderedMap<std::vector<JsonValue>> group_scopes;
  bool app_commands_checked = false;
};

// Where the calling page comes from, as the engine reports it.
struct CallOrigin {
  bool local = false;  // served from the private origin
  std::string url;     // the page's address
};

struct AccessRequest {
  std::string_view key;  // "plugin:window|title"
  std::string_view window_label;
  std::string_view webview_label;
  CallOrigin origin;
};

// The key of the shell's own channel-data fetch command; every page may
// call it, whatever the grant says, since the bridge itself depends on it.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__weft|fetch_channel_data";

// Decides each command request. Immutable once built; check() only reads.
class PermissionAuthority {
 public:
  PermissionAuthority(GroupManifestMap manifests, CommandGrant grant);

  // Success, or the refusal's wording. A key in `denied` is
  // refused whatever its entries say; otherwise one entry of `allowed` must
  // fit both the page's origin and the window or webview label.
  [[nodiscard]] Result<void> check(const AccessRequest& request) const;

  // Read-only views; the shell keeps them for the lifetime of the app.
  [[nodiscard]] const GroupManifestMap& manifests() const noexcept { return manifests_; }
  [[nodiscard]] const CommandGrant& grant() const noexcept { return grant_; }

 private:
  GroupManifestMap manifests_;
  CommandGrant grant_;
};

// "plugin:" + group word + "|" + command; the group word is the manifest
// name without a leading "core:".
std::string command_key(std::string_view manifest_name, std::string_view command);

// A member of a permission list: a plain identifier of the list's own
// manifest ("allow-version"), or "<manifest>:<identifier>" split at the last
// colon ("core:app:default"). `manifest` is empty for a plain identifier.
struct PermissionReference {
  std::string_view manifest;
  std::string_view identifier;
};
PermissionReference split_permission_reference(std::string_view member) noexcept;

}  // namespace weft
