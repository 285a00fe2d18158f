/*
 * A web address split into its parts; parse builds one from text, and to_string turns it back into
 * text.
 */
#pragma once
// A parsed web address.
#include <optional>
#include <string>
#include <string_view>

#include "weft/error.hpp"

namespace weft {

struct Url {
  std::string scheme;
  std::string host;
  std::optional<int> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  static Result<Url> parse(std::string_view text);
  [[nodiscard]] std::string to_string() const;
};

}  // namespace weft
