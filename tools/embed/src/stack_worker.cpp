/*
 * Runs callers' tasks on one pthread, created on first use with a chosen stack size. run stores a
 * pointer to the caller's function under mutex_, wakes the worker, and waits on the same condition
 * variable until the worker clears task_. callers_ admits one caller at a time. The destructor
 * sets stopping_, wakes the worker and joins it.
 */
#include "stack_worker.hpp"

#include <cstring>
#include <string>

namespace kestrel::embed {

namespace {

// Marks the worker thread, so that run called from inside a task runs the task inline instead of
// waiting on itself.
thread_local const void* current_worker = nullptr;

}  // namespace

StackWorker::~StackWorker() {
  {
    const std::lock_guard lock(mutex_);
    // A worker that never started has no thread to join.
    if (!started_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  pthread_join(thread_, nullptr);
}

void* StackWorker::loop(void* arg) {
  auto* self = static_cast<StackWorker*>(arg);
  current_worker = self;
  std::unique_lock lock(self->mutex_);
  while (true) {
    self->wake_.wait(lock, [&] { return self->stopping_ || self->task_ != nullptr; });
    // A pending task is checked first, so it runs before a stop is honoured.
    if (self->task_ == nullptr) return nullptr;
    (*self->task_)();
    self->task_ = nullptr;
    self->wake_.notify_all();
  }
}

// Called with mutex_ held.
weft::Result<void> StackWorker::start() {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return weft::fail(std::strerror(rc));
  int rc = pthread_attr_setstacksize(&attr, stack_);
  if (rc == 0) rc = pthread_create(&thread_, &attr, loop, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return weft::fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  }
  // The system keeps the first 15 bytes of a thread's name.
  pthread_setname_np(thread_, name_.substr(0, 15).c_str());
  started_ = true;
  return {};
}

weft::Result<void> StackWorker::run(const std::function<void()>& body) {
  if (current_worker == this) {
    body();
    return {};
  }
  const std::lock_guard one_at_a_time(callers_);
  std::unique_lock lock(mutex_);
  if (!started_) {
    if (auto started = start(); !started) return started;
  }
  // Storing the address is enough because the caller blocks below until the task has finished.
  task_ = &body;
  wake_.notify_all();
  wake_.wait(lock, [&] { return task_ == nullptr; });
  return {};
}

}  // namespace kestrel::embed
