#pragma once
// Errors as values: every fallible shell call returns Result<T>.
#include <expected>
#include <string>
#include <utility>

namespace weft {

struct Error {
  std::string message;
  // The descriptive form used in fatal reports.
  [[nodiscard]] const std::string& describe() const noexcept { return message; }
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace weft
