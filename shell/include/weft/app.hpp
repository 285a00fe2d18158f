#pragma once
// Building and running a shell application.
#include <functional>
#include <string_view>

#include "weft/context.hpp"
#include "weft/error.hpp"

namespace weft {

// The command that reports the shell's own version, and that version.
inline constexpr std::string_view kShellVersionCommand = "weft_version";
inline constexpr std::string_view kShellVersion = "0.1.0";
// The private origin the embedded files are served from.
inline constexpr std::string_view kPrivateScheme = "weft";
inline constexpr std::string_view kPrivateOrigin = "weft://localhost";

// A running application, as hooks see it.
class App {
 public:
  virtual ~App() = default;
  [[nodiscard]] virtual const HostContext& context() const = 0;
};

using SetupHook = std::function<Result<void>(App&)>;

class Builder {
 public:
  Builder();  // the shell's defaults, including a default setup hook
  // Replaces the current setup hook; the old one is discarded.
  Builder& setup(SetupHook hook) &;
  Builder&& setup(SetupHook hook) &&;
  [[nodiscard]] SetupHook take_setup() && { return std::move(setup_); }

 private:
  SetupHook setup_;
};

// Builds the application from the context and runs the event loop on the
// calling thread. Ends the process with exit code 0 once the last window
// has closed; returns an error when the application cannot be built or
// started (no display, for one).
Result<void> run(Builder builder, HostContext context);

}  // namespace weft
