// From a command key to its handler: the group, then the command, each
// found by binary search in a constant table.
#include "gtk/commands.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "gtk/command_table.hpp"

namespace weft::gtk {

namespace {

struct Group {
  std::string_view name;
  std::span<const Command> (*commands)();
};

constexpr std::array kGroups = {
    Group{"app", app_commands},
    Group{"webview", webview_commands},
    Group{"window", window_commands},
};
static_assert(sorted_by_name(kGroups));
static_assert(std::ranges::equal(kGroups, kCarriedOutCommands, {}, &Group::name,
                                 &CarriedOutGroup::name));

// The arguments of a command that acts on one window.
struct TargetArgs {
  std::optional<std::string> label;  // absent: the caller's window
};

Result<TargetArgs> target_args(JSCValue* args) {
  auto label = string_member(args, "label");
  if (!label) return std::unexpected(label.error());
  return TargetArgs{std::move(*label)};
}

const Command* find_command(const CommandKey& key) {
  const Group* group = find_by_name<Group>(kGroups, key.group);
  return group ? find_by_name(group->commands(), key.command) : nullptr;
}

}  // namespace

Result<const WindowHandle*> target_window(const Call& call) {
  auto args = target_args(call.args);
  if (!args) return std::unexpected(args.error());
  if (!args->label) return &call.caller;
  for (const auto& w : call.app.windows())
    if (w.label == *args->label) return &w;
  return fail("no window labelled \"" + *args->label + "\"");
}

Result<std::string> run_command(AppImpl& app, const WindowHandle& caller, const CommandKey& key,
                                JSCValue* args) {
  const Command* command = find_command(key);
  if (!command) {
    std::string name(key.group);
    name.append("|").append(key.command);
    return fail("command plugin:" + name + " is not carried out by this shell");
  }
  auto result = command->run(Call{app, caller, args, command_context()});
  if (!result) return std::unexpected(result.error());
  return to_json(result->get());
}

}  // namespace weft::gtk
