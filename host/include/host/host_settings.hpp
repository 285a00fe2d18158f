/*
 * The product's name, version text and identifier, shared by the settings and package builders,
 * and the settings builder itself.
 */
#pragma once
#include <string_view>

#include "weft/settings.hpp"

namespace host {

inline constexpr std::string_view kProductName = "Tiller Production";
inline constexpr std::string_view kVersionText = "1.0.0";
inline constexpr std::string_view kIdentifier = "com.kestrel.open";

weft::HostSettings build_host_settings();

}  // namespace host
