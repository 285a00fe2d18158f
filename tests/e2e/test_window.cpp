// The real program in a real window: title, size limits, icon, closing.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "host/package_info.hpp"

namespace {

using namespace e2e;

// Each test gets its own virtual display and a fresh temporary home, so nothing an earlier run
// saved can change the window it opens.
class Window : public testing::Test {
 protected:
  VirtualDisplay display;
  std::string home = make_temp_dir();
};

TEST_F(Window, OpensAsConfiguredShowsItsIconAndClosesWithZero) {
  Child child = spawn(KESTREL_OPEN, child_env(display.name(), home));
  X11 x(display.name());
  const auto window = x.find_window("Tiller Production", 60s);
  // On failure the comma operator first waits up to a second for the child to exit, so its stderr
  // is collected, then streams only that text.
  ASSERT_TRUE(window) << "no window; stderr:\n" << (wait_exit(child, 1s), child.stderr_text);

  const XWindowAttributes attributes = x.attributes(*window);
  EXPECT_EQ(attributes.width, 1200);
  EXPECT_EQ(attributes.height, 800);
  const auto hints = x.size_hints(*window);
  ASSERT_TRUE(hints);
  // The minimum size must be set and the maximum left unset, so the window can grow freely; no
  // position hint leaves placement to the window manager.
  ASSERT_TRUE(hints->flags & PMinSize);
  EXPECT_EQ(hints->min_width, 900);
  EXPECT_EQ(hints->min_height, 600);
  EXPECT_FALSE(hints->flags & PMaxSize);
  EXPECT_FALSE(hints->flags & (USPosition | PPosition));

  // _NET_WM_ICON: width, height, then ARGB pixels, one per CARDINAL.
  const auto icon = x.cardinal_property(*window, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  const auto rgba = host::default_window_icon().rgba;
  std::size_t mismatched = 0;
  for (std::size_t i = 0; i < 32 * 32; ++i) {
    // Converts the stored RGBA bytes to the property's ARGB word: bytes 10, 20, 30, 255 give
    // 0xFF0A141E.
    const unsigned long argb = (static_cast<unsigned long>(rgba[i * 4 + 3]) << 24) |
                               (static_cast<unsigned long>(rgba[i * 4]) << 16) |
                               (static_cast<unsigned long>(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
    // Each CARDINAL arrives in an unsigned long, which may be wider than 32 bits, so only the low
    // 32 bits are compared.
    if ((icon[2 + i] & 0xffffffffUL) != argb) ++mismatched;
  }
  EXPECT_EQ(mismatched, 0u);

  x.close(*window);
  const auto code = wait_exit(child, 30s);
  ASSERT_TRUE(code) << "did not exit after WM_DELETE_WINDOW";
  EXPECT_EQ(*code, 0) << child.stderr_text;
}

TEST(NoDisplay, ExitsWith101AndSaysWhy) {
  const std::string home = make_temp_dir();
  auto env = child_env(":0", home);
  // The nullopt entry leaves DISPLAY out of the child's environment, so the process has no display
  // to open.
  env["DISPLAY"] = std::nullopt;
  Child child = spawn(KESTREL_OPEN, env);
  const auto code = wait_exit(child, 30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  EXPECT_NE(child.stderr_text.find("error while running weft application: cannot open display"),
            std::string::npos)
      << child.stderr_text;
}

}  // namespace
