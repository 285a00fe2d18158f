/*
 * Compiles glob patterns and decides whether a command call is allowed. A call passes if it is the
 * channel fetch command, or if the command is not denied and at least one allow entry fits. An
 * entry fits when its execution context matches the caller's origin and a window or webview
 * pattern matches the caller's labels. Anything else is refused, with a message naming the caller.
 * Helpers also build command keys and split permission references.
 */
#include "weft/permissions.hpp"

#include <fnmatch.h>

#include <algorithm>

namespace weft {

namespace {

// A pattern with none of these characters is compared as plain text and never reaches fnmatch.
constexpr std::string_view kGlobSpecials = "*?[\\";

// fnmatch reads C strings, so neither side may hold a NUL byte.
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string describe_request(const AccessRequest& request) {
  std::string text = "window \"";
  text.append(request.window_label).append("\", webview \"").append(request.webview_label);
  if (request.origin.local) {
    text.append("\", local page");
  } else {
    text.append("\", remote page \"").append(request.origin.url).append("\"");
  }
  return text;
}

bool context_fits(const ExecutionContext& context, const CallOrigin& origin) {
  if (std::holds_alternative<LocalContext>(context)) {
    return origin.local;
  }
  const auto& remote = std::get<RemoteContext>(context);
  // A remote entry with no URL pattern fits no call.
  return !origin.local && remote.pattern != nullptr && remote.pattern->matches(origin.url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(
      patterns, [label](const GlobPattern& pattern) { return pattern.matches(label); });
}

bool entry_fits(const GrantEntry& entry, const AccessRequest& request) {
  // Either label matching is enough; the window and webview patterns are alternatives.
  return context_fits(entry.execution_context, request.origin) &&
         (any_matches(entry.window_patterns, request.window_label) ||
          any_matches(entry.webview_patterns, request.webview_label));
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view source) {
  if (has_nul(source)) {
    return fail("glob pattern holds a NUL byte");
  }
  // Count the backslashes that end the pattern: an odd run leaves the last
  // one escaping nothing, and fnmatch would then never match at all.
  const auto last_other = source.find_last_not_of('\\');
  // "ab\" gives size 3 and last_other 1, so trailing is 1, which is odd and refused; a pattern
  // made only of backslashes counts them all.
  const auto trailing = source.size() - (last_other == std::string_view::npos ? 0 : last_other + 1);
  if (trailing % 2 == 1) {
    return fail("glob pattern \"" + std::string(source) + "\" ends in a lone backslash");
  }
  const bool literal = source.find_first_of(kGlobSpecials) == std::string_view::npos;
  return GlobPattern(std::string(source), literal);
}

bool GlobPattern::matches(std::string_view text) const {
  if (literal_) {
    return text == source_;
  }
  if (has_nul(text)) {
    return false;
  }
  // Flags are 0, so "*" also matches across "/".
  return fnmatch(source_.c_str(), std::string(text).c_str(), 0) == 0;
}

Result<std::shared_ptr<const UrlPattern>> UrlPattern::compile(std::string_view source) {
  auto glob = GlobPattern::compile(source);
  if (!glob) {
    return fail("URL pattern: " + glob.error().message);
  }
  return std::make_shared<const UrlPattern>(std::move(*glob));
}

bool UrlPattern::matches(std::string_view url) const { return glob_.matches(url); }

PermissionAuthority::PermissionAuthority(GroupManifestMap manifests, CommandGrant grant)
    : manifests_(std::move(manifests)), grant_(std::move(grant)) {}

Result<void> PermissionAuthority::check(const AccessRequest& request) const {
  // Exempt before any lookup, whatever the tables say.
  if (request.key == kChannelFetchCommand) {
    return {};
  }
  // std::map<std::string, ...> has no transparent lookup; one copy of the key
  // serves both tables.
  const std::string key(request.key);
  // Checked first, so a denial beats any allow entry for the same key.
  if (grant_.denied.contains(key)) {
    return fail("command " + key + " denied on " + describe_request(request));
  }
  if (const auto found = grant_.allowed.find(key); found != grant_.allowed.end()) {
    if (std::ranges::any_of(found->second, [&request](const GrantEntry& entry) {
          return entry_fits(entry, request);
        })) {
      return {};
    }
  }
  // A key with no entries, or with no entry that fits, is refused by default.
  return fail("command " + key + " not allowed on " + describe_request(request));
}

std::string command_key(std::string_view manifest_name, std::string_view command) {
  constexpr std::string_view kCorePrefix = "core:";
  if (manifest_name.starts_with(kCorePrefix)) {
    manifest_name.remove_prefix(kCorePrefix.size());
  }
  std::string key = "plugin:";
  // "core:window" with "close" gives "plugin:window|close"; "fs" with "read" gives
  // "plugin:fs|read". Only one "core:" prefix is removed.
  key.append(manifest_name).append("|").append(command);
  return key;
}

PermissionReference split_permission_reference(std::string_view member) noexcept {
  const auto colon = member.rfind(':');
  if (colon == std::string_view::npos) {
    return {.manifest = {}, .identifier = member};
  }
  // Splits at the last colon: "core:window:allow-close" gives manifest "core:window" and
  // identifier "allow-close". Both are views into member, which must outlive them.
  return {.manifest = member.substr(0, colon), .identifier = member.substr(colon + 1)};
}

}  // namespace weft
