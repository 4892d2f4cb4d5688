/*
 * Converts colours between eight models and builds shading, mixing, comparison, component lists
 * and text forms on top of that. A colour is a model tag plus up to four floats: alpha sits in
 * slot 3, except that Luma keeps it in slot 1 and Cmyk has none, its slot 3 holding k. Several
 * conversions meet in one sRGB triple, while Oklab, linear RGB and luminance have shorter paths
 * that skip the sRGB encoding. Negation, hue rotation and saturation change a colour in a working
 * space and convert it back to its own model; mixing returns its result in the working space.
 */
#include "library/visualize/color.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "library/foundations/number_text.hpp"
#include "library/visualize/cmyk_profile.hpp"
#include "library/foundations/str.hpp"

namespace setmark {

namespace {

using namespace color_tag;
using F3 = std::array<float, 3>;

// Clamps into [0, 1]; a NaN passes through.
float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
// Below 0 or NaN counts as 0.
float non_negative(float x) { return x > 0.0f ? x : 0.0f; }

// Rounds to the nearest byte, so 0.5 gives 127.5 and then 128. The clamp has to come before the
// cast, because converting an out-of-range float to an integer is undefined; NaN needs its own
// test since clamp would let it through.
std::uint8_t to_byte(float x) {
  if (std::isnan(x)) return 0;
  float r = std::round(x * 255.0f);
  return std::uint8_t(std::clamp(r, 0.0f, 255.0f));
}

// Takes linear light, not sRGB-encoded values: one matrix gives the cone responses, the cube root
// compresses them, and a second matrix gives L, a and b. `oklab_lms` and `oklab_to_linear` undo
// the steps in reverse order.
F3 linear_rgb_to_oklab(float r, float g, float b) {
  float l = std::cbrt(0.41222146f * r + 0.53633255f * g + 0.051445995f * b);
  float m = std::cbrt(0.21190350f * r + 0.68069953f * g + 0.10739696f * b);
  float s = std::cbrt(0.088302463f * r + 0.28171885f * g + 0.62997872f * b);
  return {0.21045426f * l + 0.79361778f * m - 0.0040720468f * s,
          1.9779985f * l - 2.4285922f * m + 0.45059371f * s,
          0.025904037f * l + 0.78277177f * m - 0.80867577f * s};
}
F3 rgb_to_oklab(float r, float g, float b) { return linear_rgb_to_oklab(srgb_decode(r), srgb_decode(g), srgb_decode(b)); }
// Decodes the gray to a luminance and scales the D65 white point by it, then goes from XYZ to the
// cone responses. The last matrix is the one in `linear_rgb_to_oklab`, and the two must stay
// equal.
F3 luma_to_oklab(float gray) {
  float y = srgb_decode(gray);
  float x = 0.95047f * y, z = 1.08883f * y;
  float l = std::cbrt(0.81902242f * x + 0.36190626f * y - 0.12887378f * z);
  float m = std::cbrt(0.032983668f * x + 0.92928684f * y + 0.036144666f * z);
  float s = std::cbrt(0.048177201f * x + 0.26423952f * y + 0.63354784f * z);
  return {0.21045426f * l + 0.79361778f * m - 0.0040720468f * s,
          1.9779985f * l - 2.4285922f * m + 0.45059371f * s,
          0.025904037f * l + 0.78277177f * m - 0.80867577f * s};
}
// The cubed l, m, s of an Oklab colour.
F3 oklab_lms(float L, float a, float b) {
  float l = L + 0.39633778f * a + 0.21580376f * b;
  float m = L - 0.10556135f * a - 0.063854173f * b;
  float s = L - 0.089484178f * a - 1.2914855f * b;
  return {l * l * l, m * m * m, s * s * s};
}
F3 oklab_to_linear(float L, float a, float b) {
  auto [l, m, s] = oklab_lms(L, a, b);
  return {4.0767417f * l - 3.3077116f * m + 0.23096994f * s, -1.2684380f * l + 2.6097574f * m - 0.34131938f * s,
          -0.0041960864f * l - 0.70341861f * m + 1.7076147f * s};
}
// Out-of-gamut colours give components below 0 or above 1 here; clamping is left to the callers.
F3 oklab_to_srgb(float L, float a, float b) {
  auto [r, g, bl] = oklab_to_linear(L, a, b);
  return {srgb_encode(r), srgb_encode(g), srgb_encode(bl)};
}
// Reads the luminance straight from the cubed cone responses, so `color_to_luma` needs no detour
// through RGB.
float oklab_luminance(float L, float a, float b) {
  auto [l, m, s] = oklab_lms(L, a, b);
  return -0.040575761f * l + 1.1122868f * m - 0.071711063f * s;
}
float linear_luminance(float r, float g, float b) { return 0.21267290f * r + 0.71515220f * g + 0.072175004f * b; }
float srgb_luminance(float r, float g, float b) {
  return linear_luminance(srgb_decode(r), srgb_decode(g), srgb_decode(b));
}

// Oklab (a, b) to (chroma, hue) and back.
std::pair<float, float> polar(float a, float b) {
  float c = std::hypot(a, b);
  // Written as a negated test so that a NaN chroma becomes 0 as well.
  if (!(c > 0.0f)) c = 0.0f;
  // Negating both arguments and adding half a turn moves the result of atan2 from -180..180 to
  // 0..360 degrees without a branch. For a = 0, b = 1 it is -90 + 180 = 90.
  float h = (std::atan2(-b, -a) + 3.1415927f) * 57.29578f;
  return {c, h};
}
// Hue is in degrees and needs no wrapping, since sine and cosine are periodic. A negative or NaN
// chroma counts as 0.
std::pair<float, float> cartesian(float chroma, float hue) {
  float c = chroma > 0.0f ? chroma : 0.0f;
  return {c * std::cos(hue * 0.017453292f), c * std::sin(hue * 0.017453292f)};
}

// Shared last step of the HSL and HSV conversions: `c` is the spread between the largest and
// smallest channel, `m` the smallest channel. The hue picks one of six 60-degree sectors, and `x`
// is the middle channel. Hue 30 with c = 1 and m = 0 gives hp = 0.5, x = 0.5 and the result (1,
// 0.5, 0).
F3 hue_to_rgb(float h, float c, float m) {
  float hp = (h - 360.0f * std::floor(h / 360.0f)) / 60.0f;
  float x = c * (1.0f - std::fabs(hp - 2.0f * std::floor(hp / 2.0f) - 1.0f));
  F3 out;
  // The final branch also takes hp = 6, which rounding can produce for a hue just below 0; x is
  // then 0 and the result is the red of hue 0.
  if (hp >= 0 && hp < 1) out = {c, x, 0};
  else if (hp >= 1 && hp < 2) out = {x, c, 0};
  else if (hp >= 2 && hp < 3) out = {0, c, x};
  else if (hp >= 3 && hp < 4) out = {0, x, c};
  else if (hp >= 4 && hp < 5) out = {x, 0, c};
  else out = {c, 0, x};
  return {out[0] + m, out[1] + m, out[2] + m};
}
// Lightness is the midpoint of the largest and smallest channel, so the smallest is l - c / 2.
// With s = 1 and l = 0.75, c is 0.5 and m is 0.5.
F3 hsl_to_rgb(float h, float s, float l) {
  float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  return hue_to_rgb(h, c, l - c / 2.0f);
}
// Value is the largest channel itself, so the smallest is v - c. With s = 0.5 and v = 0.8, both c
// and m are 0.4.
F3 hsv_to_rgb(float h, float s, float v) {
  float c = v * s;
  return hue_to_rgb(h, c, v - c);
}

// sRGB to (hue, saturation, lightness or value), clamped.
F3 rgb_to_hue_form(float r, float g, float b, bool hsl) {
  r = non_negative(r), g = non_negative(g), b = non_negative(b);
  float max, min, sep, coeff;
  // The largest channel decides the base hue (0, 2 or 4 sectors) and which difference moves the
  // hue away from it. For (1, 0.5, 0), sep is 0.5 and the spread is 1, which gives 30 degrees.
  if (r > g) max = r, min = g, sep = g - b, coeff = 0;
  else max = g, min = r, sep = b - r, coeff = 2;
  // When blue is the largest, `min` already holds the smaller of red and green; otherwise blue may
  // still lower it.
  if (b > max) max = b, sep = r - g, coeff = 4;
  else min = std::min(b, min);
  float hue = 0, sat = 0, third;
  // Grays, black included, skip the divisions and keep hue 0 and saturation 0, which avoids 0 / 0.
  bool differ = min != max || std::isnan(min) || std::isnan(max);
  // The hue can come out negative: (1, 0, 0.5) gives -30. It is stored that way, and
  // `normalize_hue` wraps it when it is read.
  if (differ) hue = (coeff + sep / (max - min)) * 60.0f;
  if (hsl) {
    float sum = max + min;
    third = sum / 2.0f;
    // Saturation is relative to the largest spread possible at this lightness. For (1, 0.5, 0.5),
    // sum is 1.5, so 0.5 / 0.5 gives full saturation.
    if (differ) sat = (max - min) / (sum > 1.0f ? 2.0f - sum : sum);
  } else {
    third = max;
    if (differ) sat = (max - min) / max;
  }
  return {hue, clamp01(sat), clamp01(third)};
}

// False for zero, subnormal, infinite and NaN values; the HSL and HSV conversions test their
// divisors with it.
bool is_normal(float x) { return std::isnormal(x); }

// The colour as sRGB triple and alpha, without the final clamp of the Rgb target.
struct Rgba {
  F3 rgb;
  float alpha;
};

F3 cmyk_to_rgb3(const Color& c) {
  // Through the ICC transform on 8-bit values, so results are multiples of 1/255.
  auto rgb = cmyk_bytes_to_srgb({to_byte(c.c[0]), to_byte(c.c[1]), to_byte(c.c[2]), to_byte(c.c[3])});
  return {float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f};
}

// Plain arithmetic without the ICC profile that the opposite direction uses, so a trip to Cmyk and
// back generally changes the colour. (0.5, 0.25, 0) gives k = 0.5 and then c = 0, m = 0.5, y = 1.
Color naive_cmyk(float r, float g, float b) {
  float k = 1.0f - std::fmax(std::fmax(r, g), b);
  // For black, 1 - k is 0 and the divisions below would fail, so only k is set.
  if (k == 1.0f) return make_color(Cmyk, 0, 0, 0, 1);
  return make_color(Cmyk, (1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k);
}

// Only lightness and alpha have fixed bounds here; a and b are stored as computed.
Color with_oklab_l(F3 lab, float alpha) { return make_color(Oklab, clamp01(lab[0]), lab[1], lab[2], clamp01(alpha)); }

}  // namespace

ColorSpace color_space_of(const Color& c) {
  switch (c.space) {
    case Luma: return ColorSpace::D65Gray;
    case Oklab: return ColorSpace::Oklab;
    case Oklch: return ColorSpace::Oklch;
    case Rgb: return ColorSpace::Srgb;
    case LinearRgb: return ColorSpace::LinearRgb;
    case Cmyk: return ColorSpace::Cmyk;
    case Hsl: return ColorSpace::Hsl;
    default: return ColorSpace::Hsv;
  }
}

// The enum value is the index, so this table must keep the order of `ColorSpace`. The name table
// in `color_space_debug_name` depends on the same order.
std::uint8_t color_space_tag(ColorSpace space) {
  static constexpr std::uint8_t kTags[] = {Oklab, Oklch, Rgb, Luma, LinearRgb, Hsl, Hsv, Cmyk};
  return kTags[std::size_t(space)];
}

bool color_space_hue_based(ColorSpace s) { return s == ColorSpace::Oklch || s == ColorSpace::Hsl || s == ColorSpace::Hsv; }

std::string_view color_space_debug_name(ColorSpace space) {
  static constexpr std::string_view kNames[] = {"Oklab", "Oklch", "Srgb", "D65Gray", "LinearRgb", "Hsl", "Hsv", "Cmyk"};
  return kNames[std::size_t(space)];
}

// First brings the hue into (-180, 180], then shifts negative results up by a full turn: 400
// becomes 40, and -30 becomes 330. NaN stays NaN, so callers that print or export hues test for
// it.
float normalize_hue(float h) {
  float r = std::fmod(h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f), 360.0f);
  return r < 0 ? r + 360.0f : r;
}

// The sRGB transfer curve, from encoded to linear. Values at or below the threshold, negative ones
// included, take the straight segment, so `pow` never gets a negative base and cannot turn them
// into NaN. An encoded 0.5 decodes to about 0.214.
float srgb_decode(float c) {
  if (c <= 0.04045f) return c * 0.07739938f;
  return std::pow(std::fma(c, 0.9478673f, 0.0521327f), 2.4f);
}
// Inverse of `srgb_decode`, with the same straight segment protecting negative inputs from the
// fractional power.
float srgb_encode(float c) {
  if (c <= 0.0031308f) return c * 12.92f;
  return 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

float color_alpha(const Color& c) {
  if (c.space == Luma) return c.c[1];
  if (c.space == Cmyk) return 1.0f;
  return c.c[3];
}

// An Oklab colour comes back untouched, even if its lightness lies outside 0..1; the other models
// pass through the clamp in `with_oklab_l`.
Color color_to_oklab(const Color& c) {
  float a = color_alpha(c);
  switch (c.space) {
    case Luma: return with_oklab_l(luma_to_oklab(c.c[0]), a);
    case Oklab: return c;
    case Oklch: {
      auto [x, y] = cartesian(c.c[1], c.c[2]);
      return with_oklab_l({c.c[0], x, y}, a);
    }
    case Rgb: return with_oklab_l(rgb_to_oklab(c.c[0], c.c[1], c.c[2]), a);
    case LinearRgb: return with_oklab_l(linear_rgb_to_oklab(c.c[0], c.c[1], c.c[2]), a);
    case Cmyk: {
      F3 rgb = cmyk_to_rgb3(c);
      return with_oklab_l(rgb_to_oklab(rgb[0], rgb[1], rgb[2]), 1.0f);
    }
    case Hsl: {
      F3 rgb = hsl_to_rgb(c.c[0], c.c[1], c.c[2]);
      return with_oklab_l(rgb_to_oklab(rgb[0], rgb[1], rgb[2]), a);
    }
    default: {
      F3 rgb = hsv_to_rgb(c.c[0], c.c[1], c.c[2]);
      return with_oklab_l(rgb_to_oklab(rgb[0], rgb[1], rgb[2]), a);
    }
  }
}

// Goes through Oklab for every other model and then takes the polar form of a and b.
Color color_to_oklch(const Color& c) {
  if (c.space == Oklch) return c;
  Color lab = color_to_oklab(c);
  auto [chroma, hue] = polar(lab.c[1], lab.c[2]);
  return make_color(Oklch, clamp01(lab.c[0]), chroma, hue, clamp01(lab.c[3]));
}

namespace {

// Every model's sRGB triple and alpha, unclamped where the Rgb target clamps.
Rgba srgb_parts(const Color& c) {
  float a = color_alpha(c);
  switch (c.space) {
    case Luma: return {{c.c[0], c.c[0], c.c[0]}, a};
    case Oklab: return {oklab_to_srgb(c.c[0], c.c[1], c.c[2]), a};
    case Oklch: {
      auto [x, y] = cartesian(c.c[1], c.c[2]);
      return {oklab_to_srgb(c.c[0], x, y), a};
    }
    case Rgb: return {{c.c[0], c.c[1], c.c[2]}, a};
    case LinearRgb: return {{srgb_encode(c.c[0]), srgb_encode(c.c[1]), srgb_encode(c.c[2])}, a};
    case Cmyk: return {cmyk_to_rgb3(c), 1.0f};
    case Hsl: return {hsl_to_rgb(c.c[0], c.c[1], c.c[2]), a};
    default: return {hsv_to_rgb(c.c[0], c.c[1], c.c[2]), a};
  }
}

Color clamped_rgb(const Rgba& p, std::uint8_t tag = Rgb) {
  return make_color(tag, clamp01(p.rgb[0]), clamp01(p.rgb[1]), clamp01(p.rgb[2]), clamp01(p.alpha));
}

}  // namespace

Color color_to_rgb(const Color& c) {
  if (c.space == Rgb) return c;
  Rgba p = srgb_parts(c);
  // These two models skip the clamp: linear values outside 0..1 stay outside after encoding, and
  // Cmyk results are bytes divided by 255 and so already in range.
  if (c.space == LinearRgb) return make_color(Rgb, p.rgb[0], p.rgb[1], p.rgb[2], c.c[3]);
  if (c.space == Cmyk) return make_color(Rgb, p.rgb[0], p.rgb[1], p.rgb[2], 1.0f);
  return clamped_rgb(p);
}

Color color_to_linear_rgb(const Color& c) {
  float a = color_alpha(c);
  switch (c.space) {
    case LinearRgb: return c;
    case Luma: {
      float y = srgb_decode(c.c[0]);
      return clamped_rgb({{y, y, y}, a}, LinearRgb);
    }
    // Oklab yields linear light directly, so the Oklab and Oklch cases avoid encoding to sRGB and
    // decoding again.
    case Oklab: return clamped_rgb({oklab_to_linear(c.c[0], c.c[1], c.c[2]), a}, LinearRgb);
    case Oklch: {
      auto [x, y] = cartesian(c.c[1], c.c[2]);
      return clamped_rgb({oklab_to_linear(c.c[0], x, y), a}, LinearRgb);
    }
    default: {
      // Rgb and Cmyk clamp after decoding, the hue models before.
      Rgba p = srgb_parts(c);
      bool hue = c.space == Hsl || c.space == Hsv;
      if (hue) p = {{clamp01(p.rgb[0]), clamp01(p.rgb[1]), clamp01(p.rgb[2])}, clamp01(p.alpha)};
      Rgba d{{srgb_decode(p.rgb[0]), srgb_decode(p.rgb[1]), srgb_decode(p.rgb[2])}, p.alpha};
      if (hue) return make_color(LinearRgb, d.rgb[0], d.rgb[1], d.rgb[2], d.alpha);
      return clamped_rgb(d, LinearRgb);
    }
  }
}

// Each case finds a linear luminance, which is encoded with the sRGB curve at the end, so a stored
// gray is an encoded value. A luminance of about 0.214 becomes gray 0.5.
Color color_to_luma(const Color& c) {
  float a = color_alpha(c), y;
  switch (c.space) {
    case Luma: return c;
    case Oklab: y = oklab_luminance(c.c[0], c.c[1], c.c[2]); break;
    case Oklch: {
      auto [x, z] = cartesian(c.c[1], c.c[2]);
      y = oklab_luminance(c.c[0], x, z);
      break;
    }
    case LinearRgb: y = linear_luminance(c.c[0], c.c[1], c.c[2]); break;
    default: {
      Rgba p = srgb_parts(c);
      y = srgb_luminance(p.rgb[0], p.rgb[1], p.rgb[2]);
      break;
    }
  }
  return make_luma(clamp01(srgb_encode(y)), clamp01(a));
}

namespace {

Color hsv_to_hsl(const Color& c) {
  // x is twice the HSL lightness. With s = 0.5 and v = 0.8, x is 1.2, so the saturation is 0.4 /
  // 0.8 = 0.5 and the lightness 0.6. The tests on v and x keep black and white from dividing by
  // zero.
  float h = c.c[0], s = c.c[1], v = c.c[2], x = (2.0f - s) * v, sp;
  if (!is_normal(v)) sp = 0;
  else if (x < 1.0f) sp = is_normal(x) ? s * v / x : 0.0f;
  else sp = is_normal(2.0f - x) ? s * v / (2.0f - x) : 0.0f;
  return make_color(Hsl, h, clamp01(sp), clamp01(x / 2.0f), clamp01(c.c[3]));
}
Color hsl_to_hsv(const Color& c) {
  float h = c.c[0], s = c.c[1], l = c.c[2];
  // t is half the spread between the channels, and v is the lightness plus that half. With s = 0.5
  // and l = 0.6, t is 0.2, v is 0.8 and the saturation 0.5, which undoes the example in
  // `hsv_to_hsl`.
  float t = s * (l < 0.5f ? l : 1.0f - l), v = l + t;
  float sp = is_normal(v) ? 2.0f * t / v : 0.0f;
  return make_color(Hsv, h, clamp01(sp), clamp01(v), clamp01(c.c[3]));
}

Color hue_form(const Color& c, bool hsl) {
  std::uint8_t tag = hsl ? Hsl : Hsv;
  if (c.space == tag) return c;
  if (c.space == Luma) return make_color(tag, 0, 0, clamp01(non_negative(c.c[0])), clamp01(c.c[1]));
  // Converting between the two hue models directly keeps the hue even for grays, where a detour
  // through RGB would reset it to 0. The equal-tag return above guarantees that an Hsv input means
  // an Hsl target here, and the reverse below.
  if (c.space == Hsv) return hsv_to_hsl(c);
  if (c.space == Hsl) return hsl_to_hsv(c);
  Rgba p = srgb_parts(c);
  F3 f = rgb_to_hue_form(p.rgb[0], p.rgb[1], p.rgb[2], hsl);
  return make_color(tag, f[0], f[1], f[2], clamp01(p.alpha));
}

}  // namespace

Color color_to_hsl(const Color& c) { return hue_form(c, true); }
Color color_to_hsv(const Color& c) { return hue_form(c, false); }

Color color_to_cmyk(const Color& c) {
  switch (c.space) {
    case Cmyk: return c;
    case Luma: {
      // d is the darkness of the gray, spread over all four inks in fixed proportions: white gives
      // no ink, black gives (0.75, 0.68, 0.67, 0.90). Alpha is dropped, as in every conversion to
      // Cmyk from another model.
      float d = 1.0f - c.c[0];
      return make_color(Cmyk, 0.75f * d, 0.68f * d, 0.67f * d, 0.90f * d);
    }
    case Rgb: return naive_cmyk(c.c[0], c.c[1], c.c[2]);
    case LinearRgb: return naive_cmyk(srgb_encode(c.c[0]), srgb_encode(c.c[1]), srgb_encode(c.c[2]));
    default: {
      Rgba p = srgb_parts(c);
      return naive_cmyk(clamp01(p.rgb[0]), clamp01(p.rgb[1]), clamp01(p.rgb[2]));
    }
  }
}

Color convert_color(const Color& c, ColorSpace target) {
  switch (target) {
    case ColorSpace::Oklab: return color_to_oklab(c);
    case ColorSpace::Oklch: return color_to_oklch(c);
    case ColorSpace::Srgb: return color_to_rgb(c);
    case ColorSpace::D65Gray: return color_to_luma(c);
    case ColorSpace::LinearRgb: return color_to_linear_rgb(c);
    case ColorSpace::Hsl: return color_to_hsl(c);
    case ColorSpace::Hsv: return color_to_hsv(c);
    case ColorSpace::Cmyk: return color_to_cmyk(c);
  }
  // Reached only for an enum value that matches none of the cases.
  return c;
}

// Gives every model the same four-slot shape, with alpha last where there is one. Luma repeats its
// gray three times, and hues are wrapped into one turn. `from_vec4` turns such a vector back into
// a colour.
std::array<float, 4> color_to_vec4(const Color& c) {
  switch (c.space) {
    case Luma: return {c.c[0], c.c[0], c.c[0], c.c[1]};
    case Oklch: return {c.c[0], c.c[1], normalize_hue(c.c[2]), c.c[3]};
    case Hsl: case Hsv: return {normalize_hue(c.c[0]), c.c[1], c.c[2], c.c[3]};
    default: return {c.c[0], c.c[1], c.c[2], c.c[3]};
  }
}

// Colours in different models are unequal even if they look the same. Hues are compared modulo a
// full turn, so 30 and 390 match.
bool color_equals(const Color& a, const Color& b) {
  if (a.space != b.space) return false;
  auto turn = [](float h) { return h - 360.0f * std::floor(h / 360.0f); };
  switch (a.space) {
    case Luma: return to_byte(a.c[0]) == to_byte(b.c[0]);
    case Rgb: {
      auto x = color_to_vec4(a), y = color_to_vec4(b);
      for (int i = 0; i < 4; ++i)
        if (to_byte(x[i]) != to_byte(y[i])) return false;
      return true;
    }
    case Oklch: return a.c[0] == b.c[0] && a.c[1] == b.c[1] && turn(a.c[2]) == turn(b.c[2]) && a.c[3] == b.c[3];
    case Hsl: case Hsv: return turn(a.c[0]) == turn(b.c[0]) && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
    default: return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
  }
}

void hash_color(const Color& c, HasherOps& h) {
  h.write_u64(c.space);
  for (float x : color_to_vec4(c)) h.write_u32(std::bit_cast<std::uint32_t>(x));
}

// ---- derived colours ----

namespace {

// Moves v by the fraction f of the room left in that direction: 0.6 with f = 0.5 goes to 0.8. A
// negative f uses the room below and darkens, so -0.5 gives 0.3. A value already past the limit
// has no room and is only clamped.
float lighten_one(float v, float f) {
  float room = f >= 0.0f ? 1.0f - v : v;
  return clamp01(v + (room > 0.0f ? room : 0.0f) * f);
}
// Mirror image of `lighten_one`: 0.6 with f = 0.5 goes to 0.3, and a negative f lightens.
float darken_one(float v, float f) {
  float room = f > 0.0f ? v : 1.0f - v;
  return clamp01(v - (room > 0.0f ? room : 0.0f) * f);
}

// Applies `step` to the components that lighten and darken move.
template <class Step>
Color shade(Color c, Step step, bool lighten, float f) {
  switch (c.space) {
    case Luma: case Oklab: case Oklch: c.c[0] = step(c.c[0], f); break;
    case Rgb: case LinearRgb:
      for (int i = 0; i < 3; ++i) c.c[i] = step(c.c[i], f);
      break;
    case Hsl: case Hsv: c.c[2] = step(c.c[2], f); break;
    case Cmyk:
      // Ink runs the other way from light, so `step` is not used: lightening removes a share of
      // each ink, darkening fills a share of what is missing. At f = 0.5 an ink of 0.4 becomes 0.2
      // or 0.7.
      for (float& x : c.c) x = lighten ? clamp01(x - f * x) : clamp01(x + f * (1.0f - x));
      break;
  }
  return c;
}

Result<Color> saturation(const Color& c, Span span, double factor, bool up) {
  if (c.space == Luma) {
    auto d = SourceDiagnostic::error(span, up ? "cannot saturate grayscale color" : "cannot desaturate grayscale color");
    d.with_hint("try converting your color to RGB first");
    return fail(std::move(d));
  }
  float f = float(factor);
  // The two hue models are changed in their own saturation; the others go to Hsv and return to
  // their own model at the end.
  Color h = (c.space == Hsl || c.space == Hsv) ? c : color_to_hsv(c);
  h.c[1] = up ? lighten_one(h.c[1], f) : darken_one(h.c[1], f);
  if (c.space == Hsl || c.space == Hsv) return h;
  return convert_color(h, color_space_of(c));
}

// The hue brought into (-180, 180] and turned by half a circle.
float opposite_hue(float h) { return h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f) + 180.0f; }

Color from_vec4(ColorSpace space, const std::array<float, 4>& v) {
  std::uint8_t tag = color_space_tag(space);
  if (tag == Luma) return make_luma(v[0], v[3]);
  return make_color(tag, v[0], v[1], v[2], v[3]);
}

}  // namespace

Color color_lighten_impl(const Color& c, double factor) { return shade(c, lighten_one, true, float(factor)); }
Color color_darken_impl(const Color& c, double factor) { return shade(c, darken_one, false, float(factor)); }
Result<Color> color_saturate_impl(const Color& c, Span span, double factor) { return saturation(c, span, factor, true); }
Result<Color> color_desaturate_impl(const Color& c, Span span, double factor) {
  return saturation(c, span, factor, false);
}

// What is inverted depends on `space`: lightness and both colour axes in Oklab, lightness and hue
// in Oklch, the hue alone in Hsl and Hsv.
Color color_negate_impl(const Color& c, ColorSpace space) {
  Color x = convert_color(c, space);
  switch (x.space) {
    case Luma: x.c[0] = 1.0f - x.c[0]; break;
    case Oklab: x.c[0] = 1.0f - x.c[0], x.c[1] = -x.c[1], x.c[2] = -x.c[2]; break;
    case Oklch: x.c[0] = 1.0f - x.c[0], x.c[2] = opposite_hue(x.c[2]); break;
    case Rgb: case LinearRgb: case Cmyk:
      // Slot 3 is left as it is, which is alpha for the RGB models and k for Cmyk.
      for (int i = 0; i < 3; ++i) x.c[i] = 1.0f - x.c[i];
      break;
    case Hsl: case Hsv: x.c[0] = opposite_hue(x.c[0]); break;
  }
  return convert_color(x, color_space_of(c));
}

Result<Color> color_rotate_hue_impl(const Color& c, Span span, double angle_rad, ColorSpace space) {
  if (!color_space_hue_based(space)) return fail(span, "this colorspace does not support hue rotation");
  float deg = float(angle_rad / 0.017453292519943295);
  Color x = convert_color(c, space);
  // The sum is not wrapped: 350 turned by 90 is held as 440, which `normalize_hue` reads as 80.
  // The trigonometric and sector code also accept such hues.
  x.c[space == ColorSpace::Oklch ? 2 : 0] += deg;
  return convert_color(x, color_space_of(c));
}

std::expected<Color, HintedMessage> color_alpha_change(const Color& c, double factor) {
  if (c.space == Cmyk) return std::unexpected(HintedMessage{Str("CMYK does not have an alpha component"), {}});
  float f = float(factor);
  Color out = c;
  float& alpha = out.c[c.space == Luma ? 1 : 3];
  // A positive factor moves alpha towards 1, any other towards 0: from 0.5, a factor of 0.5 gives
  // 0.75 and -0.5 gives 0.25.
  alpha = clamp01(factor > 0 ? alpha + f * (1.0f - alpha) : alpha + f * alpha);
  return out;
}

std::expected<Color, HintedMessage> color_mix_impl(std::span<const WeightedColor> colors, ColorSpace space) {
  auto message = [](std::string_view m) { return std::unexpected(HintedMessage{Str(m), {}}); };
  bool hue = color_space_hue_based(space);
  if (hue && colors.size() > 2) return message("cannot mix more than two colors in a hue-based space");
  if (hue && colors.size() == 2) {
    auto x0 = color_to_vec4(convert_color(colors[0].color, space));
    auto x1 = color_to_vec4(convert_color(colors[1].color, space));
    float w0 = float(colors[0].weight), w1 = float(colors[1].weight), s = w0 + w1;
    if (s <= 0.0f) return message("sum of weights must be positive");
    std::array<float, 4> m;
    for (int i = 0; i < 4; ++i) m[i] = (w0 * x0[i] + w1 * x1[i]) / s;
    int hi = space == ColorSpace::Oklch ? 2 : 0;
    float h0 = x0[hi], h1 = x1[hi];
    // Averages along the shorter arc by lifting the smaller hue a full turn. 350 and 10 with equal
    // weights become 350 and 370 and average to 360, whereas the plain mean would be 180, on the
    // opposite side.
    if (std::fabs(h0 - h1) > 180.0f) {
      (h0 < h1 ? h0 : h1) += 360.0f;
      m[hi] = (w0 * h0 + w1 * h1) / s;
    }
    return from_vec4(space, m);
  }
  // Weighted mean of the four slots, alpha included. Weights need not add up to 1, since the sum
  // is divided by their total: 1 and 3 count as a quarter and three quarters. A single colour in a
  // hue-based space also takes this path.
  std::array<float, 4> sum{0, 0, 0, 0};
  float total = 0;
  for (const WeightedColor& wc : colors) {
    float w = float(wc.weight);
    auto v = color_to_vec4(convert_color(wc.color, space));
    for (int i = 0; i < 4; ++i) sum[i] += w * v[i];
    total += w;
  }
  if (total <= 0.0f || colors.empty()) return message("sum of weights must be positive");
  for (float& x : sum) x /= total;
  return from_vec4(space, sum);
}

Color mix_two_stops(std::span<const ColorStop> stops, ColorSpace space, double t) {
  t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  auto it = std::lower_bound(stops.begin(), stops.end(), t, [](const ColorStop& s, double x) { return s.offset < x; });
  std::size_t i = std::size_t(it - stops.begin());
  if (i == 0) i = 1;
  if (i >= stops.size()) i = stops.size() - 1;
  double span = stops[i].offset - stops[i - 1].offset;
  // A zero-width interval takes the later stop.
  double u = span > 0 ? (t - stops[i - 1].offset) / span : 1.0;
  WeightedColor pair[2] = {{1.0 - u, stops[i - 1].color}, {u, stops[i].color}};
  auto r = color_mix_impl(pair, space);
  return r ? *r : convert_color(stops[i].color, space);
}

// Ratios are written as 0 when NaN, and hues are wrapped and converted from degrees to radians.
Array color_components_array(const Color& c, bool alpha) {
  auto ratio = [](float x) { return ScriptValue(Ratio{std::isnan(x) ? 0.0 : double(x)}); };
  auto angle = [](float h) {
    float n = normalize_hue(h);
    return ScriptValue(Angle{std::isnan(n) ? 0.0 : double(n) * 0.017453292519943295});
  };
  auto flt = [](float x) { return ScriptValue(double(x)); };
  Array out;
  switch (c.space) {
    case Luma: out.push_back(ratio(c.c[0])); break;
    case Oklab: out.push_back(ratio(c.c[0])), out.push_back(flt(c.c[1])), out.push_back(flt(c.c[2])); break;
    case Oklch: out.push_back(ratio(c.c[0])), out.push_back(flt(c.c[1])), out.push_back(angle(c.c[2])); break;
    case Rgb: case LinearRgb:
      for (int i = 0; i < 3; ++i) out.push_back(ratio(c.c[i]));
      break;
    case Cmyk:
      for (int i = 0; i < 4; ++i) out.push_back(ratio(c.c[i]));
      // Returns before the alpha step, because the fourth component is k and there is no alpha to
      // append.
      return out;
    case Hsl: case Hsv: out.push_back(angle(c.c[0])), out.push_back(ratio(c.c[1])), out.push_back(ratio(c.c[2])); break;
  }
  if (alpha) out.push_back(ratio(color_alpha(c)));
  return out;
}

// ---- text forms ----

std::expected<Color, HintedMessage> parse_hex_color(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  auto digit = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  // Digits are checked before the length, so a text that is wrong in both ways reports the
  // letters. An empty text, or a lone #, gets the length message.
  for (char ch : text)
    if (digit(ch) < 0) return std::unexpected(HintedMessage{Str("color string contains non-hexadecimal letters"), {}});
  std::size_t n = text.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::unexpected(HintedMessage{Str("color string has wrong length"), {}});
  int bytes[4] = {0, 0, 0, 255};
  bool single = n <= 4;
  for (std::size_t i = 0; i < (single ? n : n / 2); ++i)
    bytes[i] = single ? 17 * digit(text[i]) : 16 * digit(text[2 * i]) + digit(text[2 * i + 1]);
  return make_rgb(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}

std::string color_to_hex(const Color& c) {
  Color rgb = color_to_rgb(c);
  std::uint8_t b[4] = {to_byte(rgb.c[0]), to_byte(rgb.c[1]), to_byte(rgb.c[2]), to_byte(rgb.c[3])};
  std::string out = fmt::format("#{:02x}{:02x}{:02x}", b[0], b[1], b[2]);
  // Alpha is judged after rounding, so 0.999 becomes 255 and is left out.
  if (b[3] != 255) out += fmt::format("{:02x}", b[3]);
  return out;
}

namespace {

std::string pct(float x) { return repr_float(std::isnan(x) ? 0.0 : double(x) * 100.0, 2, false, "%"); }
std::string num(float x) { return repr_float(double(x), 3, false, ""); }
std::string hue(float h) {
  float n = normalize_hue(h);
  return repr_float(std::isnan(n) ? 0.0 : double(n), 2, false, "deg");
}

// "name(a, b, c)".
std::string call(std::string_view name, std::initializer_list<std::string> args) {
  std::string out(name);
  out += '(';
  bool first = true;
  for (const auto& a : args) {
    if (!first) out += ", ";
    first = false;
    out += a;
  }
  return out + ")";
}
// The repr's alpha argument, written only when not exactly 1.
std::string with_alpha(std::string text, float alpha) {
  if (alpha == 1.0f) return text;
  // Inserts just before the closing parenthesis, so the text must end in one, as the results of
  // `call` do.
  text.insert(text.size() - 1, ", " + pct(alpha));
  return text;
}

std::string debug_f32(float x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Shortest text that reads back as the same single-precision value.
  std::string s = fmt::format("{}", x);
  // Whole numbers print without a point, so 1 gets ".0" added; a text with an exponent is left
  // alone.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}
std::string debug_hue(float h) {
  float n = normalize_hue(h);
  return debug_f32(std::isnan(n) ? 0.0f : n) + "deg";
}

}  // namespace

// Rgb is shown as hex and thus rounded to 8 bits a channel; the other models list their own
// components, with alpha appended only when it is not 1.
std::string repr_color(const Color& c) {
  const float* v = c.c;
  switch (c.space) {
    case Luma: return with_alpha(call("luma", {pct(v[0])}), v[1]);
    case Oklab: return with_alpha(call("oklab", {pct(v[0]), num(v[1]), num(v[2])}), v[3]);
    case Oklch: return with_alpha(call("oklch", {pct(v[0]), num(v[1]), hue(v[2])}), v[3]);
    case Rgb: return "rgb(" + repr_str(color_to_hex(c)) + ")";
    case LinearRgb: return with_alpha(call("color.linear-rgb", {pct(v[0]), pct(v[1]), pct(v[2])}), v[3]);
    case Cmyk: return call("cmyk", {pct(v[0]), pct(v[1]), pct(v[2]), pct(v[3])});
    case Hsl: return with_alpha(call("color.hsl", {hue(v[0]), pct(v[1]), pct(v[2])}), v[3]);
    default: return with_alpha(call("color.hsv", {hue(v[0]), pct(v[1]), pct(v[2])}), v[3]);
  }
}

// Unlike `repr_color`, this writes the raw floats and includes alpha even when it is 1; hues are
// still wrapped into one turn.
std::string debug_color(const Color& c) {
  const float* v = c.c;
  auto f = debug_f32;
  switch (c.space) {
    case Luma: return call("Luma", {f(v[0]), f(v[1])});
    case Oklab: return call("Oklab", {f(v[0]), f(v[1]), f(v[2]), f(v[3])});
    case Oklch: return call("Oklch", {f(v[0]), f(v[1]), debug_hue(v[2]), f(v[3])});
    case Rgb: return call("Rgb", {f(v[0]), f(v[1]), f(v[2]), f(v[3])});
    case LinearRgb: return call("LinearRgb", {f(v[0]), f(v[1]), f(v[2]), f(v[3])});
    case Cmyk: return call("Cmyk", {f(v[0]), f(v[1]), f(v[2]), f(v[3])});
    case Hsl: return call("Hsl", {debug_hue(v[0]), f(v[1]), f(v[2]), f(v[3])});
    default: return call("Hsv", {debug_hue(v[0]), f(v[1]), f(v[2]), f(v[3])});
  }
}

}  // namespace setmark
