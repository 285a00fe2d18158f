#include "weft/stack_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace weft {

namespace {

thread_local const void* current_worker = nullptr;

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  const std::string shown = start->name.substr(0, 15);
  pthread_setname_np(pthread_self(), shown.c_str());
  start->body();
  return nullptr;
}

// Starts `entry(arg)` on a thread with `stack` bytes of stack.
Result<pthread_t> start_thread(std::size_t stack, void* (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return fail(std::strerror(rc));
  int rc = pthread_attr_setstacksize(&attr, stack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  }
  return thread;
}

static_assert(std::is_same_v<pthread_t, unsigned long>, "StackWorker keeps the thread as one");

}  // namespace

Result<void> run_on_stack(std::string_view name, std::size_t stack, std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(std::string(name), std::move(body));
  const auto thread = start_thread(stack, thread_main, start.get());
  if (!thread) return std::unexpected(thread.error());
  start.release();  // the thread owns it now
  pthread_join(*thread, nullptr);
  return {};
}

StackWorker::~StackWorker() {
  {
    const std::lock_guard lock(mutex_);
    if (!started_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  pthread_join(static_cast<pthread_t>(thread_), nullptr);
}

void* StackWorker::loop(void* arg) {
  auto* self = static_cast<StackWorker*>(arg);
  current_worker = self;
  std::unique_lock lock(self->mutex_);
  while (true) {
    self->wake_.wait(lock, [&] { return self->stopping_ || self->task_ != nullptr; });
    if (self->task_ == nullptr) return nullptr;
    (*self->task_)();
    self->task_ = nullptr;
    self->wake_.notify_all();
  }
}

Result<void> StackWorker::run(const std::function<void()>& body) {
  if (current_worker == this) {
    body();
    return {};
  }
  const std::lock_guard one_at_a_time(callers_);
  std::unique_lock lock(mutex_);
  if (!started_) {
    const auto thread = start_thread(stack_, loop, this);
    if (!thread) return std::unexpected(thread.error());
    pthread_setname_np(*thread, name_.substr(0, 15).c_str());
    thread_ = *thread;
    started_ = true;
  }
  task_ = &body;
  wake_.notify_all();
  wake_.wait(lock, [&] { return task_ == nullptr; });
  return {};
}

}  // namespace weft
