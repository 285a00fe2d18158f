#pragma once
// The entry point of the built-in commands this shell carries out.
#include <string>
#include <string_view>

#include "weft/bridge.hpp"
#include "weft/error.hpp"

namespace weft::gtk {

class AppImpl;
struct WindowHandle;

// Runs one allowed built-in command for a page of `caller`. `args_json` is
// the call's arguments as JSON text ("null" or empty when absent); the
// result is JSON text. Commands this shell does not carry out give an error.
Result<std::string> run_command(AppImpl& app, const WindowHandle& caller, const CommandKey& key,
                                std::string_view args_json);

}  // namespace weft::gtk
