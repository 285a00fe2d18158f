#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "host/app.hpp"

namespace host {

void write_stderr(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;  // no standard error: the text is lost, the write counts as done
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void report_fatal(std::string_view thread, std::string_view message) noexcept {
  try {
    std::string line = "thread '";
    line.append(thread).append("' failed fatally: ").append(message).append("\n");
    write_stderr(line);
  } catch (...) {
    write_stderr("fatal error\n");
  }
}

void run_app() { run_app(StartUp::production()); }

void run_app(const StartUp& start) {
  weft::Builder builder;
  builder.setup([](weft::App&) -> weft::Result<void> { return {}; });

  EmbeddedWebFiles files = start.embedded_files();

  // The one slot the two threads share: written by the context thread
  // before it ends, read here only after the join.
  std::optional<HostContext> context;
  bool failed = false;
  auto started = start.run_thread(kContextThreadName, kContextThreadStackBytes, [&] {
    try {
      context.emplace(start.build_context(std::move(files)));
    } catch (const std::bad_alloc&) {
      std::terminate();  // out of memory is no start failure: the standard abort
    } catch (const std::exception& e) {
      report_fatal(kContextThreadName, e.what());
      failed = true;
    } catch (...) {
      report_fatal(kContextThreadName, "unknown failure");
      failed = true;
    }
  });
  if (!started) {
    throw FatalError(std::string(kThreadStartFailure) + ": " + started.error().describe());
  }
  if (failed || !context) {
    write_stderr(kContextFailedLine);
    std::_Exit(kFailureExitCode);
  }

  if (auto ran = start.run_shell(std::move(builder), std::move(*context)); !ran) {
    throw FatalError(std::string(kRunFailure) + ": " + ran.error().describe());
  }
}

int program_entry() { return program_entry(StartUp::production()); }

int program_entry(const StartUp& start) {
  try {
    run_app(start);
    return 0;
  } catch (const std::bad_alloc&) {
    std::terminate();  // out of memory is no start failure: the standard abort
  } catch (const std::exception& e) {
    report_fatal("main", e.what());
  } catch (...) {
    report_fatal("main", "unknown failure");
  }
  return kFailureExitCode;
}

}  // namespace host
