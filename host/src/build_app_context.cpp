/*
 * Builds the shell's context from fresh settings, package identity, permission manifests, the main
 * window's grant and the given embedded files, which end up owned by the context. An exception
 * from any of these builders, such as one for a version text that does not parse, propagates to
 * the caller.
 */
#include <memory>

#include "host/app.hpp"
#include "host/host_settings.hpp"
#include "host/package_info.hpp"
#include "host/permission_tables.hpp"

namespace host {

HostContext build_app_context(EmbeddedWebFiles files) {
  weft::HostSettings configuration = build_host_settings();
  auto embedded = std::make_unique<EmbeddedWebFiles>(std::move(files));
  weft::AppPackageInfo package_info = build_package_info();
  weft::GroupManifestMap manifests = build_group_manifests();
  weft::CommandGrant grant = build_main_window_grant();
  weft::PermissionAuthority authority(std::move(manifests), std::move(grant));

  return HostContext{
      .configuration = std::move(configuration),
      .package_info = std::move(package_info),
      .app_icon = std::nullopt,
      .default_window_icon = default_window_icon(),
      .permission_authority = std::move(authority),
      .embedded_files = std::move(embedded),
      .global_scripts = std::nullopt,
  };
}

}  // namespace host
