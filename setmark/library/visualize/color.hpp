// Colours: conversions between the eight models, the four-number view, equality and
// hashing, the derived colours (lighten ... mix), hex text, repr and debug text.
// Arithmetic is single precision; nothing here allocates except arrays and messages.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "library/visualize/gradient_stops.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"
#include "utils/hash.hpp"

namespace setmark {

// The variant tags of `Color::space`. Luma keeps gray and alpha in c[0], c[1].
namespace color_tag {
inline constexpr std::uint8_t Luma = 0, Oklab = 1, Oklch = 2, Rgb = 3, LinearRgb = 4, Cmyk = 5, Hsl = 6,
                              Hsv = 7;
}

// A target model; the order differs from the variant tags.
enum class ColorSpace : std::uint8_t { Oklab = 0, Oklch, Srgb, D65Gray, LinearRgb, Hsl, Hsv, Cmyk };
inline constexpr std::size_t kColorSpaceCount = 8;

constexpr Color make_color(std::uint8_t tag, float a, float b, float c, float d) {
  Color out;
  out.space = tag;
  out.c[0] = a;
  out.c[1] = b;
  out.c[2] = c;
  out.c[3] = d;
  return out;
}
constexpr Color make_luma(float gray, float alpha = 1.0f) { return make_color(color_tag::Luma, gray, alpha, 0, 0); }
constexpr Color make_rgb(float r, float g, float b, float a = 1.0f) { return make_color(color_tag::Rgb, r, g, b, a); }

ColorSpace color_space_of(const Color& c);
std::uint8_t color_space_tag(ColorSpace space);
bool color_space_hue_based(ColorSpace space);
// "Oklab", "Srgb", "D65Gray", ...
std::string_view color_space_debug_name(ColorSpace space);

float normalize_hue(float h);
float srgb_decode(float c);
float srgb_encode(float c);

Color color_to_oklab(const Color& c);
Color color_to_oklch(const Color& c);
Color color_to_rgb(const Color& c);
Color color_to_luma(const Color& c);
Color color_to_linear_rgb(const Color& c);
Color color_to_hsl(const Color& c);
Color color_to_hsv(const Color& c);
Color color_to_cmyk(const Color& c);
Color convert_color(const Color& c, ColorSpace target);

// Four numbers in the colour's own model (hues in [0, 360)).
std::array<float, 4> color_to_vec4(const Color& c);
// The colour's alpha (1 for CMYK).
float color_alpha(const Color& c);

bool color_equals(const Color& a, const Color& b);
void hash_color(const Color& c, HasherOps& h);

// The derived colours; factors are ratios as 64-bit floats (50% is 0.5).
Color color_lighten_impl(const Color& c, double factor);
Color color_darken_impl(const Color& c, double factor);
Result<Color> color_saturate_impl(const Color& c, Span span, double factor);
Result<Color> color_desaturate_impl(const Color& c, Span span, double factor);
Color color_negate_impl(const Color& c, ColorSpace space);
Result<Color> color_rotate_hue_impl(const Color& c, Span span, double angle_rad, ColorSpace space);
std::expected<Color, HintedMessage> color_alpha_change(const Color& c, double factor);

struct WeightedColor {
  double weight = 1.0;
  Color color;
};
std::expected<Color, HintedMessage> color_mix_impl(std::span<const WeightedColor> colors, ColorSpace space);

// The colour between the two stops around `t` (stops sorted, first at 0, last at 1).
Color mix_two_stops(std::span<const ColorStop> stops, ColorSpace space, double t);

Array color_components_array(const Color& c, bool alpha);

std::expected<Color, HintedMessage> parse_hex_color(std::string_view text);
std::string color_to_hex(const Color& c);
std::string repr_color(const Color& c);
std::string debug_color(const Color& c);

}  // namespace setmark
