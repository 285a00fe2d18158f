#pragma once
// Semantic Versioning 2.0.0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "weft/error.hpp"

namespace weft {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;     // dot-separated identifiers
  std::vector<std::string> build_metadata;  // dot-separated identifiers

  // Exactly the grammar at semver.org; numbers beyond 64 bits are errors.
  // On failure the message reads `invalid version "<text>": <reason>`.
  static Result<Version> parse(std::string_view text);
  // The canonical text; for a parsed version, exactly the text it came from.
  [[nodiscard]] std::string to_string() const;
  friend bool operator==(const Version&, const Version&) = default;
};

}  // namespace weft
