#pragma once
// One long-lived thread with a stack of a given size that runs tasks for
// its callers, one at a time: for many short tasks that each may recurse
// deeply, where a thread per task would cost more than the task.
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "weft/error.hpp"

namespace kestrel::embed {

class StackWorker {
 public:
  StackWorker(std::string_view name, std::size_t stack) : name_(name), stack_(stack) {}
  StackWorker(const StackWorker&) = delete;
  StackWorker& operator=(const StackWorker&) = delete;
  ~StackWorker();  // waits for the thread to end

  // Runs `body` on the worker (started on first use) and waits for it; on
  // the worker itself, runs it at once. Fails with the system's reason when
  // the thread cannot be made; `body` has not run then.
  weft::Result<void> run(const std::function<void()>& body);

 private:
  static void* loop(void* self);
  weft::Result<void> start();

  std::string name_;
  std::size_t stack_;
  std::mutex callers_;  // one task at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* task_ = nullptr;
  bool started_ = false;
  bool stopping_ = false;
  pthread_t thread_{};
};

}  // namespace kestrel::embed
