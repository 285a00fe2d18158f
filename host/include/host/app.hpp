#pragma once
// Start-up of the program: the entry, the run function and the building of
// the application context on a thread of its own.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/embedded_web_files.hpp"
#include "weft/app.hpp"
#include "weft/context.hpp"

namespace host {

using HostContext = weft::HostContext;

// The thread that builds the context: its name (the shell's name second)
// and its stack, eight times the main thread's.
inline constexpr std::string_view kContextThreadName = "make weft generated context";
inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

inline constexpr std::string_view kThreadStartFailure = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kContextFailedLine =
    "the weft generated context failed fatally while being created\n";
inline constexpr std::string_view kRunFailure = "error while running weft application";
inline constexpr int kFailureExitCode = 101;

// A failure that abandons the work of the thread it happens on.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

HostContext build_app_context(EmbeddedWebFiles files);
HostContext context_thread_entry(EmbeddedWebFiles files);

// What run_app relies on; production passes the real ones, tests their own.
struct StartUp {
  using Body = std::function<void()>;
  // Starts a named thread with the given stack and joins it; an error when
  // the thread cannot be created.
  std::function<weft::Result<void>(std::string_view name, std::size_t stack, Body body)> run_thread;
  std::function<HostContext(EmbeddedWebFiles)> build_context;
  std::function<weft::Result<void>(weft::Builder, HostContext)> run_shell;
  std::function<EmbeddedWebFiles()> embedded_files;

  static StartUp production();
};

void run_app();
void run_app(const StartUp& start);

// The standard start-up around run_app: exit code 0 on return, 101 after a
// fatal error, with its report on standard error. Running out of memory, on
// either thread, is no fatal error: std::terminate reports it and aborts.
int program_entry();
int program_entry(const StartUp& start);

// One line on standard error, written whole or lost (no standard error).
void write_stderr(std::string_view text) noexcept;
// The report of a fatal error on the named thread.
void report_fatal(std::string_view thread, std::string_view message) noexcept;

}  // namespace host
