#pragma once
#include "weft/package.hpp"

namespace host {

weft::AppPackageInfo build_package_info();
weft::DefaultWindowIcon default_window_icon() noexcept;

}  // namespace host
