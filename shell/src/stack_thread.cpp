/*
 * Runs a function on a new named POSIX thread with a chosen stack size and blocks until it
 * returns. run_on_stack puts the name and body in a heap ThreadStart, start_thread creates the
 * thread, and thread_main takes ownership, sets the name and runs the body. If creation fails the
 * ThreadStart stays with run_on_stack and is freed there.
 */
#include "weft/stack_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace weft {

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  // Linux thread names hold at most 15 characters plus the terminator, so longer names are cut.
  const std::string shown = start->name.substr(0, 15);
  pthread_setname_np(pthread_self(), shown.c_str());
  start->body();
  return nullptr;
}

// Starts `entry(arg)` on a thread with `stack` bytes of stack.
Result<pthread_t> start_thread(std::size_t stack, void* (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return fail(std::strerror(rc));
  // rc carries the first failure forward, and the attributes are destroyed on every path after a
  // successful init.
  int rc = pthread_attr_setstacksize(&attr, stack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  }
  return thread;
}

}  // namespace

Result<void> run_on_stack(std::string_view name, std::size_t stack, std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(std::string(name), std::move(body));
  const auto thread = start_thread(stack, thread_main, start.get());
  if (!thread) return std::unexpected(thread.error());
  start.release();  // the thread owns it now
  // Joining here means body has finished before run_on_stack returns.
  pthread_join(*thread, nullptr);
  return {};
}

}  // namespace weft
