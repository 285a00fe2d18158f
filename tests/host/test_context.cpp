// The context the host hands to the shell: built from constants, the same
// on every start.
#include <gtest/gtest.h>

#include "host/app.hpp"
#include "host/host_settings.hpp"
#include "host/static_web_files.hpp"

namespace {

// Builds the context from the embedded web files exactly as start-up does, so each test checks the
// same object the shell would receive.
host::HostContext built() { return host::build_app_context(host::static_web_files()); }

TEST(Context, ConfigurationIdentityAndOneMainWindow) {
  const auto context = built();
  // The settings are read through a reference into the context; the checks below cover identity,
  // then the only window.
  const weft::HostSettings& s = context.configuration;
  EXPECT_EQ(s.application_name, "Tiller Production");
  EXPECT_EQ(s.version, "1.0.0");
  EXPECT_EQ(s.identifier, "com.kestrel.open");
  EXPECT_TRUE(s.plugins.empty());
  EXPECT_FALSE(s.tray_icon);
  // ASSERT rather than EXPECT, because front() on an empty vector below would be undefined.
  ASSERT_EQ(s.windows.size(), 1u);

  const weft::WindowSettings& w = s.windows.front();
  // A default-constructed WindowSettings supplies the shell's own defaults to compare against.
  const weft::WindowSettings defaults;
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  // std::get throws bad_variant_access if the URL target holds any alternative other than a
  // string, which fails the test rather than passing silently.
  EXPECT_EQ(std::get<std::string>(w.url.target), "index.html");
  // The window title, the configured application name and the package name must all be the same
  // text.
  EXPECT_EQ(w.title, *s.application_name);
  EXPECT_EQ(w.title, context.package_info.name);
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  // None of the maximum sizes or positions may be set; the check fails if any one of them is.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  // Everything else is left at the shell's defaults.
  EXPECT_EQ(w.center, defaults.center);
  // All eight flags are combined into one value, so a failure shows false without naming which
  // flag it was.
  EXPECT_EQ(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations &&
                w.shadow && w.visible && w.focus,
            true);
  EXPECT_FALSE(w.use_https_scheme || w.incognito || w.fullscreen || w.maximized || w.transparent);
}

TEST(Context, PolicyHasNineDirectivesAndTheFontOrigins) {
  const auto context = built();
  const std::string& policy = *context.configuration.security.content_security_policy;
  // 293 bytes pins the whole policy text, while the prefix and suffix checks below pin its ends.
  EXPECT_EQ(policy.size(), 293u);
  EXPECT_NE(policy.back(), ';');
  // Eight semicolons with none at the end means nine directives separated by "; ".
  EXPECT_EQ(std::count(policy.begin(), policy.end(), ';'), 8);
  EXPECT_TRUE(
      policy.starts_with("default-src 'self'; script-src 'self'; style-src 'self' "
                         "'unsafe-inline' https://fonts.googleapis.com; font-src 'self' "
                         "https://fonts.gstatic.com; "));
  EXPECT_TRUE(policy.ends_with("frame-ancestors 'none'; base-uri 'self'; form-action 'self'"));
  EXPECT_FALSE(context.configuration.security.disable_csp_modification);
}

TEST(Context, BuildSectionAndIcons) {
  const auto context = built();
  const weft::BuildSettings& b = context.configuration.build;
  ASSERT_TRUE(b.dev_server_address);
  EXPECT_EQ(b.dev_server_address->scheme, "http");
  EXPECT_EQ(b.dev_server_address->host, "localhost");
  EXPECT_EQ(b.dev_server_address->port, 8080);
  EXPECT_EQ(b.dev_server_address->path, "/");
  // The frontend directory is a variant; like the window URL, it must hold a path string.
  EXPECT_EQ(std::get<std::string>(*b.frontend_directory), "../dist");
  EXPECT_EQ(
      context.configuration.bundle.icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
}

TEST(Context, AbsentMembersAndOwnedPieces) {
  const auto context = built();
  EXPECT_FALSE(context.app_icon);
  EXPECT_FALSE(context.global_scripts);
  ASSERT_TRUE(context.embedded_files);
  EXPECT_FALSE(context.embedded_files->list_files().empty());
  // 4096 bytes is 32 × 32 pixels at 4 bytes each, the same icon tested in the package tests.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
  // 92 allowed keys is the total the lists test builds group by group from its hand-written
  // tables.
  EXPECT_EQ(context.permission_authority.grant().allowed.size(), 92u);
  EXPECT_EQ(context.permission_authority.manifests().size(), 11u);
}

}  // namespace
