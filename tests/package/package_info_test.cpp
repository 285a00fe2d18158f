/*
 * Checks the product's package identity, its version parsing, and the built-in 32 × 32 window
 * icon. The package tests compare each field of build_package_info with fixed text and check that
 * repeated calls return the same character storage. The DefaultIcon fixture takes one icon view
 * and reads it through pixel and alpha, which index the flat RGBA byte array, and through
 * mean_hue, which averages hue over the opaque coloured pixels in a range of columns. Its tests
 * check size, transparent corners, shape, the direction of the hue and straight alpha.
 */
#include "host/package_info.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/host_settings.hpp"

namespace {

// Counts bytes whose top two bits are not 10, so each UTF-8 continuation byte is skipped; a
// three-byte sequence counts once.
std::size_t code_points(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TEST(PackageInfo, HoldsTheProductsIdentity) {
  const weft::AppPackageInfo info = host::build_package_info();
  EXPECT_EQ(info.name, "Tiller Production");
  EXPECT_EQ(info.name, host::kProductName);
  EXPECT_EQ(info.version.to_string(), "1.0.0");
  EXPECT_EQ(info.version.major, 1u);
  EXPECT_EQ(info.version.minor, 0u);
  EXPECT_EQ(info.version.patch, 0u);
  EXPECT_TRUE(info.version.pre_release.empty());
  EXPECT_TRUE(info.version.build_metadata.empty());
  EXPECT_EQ(info.authors, "Tiller For SMEs");
  EXPECT_EQ(info.package_name, "kestrel-open");
  EXPECT_EQ(info.description,
            "Multi-industry project management hub \xE2\x80\x94 offline desktop app");
  EXPECT_EQ(info.description.size(), 61u);
  // The description's one three-byte sequence adds two continuation bytes, so 61 bytes make 59
  // code points.
  EXPECT_EQ(code_points(info.description), 59u);
}

TEST(PackageInfo, ConstantTextsAreNotCopied) {
  const weft::AppPackageInfo a = host::build_package_info();
  const weft::AppPackageInfo b = host::build_package_info();
  // Equal data pointers from two separate calls show the texts point at the same stored characters
  // rather than fresh copies.
  EXPECT_EQ(a.authors.data(), b.authors.data());
  EXPECT_EQ(a.description.data(), b.description.data());
  EXPECT_EQ(a.package_name.data(), b.package_name.data());
}

TEST(PackageInfo, InvalidVersionIsFatal) {
  // A pre-release suffix is accepted and written back unchanged.
  EXPECT_EQ(host::parse_package_version("2.1.0-rc.1").to_string(), "2.1.0-rc.1");
  try {
    host::parse_package_version("1.0");
    // Reached only if the short text was accepted; FAIL ends the test there.
    FAIL() << "1.0 was accepted";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // The package wrapper uses its own prefix, "invalid package version", and the quoted text,
    // then carries the parser's reason, which mentions MAJOR.MINOR.PATCH.
    EXPECT_TRUE(message.starts_with("invalid package version \"1.0\": ")) << message;
    EXPECT_NE(message.find("MAJOR.MINOR.PATCH"), std::string::npos) << message;
  }
}

// The icon, as the generator drew it at build time.
class DefaultIcon : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSide = 32;
  const weft::DefaultWindowIcon icon = host::default_window_icon();

  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    // Pixels are stored row by row, 4 bytes each: pixel (31, 0) starts at byte 124 and pixel (31,
    // 31) at byte 4092.
    return &icon.rgba[(y * kSide + x) * 4];
  }
  std::uint8_t alpha(std::uint32_t x, std::uint32_t y) const { return pixel(x, y)[3]; }

  // Mean hue in degrees of the opaque pixels in columns [from, to).
  double mean_hue(std::uint32_t from, std::uint32_t to) const {
    double sum = 0;
    int n = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = from; x < to; ++x) {
        const std::uint8_t* p = pixel(x, y);
        // Only fully opaque pixels count, so edge pixels blended toward transparency do not pull
        // the mean.
        if (p[3] != 255) continue;
        const double r = p[0], g = p[1], b = p[2];
        const double hi = std::max({r, g, b});
        const double span = hi - std::min({r, g, b});
        // Grey pixels have no hue and would divide by zero below, so they are skipped.
        if (span == 0) continue;
        // The sector is chosen by the largest channel. Pure blue (0, 0, 255) gives 4 + 0 = 4,
        // which becomes 240° once multiplied by 60.
        double h = hi == r ? (g - b) / span : hi == g ? 2 + (b - r) / span : 4 + (r - g) / span;
        h *= 60;
        // Only the red sector can go negative: (255, 0, 128) gives −0.502 × 60 ≈ −30.1, wrapped to
        // about 329.9.
        if (h < 0) h += 360;
        sum += h;
        ++n;
      }
    }
    // With no coloured opaque pixel the result is −1, which fails every range check that uses it.
    return n == 0 ? -1 : sum / n;
  }
};

TEST_F(DefaultIcon, IsA32By32RgbaViewOfConstantData) {
  EXPECT_EQ(icon.width, kSide);
  EXPECT_EQ(icon.height, kSide);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // A second call returning the same data pointer shows the icon is a view of fixed bytes, not a
  // buffer filled on each call.
  EXPECT_EQ(host::default_window_icon().rgba.data(), icon.rgba.data());
}

TEST_F(DefaultIcon, CornersAreTransparentAndCoverageIsPlausible) {
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(icon.rgba[i], 0) << "first pixel byte " << i;
    // Byte 4092 is where the last pixel starts, so the first and last pixels are fully zero,
    // colour and alpha alike.
    EXPECT_EQ(icon.rgba[4092 + i], 0) << "last pixel byte " << i;
  }
  EXPECT_EQ(alpha(kSide - 1, 0), 0);
  EXPECT_EQ(alpha(0, kSide - 1), 0);

  int transparent = 0;
  int opaque = 0;
  // Alpha is every fourth byte, at offset 3 of each pixel; pixels that are neither fully clear nor
  // fully opaque count in neither total.
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    transparent += icon.rgba[i * 4 + 3] == 0;
    opaque += icon.rgba[i * 4 + 3] == 255;
  }
  // Out of 1024 pixels, the bounds accept a range of drawings rather than one exact count.
  EXPECT_GT(transparent, 380);
  EXPECT_LT(transparent, 570);
  EXPECT_GT(opaque, 170);
  EXPECT_LT(opaque, 300);
}

TEST_F(DefaultIcon, HasThreeSquaresWithAGapOpeningLeft) {
  // The small square on the left, centred in height.
  EXPECT_EQ(alpha(6, 16), 255);
  EXPECT_EQ(alpha(6, 3), 0);
  EXPECT_EQ(alpha(6, 28), 0);
  // Clear space between it and the right-hand pair.
  EXPECT_EQ(alpha(15, 16), 0);
  // The upper and lower squares, and the gap between them, widest on the left.
  EXPECT_EQ(alpha(24, 7), 255);
  EXPECT_EQ(alpha(24, 24), 255);
  // Three clear pixels in column 19, at rows 13, 15 and 16, check the horizontal gap where it is
  // widest.
  EXPECT_EQ(alpha(19, 15), 0);
  EXPECT_EQ(alpha(19, 16), 0);
  EXPECT_EQ(alpha(19, 13), 0);
}

TEST_F(DefaultIcon, RunsFromVioletBlueToAzure) {
  const double left = mean_hue(0, 12);
  const double right = mean_hue(20, kSide);
  // Both blue; the left nearer violet (higher hue), the right nearer azure.
  EXPECT_GT(left, 200);
  EXPECT_LT(left, 280);
  EXPECT_GT(right, 180);
  EXPECT_LT(right, 240);
  // The left mean must exceed the right by more than 15 degrees, not merely fall in its own range.
  EXPECT_GT(left, right + 15);
}

TEST_F(DefaultIcon, ColourIsNotPremultiplied) {
  bool straight = false;
  for (std::uint32_t i = 0; i < kSide * kSide && !straight; ++i) {
    const std::uint8_t* p = &icon.rgba[i * 4];
    // With premultiplied colour no channel can exceed alpha, so one partly transparent pixel with
    // a channel above its alpha proves straight colour.
    straight = p[3] > 0 && p[3] < 255 && std::max({p[0], p[1], p[2]}) > p[3];
  }
  EXPECT_TRUE(straight);
}

}  // namespace
