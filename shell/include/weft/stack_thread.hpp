#pragma once
// A thread with a stack of a given size, for work that recurses deeply.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "weft/error.hpp"

namespace weft {

// Runs `body` on a new thread with `stack` bytes of stack, named `name`
// (the system keeps its first 15 bytes), and waits without time-out until
// it has ended. Fails with the system's reason when the thread cannot be
// made; `body` has not run then.
Result<void> run_on_stack(std::string_view name, std::size_t stack, std::function<void()> body);

// One long-lived thread with a stack of a given size that runs tasks for
// its callers, one at a time: for many short tasks that each may recurse
// deeply, where a thread per task would cost more than the task.
class StackWorker {
 public:
  StackWorker(std::string_view name, std::size_t stack) : name_(name), stack_(stack) {}
  StackWorker(const StackWorker&) = delete;
  StackWorker& operator=(const StackWorker&) = delete;
  ~StackWorker();  // waits for the thread to end

  // Runs `body` on the worker (started on first use) and waits for it; on
  // the worker itself, runs it at once. Fails with the system's reason when
  // the thread cannot be made; `body` has not run then.
  Result<void> run(const std::function<void()>& body);

 private:
  static void* loop(void* self);

  std::string name_;
  std::size_t stack_;
  std::mutex callers_;  // one task at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* task_ = nullptr;
  bool started_ = false;
  bool stopping_ = false;
  unsigned long thread_ = 0;
};

}  // namespace weft
