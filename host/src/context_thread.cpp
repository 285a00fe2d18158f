// The context creation thread: a named thread with an explicit stack,
// joined without time-out.
#include "host/app.hpp"
#include "host/static_web_files.hpp"
#include "weft/stack_thread.hpp"

namespace host {

HostContext context_thread_entry(EmbeddedWebFiles files) {
  return build_app_context(std::move(files));
}

StartUp StartUp::production() {
  return StartUp{
      .run_thread = weft::run_on_stack,
      .build_context = context_thread_entry,
      .run_shell =
          [](weft::Builder builder, HostContext context) {
            return weft::run(std::move(builder), std::move(context));
          },
      .embedded_files = [] { return static_web_files(); },
  };
}

}  // namespace host
