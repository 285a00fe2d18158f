#pragma once
// The entry point of the built-in commands this shell carries out.
#include <jsc/jsc.h>

#include <string>

#include "weft/bridge.hpp"
#include "weft/error.hpp"

namespace weft::gtk {

class AppImpl;
struct WindowHandle;

// Runs one allowed built-in command for a page of `caller`. `args` is the
// call's arguments as parsed in command_context() (null or undefined when
// absent); the result is JSON text. Commands this shell does not carry out
// give an error.
Result<std::string> run_command(AppImpl& app, const WindowHandle& caller, const CommandKey& key,
                                JSCValue* args);

}  // namespace weft::gtk
