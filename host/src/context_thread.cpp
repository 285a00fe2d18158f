// The context creation thread: a named thread with an explicit stack,
// joined without time-out.
#include <pthread.h>

#include <cstring>
#include <memory>

#include "host/app.hpp"
#include "host/static_web_files.hpp"

namespace host {

namespace {

struct ThreadStart {
  std::string name;
  StartUp::Body body;
};

void* thread_main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  // Linux keeps 15 bytes of a thread's name; reports use the full one.
  const std::string shown = start->name.substr(0, 15);
  pthread_setname_np(pthread_self(), shown.c_str());
  start->body();
  return nullptr;
}

weft::Result<void> run_named_thread(std::string_view name, std::size_t stack, StartUp::Body body) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return weft::fail(std::strerror(rc));
  int rc = pthread_attr_setstacksize(&attr, stack);
  pthread_t thread{};
  auto* start = new ThreadStart{std::string(name), std::move(body)};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    return weft::fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  }
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace

HostContext context_thread_entry(EmbeddedWebFiles files) {
  return build_app_context(std::move(files));
}

StartUp StartUp::production() {
  return StartUp{
      .run_thread = run_named_thread,
      .build_context = context_thread_entry,
      .run_shell =
          [](weft::Builder builder, HostContext context) {
            return weft::run(std::move(builder), std::move(context));
          },
      .embedded_files = [] { return static_web_files(); },
  };
}

}  // namespace host
