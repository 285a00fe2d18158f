/*
 * Builds the package identity from shared constants, parsing the version text on each call, so a
 * bad text throws std::runtime_error with a message that names the package. The default window
 * icon is a view over a build-time RGBA array whose size is checked while compiling; nothing is
 * decoded.
 */
#include "host/package_info.hpp"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/host_settings.hpp"

namespace host::generated {
// Written by the icon generator at build time (tools/icon).
extern const std::uint8_t kDefaultWindowIconRgba[4096];
}  // namespace host::generated

namespace host {
namespace {

constexpr std::string_view kAuthors = "Tiller For SMEs";
constexpr std::string_view kDescription =
    "Multi-industry project management hub \u2014 offline desktop app";
constexpr std::string_view kPackageName = "kestrel-open";

constexpr std::uint32_t kIconSide = 32;
// The build fails unless the array holds exactly 32 by 32 pixels of four bytes each.
static_assert(sizeof(generated::kDefaultWindowIconRgba) == kIconSide * kIconSide * 4);

}  // namespace

weft::Version parse_package_version(std::string_view text) {
  auto parsed = weft::Version::parse(text);
  if (!parsed) {
    // The parser says `invalid version "<text>": <reason>`; name it as the
    // package's version.
    constexpr std::string_view kPrefix = "invalid version ";
    std::string_view message = parsed.error().describe();
    // E.g. `invalid version "x": bad` becomes `invalid package version "x": bad`; a message in any
    // other form is kept whole after a colon.
    if (message.starts_with(kPrefix)) {
      message.remove_prefix(kPrefix.size());
      throw std::runtime_error("invalid package version " + std::string(message));
    }
    throw std::runtime_error("invalid package version: " + std::string(message));
  }
  return *std::move(parsed);
}

weft::AppPackageInfo build_package_info() {
  return weft::AppPackageInfo{
      .name = std::string(kProductName),
      .version = parse_package_version(std::string(kVersionText)),
      .authors = kAuthors,
      .description = kDescription,
      .package_name = kPackageName,
  };
}

weft::DefaultWindowIcon default_window_icon() noexcept {
  return weft::DefaultWindowIcon{
      .rgba = std::span<const std::uint8_t>(generated::kDefaultWindowIconRgba),
      .width = kIconSide,
      .height = kIconSide,
  };
}

}  // namespace host
