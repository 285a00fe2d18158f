// Draws the default window icon and writes it as C++ source.
//
//   kestrel_icon_gen <out.cpp> <out.png> <preview.png>
//
// The shapes are filled with cairo at 8x and reduced with a triangle filter,
// which gives soft, even edges at 32 x 32. The result is stored as straight
// (not premultiplied) RGBA so the shell can hand it to any toolkit as is.
// Output is a pure function of the description below.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr int kScale = 8;
constexpr int kBig = kSide * kScale;
// Triangle filter radius, in icon pixels.
constexpr double kFilterRadius = 1.15;

struct Rgb {
  double r, g, b;
};
// Deep violet-blue on the left to bright azure on the right.
constexpr Rgb kLeftColour{0x4A / 255.0, 0x2F / 255.0, 0xD9 / 255.0};
constexpr Rgb kRightColour{0x1C / 255.0, 0xA8 / 255.0, 0xFF / 255.0};
constexpr double kGradientFrom = 1.0;
constexpr double kGradientTo = 31.0;

// A square with rounded corners, centred on (cx, cy), turned by angle degrees.
struct Square {
  double cx, cy, side, radius, angle;
};

// One small upright square at the left, centred in height; two larger turned
// squares stacked on the right, mirrored so the gap between them widens
// towards the left square.
constexpr std::array<Square, 3> kSquares{{
    {6.5, 16.0, 11.0, 2.5, 0.0},
    {24.0, 7.6, 12.0, 3.0, 30.0},
    {24.0, 24.4, 12.0, 3.0, -30.0},
}};

void add_square(cairo_t* cr, const Square& s) {
  const double h = s.side / 2;
  const double r = s.radius;
  const double pi = std::numbers::pi;
  cairo_save(cr);
  cairo_translate(cr, s.cx, s.cy);
  cairo_rotate(cr, s.angle * pi / 180);
  cairo_new_sub_path(cr);
  cairo_arc(cr, h - r, -h + r, r, -pi / 2, 0);
  cairo_arc(cr, h - r, h - r, r, 0, pi / 2);
  cairo_arc(cr, -h + r, h - r, r, pi / 2, pi);
  cairo_arc(cr, -h + r, -h + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Premultiplied ARGB, as floats in [0, 1], at kBig x kBig.
struct Big {
  std::vector<std::array<double, 4>> px;  // a, r, g, b
};

bool draw(Big& out) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBig, kBig);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScale, kScale);
  for (const Square& s : kSquares) add_square(cr, s);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(kGradientFrom, 0, kGradientTo, 0);
  cairo_pattern_add_color_stop_rgb(gradient, 0, kLeftColour.r, kLeftColour.g, kLeftColour.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, kRightColour.r, kRightColour.g, kRightColour.b);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  cairo_surface_flush(surface);

  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    out.px.resize(static_cast<std::size_t>(kBig) * kBig);
    for (int y = 0; y < kBig; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < kBig; ++x) {
        const std::uint32_t p = row[x];  // native-endian 0xAARRGGBB
        out.px[static_cast<std::size_t>(y) * kBig + x] = {
            ((p >> 24) & 0xFF) / 255.0, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0,
            (p & 0xFF) / 255.0};
      }
    }
  } else {
    std::fprintf(stderr, "kestrel_icon_gen: cairo: %s\n", cairo_status_to_string(cairo_status(cr)));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Reduces to kSide x kSide with a separable triangle filter, filtering the
// premultiplied values and only then dividing by alpha.
std::vector<std::uint8_t> reduce(const Big& big) {
  std::vector<double> weights(kBig);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4, 0);
  auto weight = [](int sample, int pixel) {
    const double d = ((sample + 0.5) / kScale - (pixel + 0.5)) / kFilterRadius;
    return std::max(0.0, 1.0 - std::abs(d));
  };
  for (int oy = 0; oy < kSide; ++oy) {
    for (int ox = 0; ox < kSide; ++ox) {
      std::array<double, 4> sum{};
      double total = 0;
      for (int sy = 0; sy < kBig; ++sy) {
        const double wy = weight(sy, oy);
        if (wy == 0) continue;
        for (int sx = 0; sx < kBig; ++sx) {
          const double w = wy * weight(sx, ox);
          if (w == 0) continue;
          const auto& p = big.px[static_cast<std::size_t>(sy) * kBig + sx];
          for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
          total += w;
        }
      }
      const double a = sum[0] / total;
      const std::uint8_t alpha = to_byte(a);
      if (alpha == 0) continue;  // fully transparent pixels are all zero
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(oy) * kSide + ox) * 4];
      out[0] = to_byte(sum[1] / total / a);
      out[1] = to_byte(sum[2] / total / a);
      out[2] = to_byte(sum[3] / total / a);
      out[3] = alpha;
    }
  }
  return rgba;
}

bool write_source(const std::string& path, const std::vector<std::uint8_t>& rgba) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Generated by tools/icon/generate_icon.cpp; do not edit.\n"
         "// 32 x 32 RGBA, top row first, not premultiplied.\n"
         "#include <cstdint>\n\n"
         "namespace host::generated {\n\n"
         "extern const std::uint8_t kDefaultWindowIconRgba[4096];\n"
         "constinit const std::uint8_t kDefaultWindowIconRgba[4096] = {\n";
  char buf[8];
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i % 16 == 0) out << "   ";
    std::snprintf(buf, sizeof buf, " 0x%02X,", rgba[i]);
    out << buf;
    if (i % 16 == 15) out << '\n';
  }
  out << "};\n\n}  // namespace host::generated\n";
  out.close();
  return static_cast<bool>(out);
}

// Writes the icon, blown up by `zoom` over a light checkerboard when zoom > 1,
// so a person can see it.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int zoom) {
  const int side = kSide * zoom;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < side; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y / zoom) * kSide + x / zoom) * 4];
      const double a = p[3] / 255.0;
      double bg_a = 0;
      double bg = 0;
      if (zoom > 1) {
        bg_a = 1;
        bg = ((x / 8 + y / 8) % 2 == 0) ? 1.0 : 0.85;
      }
      // Source over the background, premultiplied.
      const double out_a = a + bg_a * (1 - a);
      auto channel = [&](int c) { return to_byte(p[c] / 255.0 * a + bg * bg_a * (1 - a)); };
      row[x] = (std::uint32_t{to_byte(out_a)} << 24) | (std::uint32_t{channel(0)} << 16) |
               (std::uint32_t{channel(1)} << 8) | std::uint32_t{channel(2)};
    }
  }
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "kestrel_icon_gen: %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kestrel_icon_gen <out.cpp> <out.png> <preview.png>\n");
    return 2;
  }
  Big big;
  if (!draw(big)) return 1;
  const std::vector<std::uint8_t> rgba = reduce(big);
  if (!write_source(argv[1], rgba)) {
    std::fprintf(stderr, "kestrel_icon_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  if (!write_png(argv[2], rgba, 1) || !write_png(argv[3], rgba, 12)) return 1;
  return 0;
}
