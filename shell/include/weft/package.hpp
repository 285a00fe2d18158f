#pragma once
// What the shell knows of the packaged program, and its default icon.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "weft/version.hpp"

namespace weft {

struct AppPackageInfo {
  std::string name;
  Version version;
  std::string_view authors;       // constant text, not copied
  std::string_view description;   // constant text, not copied
  std::string_view package_name;  // constant text, not copied
};

// 32-bit RGBA pixels, top row first, not premultiplied. A view of
// constant data, never copied.
struct Image {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using DefaultWindowIcon = Image;

}  // namespace weft
