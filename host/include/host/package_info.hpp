#pragma once
// The packaged program's identity and its default window icon.
#include <string_view>

#include "weft/package.hpp"
#include "weft/version.hpp"

namespace host {

// The product's name, version, authors, description and package name.
// The three constant texts are views of static data.
// Throws std::runtime_error when the version text does not parse: the
// program cannot start without a valid version, and the caller turns the
// exception into the fatal start-up report.
weft::AppPackageInfo build_package_info();

// Parses a package version; throws std::runtime_error with a message of the
// form `invalid package version "<text>": <reason>` when it is invalid.
weft::Version parse_package_version(std::string_view text);

// The built-in 32 x 32 RGBA icon (not premultiplied), drawn at build time.
// A view of constant data: nothing is decoded or copied.
weft::DefaultWindowIcon default_window_icon() noexcept;

}  // namespace host
