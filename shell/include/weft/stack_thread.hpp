#pragma once
// A thread with a stack of a given size, for work that recurses deeply.
#include <cstddef>
#include <functional>
#include <string_view>

#include "weft/error.hpp"

namespace weft {

// Runs `body` on a new thread with `stack` bytes of stack, named `name`
// (the system keeps its first 15 bytes), and waits without time-out until
// it has ended. Fails with the system's reason when the thread cannot be
// made; `body` has not run then.
Result<void> run_on_stack(std::string_view name, std::size_t stack, std::function<void()> body);

}  // namespace weft
