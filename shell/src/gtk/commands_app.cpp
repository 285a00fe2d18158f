// The application group: what the program and this shell report of themselves.
#include <array>

#include "gtk/command_table.hpp"
#include "weft/app.hpp"

namespace weft::gtk {

namespace {

Result<JsValue> version(const Call& c) {
  return js_string(c.js, c.app.context().package_info.version.to_string());
}

Result<JsValue> name(const Call& c) { return js_string(c.js, c.app.context().package_info.name); }

Result<JsValue> identifier(const Call& c) {
  return js_string(c.js, c.app.context().configuration.identifier);
}

Result<JsValue> shell_version(const Call& c) { return js_string(c.js, kShellVersion); }

// Not installed from a package format this shell recognises.
Result<JsValue> bundle_type(const Call& c) { return js_null(c.js); }

Result<JsValue> supports_multiple_windows(const Call& c) { return js_bool(c.js, true); }

constexpr std::array kCommands = {
    Command{"bundle_type", bundle_type},
    Command{"identifier", identifier},
    Command{"name", name},
    Command{"supports_multiple_windows", supports_multiple_windows},
    Command{"version", version},
    Command{kShellVersionCommand, shell_version},
};
static_assert(sorted_by_name(kCommands));
static_assert(names_are(kCommands, carried_out::kApp));

}  // namespace

std::span<const Command> app_commands() { return kCommands; }

}  // namespace weft::gtk
