#pragma once
// Everything the shell needs to build an application, handed over whole.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weft/embedded.hpp"
#include "weft/package.hpp"
#include "weft/permissions.hpp"
#include "weft/settings.hpp"

namespace weft {

struct HostContext {
  HostSettings configuration;
  AppPackageInfo package_info;
  std::optional<Image> app_icon;
  DefaultWindowIcon default_window_icon;
  PermissionAuthority permission_authority;
  // Shared with the requests being answered while the application runs.
  std::shared_ptr<EmbeddedFiles> embedded_files;
  std::optional<std::vector<std::string>> global_scripts;
};

}  // namespace weft
