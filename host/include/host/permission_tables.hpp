#pragma once
// The command groups of the shell, their permissions, and the grant of
// the main window. Fixed data; built once per start.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "weft/permissions.hpp"

namespace host {

// One command group as data: its commands and its default list, from which
// the permissions follow by the naming rule.
struct CommandGroup {
  std::string_view manifest_name;                  // "core:window"
  std::span<const std::string_view> commands;      // key order
  std::span<const std::string_view> default_list;  // list order
};

// The umbrella manifest, whose default list names the groups' default lists.
inline constexpr std::string_view kUmbrellaManifest = "core";
// The only window the grant covers.
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kAllowPrefix = "allow-";
inline constexpr std::string_view kDenyPrefix = "deny-";

std::span<const CommandGroup> command_groups() noexcept;  // key order, without "core"
std::span<const std::string_view> umbrella_default_list() noexcept;

// What a permission does with its one command.
enum class Effect : std::uint8_t { allow, deny };

// The permission of `command` with that effect: kAllowPrefix or kDenyPrefix,
// then the command name with every "_" turned into "-".
std::string permission_identifier(Effect effect, std::string_view command);

weft::GroupManifestMap build_group_manifests();
// Every command the umbrella default list resolves to, for the main window
// on a local page.
weft::CommandGrant build_main_window_grant();

}  // namespace host
