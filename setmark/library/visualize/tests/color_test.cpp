// Colours: conversions, equality, derived colours, hex and repr texts, and the casts of
// colour arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "library/visualize/color.hpp"
#include "library/visualize/color_bindings.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {
namespace {

// Pins the numbers and texts of the colour functions with small worked inputs. A colour is a space
// tag and four float slots whose meaning depends on the space: alpha sits in slot 3 for RGB but in
// slot 1 for luma, and CMYK uses all four for ink. Conversions and derived colours are compared
// slot by slot through expect_near4, or by color_equals where its tolerance is itself under test.
// Failures are compared by their exact message, which err takes from the error, so a reworded
// message breaks these tests.
std::string err(const HintedMessage& m) { return m.message.str(); }

// All four slots are compared, also those the space leaves unused, which must then hold the
// expected filler. An eps of 0 asks for exact equality.
void expect_near4(const Color& c, std::uint8_t tag, std::array<float, 4> v, float eps = 2e-3f) {
  EXPECT_EQ(c.space, tag);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.c[i], v[i], eps) << "component " << i << " of " << debug_color(c);
}

TEST(ColorConversion, Rows) {
  expect_near4(color_to_rgb(make_luma(0.5f)), color_tag::Rgb, {0.5f, 0.5f, 0.5f, 1});
  EXPECT_NEAR(color_to_luma(make_rgb(0.5f, 0.5f, 0.5f)).c[0], 0.5f, 1e-3f);
  // Black from luma becomes a mix of all four inks, while black from RGB, in the next row, becomes
  // key ink alone. The two paths must stay apart.
  expect_near4(color_to_cmyk(make_luma(0.0f)), color_tag::Cmyk, {0.75f, 0.68f, 0.67f, 0.90f}, 1e-6f);
  expect_near4(color_to_cmyk(make_rgb(0, 0, 0)), color_tag::Cmyk, {0, 0, 0, 1}, 0);
  expect_near4(color_to_cmyk(make_rgb(1, 1, 1)), color_tag::Cmyk, {0, 0, 0, 0}, 0);
  Color hsl = color_to_hsl(make_rgb(1, 0, 0.5f));
  // The stored hue may be negative: for (1, 0, 0.5) it is 60 * (0 - 0.5) / 1 = -30. color_to_vec4
  // brings it into the circle as 330.
  EXPECT_NEAR(hsl.c[0], -30.0f, 1e-4f);
  EXPECT_NEAR(color_to_vec4(hsl)[0], 330.0f, 1e-4f);
  Color lch = color_to_oklch(make_color(color_tag::Oklab, 0.5f, 0.0f, 0.0f, 1));
  // A gray has no hue, so both chroma and hue must be exactly 0 and not rounding noise.
  EXPECT_EQ(lch.c[1], 0.0f);
  EXPECT_EQ(lch.c[2], 0.0f);
  Color bright = make_color(color_tag::LinearRgb, 2, 2, 2, 1);
  // Values above 1 survive the way to RGB, 1.055 * 2^(1/2.4) - 0.055 = 1.353, but the way to luma
  // caps them at 1.
  EXPECT_NEAR(color_to_rgb(bright).c[0], 1.353f, 1e-3f);
  EXPECT_EQ(color_to_luma(bright).c[0], 1.0f);
  // Every conversion from CMYK is opaque, and the components work in bytes.
  Color a = make_color(color_tag::Cmyk, 0.5f, 0.2f, 0.1f, 0.3f), b = make_color(color_tag::Cmyk, 0.502f, 0.2f, 0.1f, 0.3f);
  EXPECT_EQ(color_to_oklab(a).c[3], 1.0f);
  // 0.5 * 255 = 127.5 and 0.502 * 255 = 128.01 both round to 128, so the transform sees the same
  // ink.
  EXPECT_TRUE(color_equals(color_to_rgb(a), color_to_rgb(b)));
  // Oklab round trip of an sRGB colour.
  expect_near4(color_to_rgb(color_to_oklab(make_rgb(0.2f, 0.4f, 0.6f))), color_tag::Rgb, {0.2f, 0.4f, 0.6f, 1});
  expect_near4(color_to_rgb(color_to_oklch(make_rgb(0.9f, 0.1f, 0.3f))), color_tag::Rgb, {0.9f, 0.1f, 0.3f, 1});
  expect_near4(color_to_rgb(color_to_hsv(make_rgb(0.9f, 0.1f, 0.3f))), color_tag::Rgb, {0.9f, 0.1f, 0.3f, 1});
  expect_near4(color_to_hsv(color_to_hsl(make_color(color_tag::Hsv, 120, 0.5f, 0.8f, 1))), color_tag::Hsv, {120, 0.5f, 0.8f, 1});
}

TEST(ColorValue, HueAndEquality) {
  EXPECT_EQ(normalize_hue(-90.0f), 270.0f);
  // The range is half open: full turns give 0, never 360.
  EXPECT_EQ(normalize_hue(720.0f), 0.0f);
  EXPECT_TRUE(color_equals(make_color(color_tag::Hsl, -90, 0.5f, 0.5f, 1), make_color(color_tag::Hsl, 270, 0.5f, 0.5f, 1)));
  // Alpha does not count when two luma colours are compared.
  EXPECT_TRUE(color_equals(make_luma(0.5f, 0.5f), make_luma(0.5f, 1.0f)));
  // The reds differ by 0.0005, about an eighth of a byte step, which is too little to make the
  // colours unequal.
  EXPECT_TRUE(color_equals(make_rgb(0.5f, 0, 0), make_rgb(0.5005f, 0, 0)));
  // Both are white, but colours of different spaces are not equal.
  EXPECT_FALSE(color_equals(make_luma(1.0f), make_rgb(1, 1, 1)));
  EXPECT_TRUE(color_equals(make_luma(0.6666666f), make_luma(170 / 255.0f)));
}

TEST(ColorOperations, Rows) {
  // Lightening covers a share of the way to white, 0.2 + 0.8 * 0.5 = 0.6; darkening takes a share
  // of the value itself, 0.2 - 0.2 * 0.5 = 0.1.
  EXPECT_NEAR(color_lighten_impl(make_luma(0.2f), 0.5).c[0], 0.6f, 1e-6f);
  EXPECT_NEAR(color_darken_impl(make_luma(0.2f), 0.5).c[0], 0.1f, 1e-6f);
  EXPECT_EQ(color_lighten_impl(make_luma(1.0f), 0.5).c[0], 1.0f);
  // A negative factor turns lightening into darkening, here all the way to black, with alpha left
  // at 1.
  expect_near4(color_lighten_impl(make_rgb(0.3f, 0.6f, 0.9f), -1.0), color_tag::Rgb, {0, 0, 0, 1}, 0);
  // For CMYK the direction is reversed, since more ink is darker: full darkening gives 1 in each
  // ink and full lightening gives 0.
  expect_near4(color_darken_impl(make_color(color_tag::Cmyk, 0.1f, 0.2f, 0.3f, 0.4f), 1.0), color_tag::Cmyk, {1, 1, 1, 1}, 0);
  expect_near4(color_lighten_impl(make_color(color_tag::Cmyk, 0.1f, 0.2f, 0.3f, 0.4f), 1.0), color_tag::Cmyk, {0, 0, 0, 0}, 0);
  expect_near4(color_negate_impl(make_rgb(1, 0, 0), ColorSpace::Srgb), color_tag::Rgb, {0, 1, 1, 1}, 0);
  expect_near4(color_negate_impl(make_color(color_tag::Cmyk, 0.2f, 0.3f, 0.4f, 0.5f), ColorSpace::Cmyk), color_tag::Cmyk,
               {0.8f, 0.7f, 0.6f, 0.5f}, 1e-6f);
  auto rotated = color_rotate_hue_impl(make_luma(0.4f), Span(), 1.0, ColorSpace::Oklch);
  ASSERT_TRUE(rotated);
  // The rotation is worked out in Oklch, but the result returns to the space of the input.
  EXPECT_EQ(rotated->space, color_tag::Luma);
  auto bad = color_rotate_hue_impl(make_luma(0.4f), Span(), 1.0, ColorSpace::Srgb);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error()[0].message.str(), "this colorspace does not support hue rotation");
  auto gray = color_saturate_impl(make_luma(0.4f), Span(), 0.1);
  ASSERT_FALSE(gray);
  EXPECT_EQ(gray.error()[0].message.str(), "cannot saturate grayscale color");
  EXPECT_EQ(gray.error()[0].hints[0].str(), "try converting your color to RGB first");
  EXPECT_NEAR(color_alpha_change(make_rgb(0, 0, 0, 1), -0.3)->c[3], 0.7f, 1e-6f);
  // The result stays within 0 and 1: lowering an alpha of 0 leaves 0, and raising 0.2 by 1 stops
  // at 1.
  EXPECT_EQ(color_alpha_change(make_rgb(0, 0, 0, 0), -0.5)->c[3], 0.0f);
  EXPECT_EQ(color_alpha_change(make_rgb(0, 0, 0, 0.2f), 1.0)->c[3], 1.0f);
  EXPECT_EQ(err(color_alpha_change(make_color(color_tag::Cmyk, 0, 0, 0, 0), 0.5).error()), "CMYK does not have an alpha component");
}

TEST(ColorOperations, Mix) {
  WeightedColor hues[] = {{1, make_color(color_tag::Hsl, 350, 1, 0.5f, 1)}, {1, make_color(color_tag::Hsl, 10, 1, 0.5f, 1)}};
  // Hues mix over the shorter arc: 10 counts as 370, and (350 + 370) / 2 = 360, where a plain mean
  // would give 180. The result is not wrapped to 0.
  EXPECT_NEAR(color_mix_impl(hues, ColorSpace::Hsl)->c[0], 360.0f, 1e-3f);
  WeightedColor three[] = {{1, make_rgb(1, 0, 0)}, {1, make_rgb(0, 1, 0)}, {0, make_rgb(0, 0, 1)}};
  // The limit goes by the number of entries, so the third colour counts although its weight is 0.
  EXPECT_EQ(err(color_mix_impl(three, ColorSpace::Oklch).error()), "cannot mix more than two colors in a hue-based space");
  EXPECT_EQ(err(color_mix_impl({}, ColorSpace::Oklab).error()), "sum of weights must be positive");
  WeightedColor one[] = {{2, make_rgb(1, 0, 0)}};
  // Weights are relative to their sum: a single colour of weight 2 comes back unchanged, not
  // doubled.
  EXPECT_TRUE(color_equals(*color_mix_impl(one, ColorSpace::Srgb), make_rgb(1, 0, 0)));
  WeightedColor grays[] = {{1, make_luma(0.2f, 0.5f)}, {1, make_luma(0.4f, 1.0f)}};
  // Luma mixes value and alpha alike: (0.2 + 0.4) / 2 = 0.3 and (0.5 + 1) / 2 = 0.75.
  expect_near4(*color_mix_impl(grays, ColorSpace::D65Gray), color_tag::Luma, {0.3f, 0.75f, 0, 0}, 1e-6f);
}

TEST(ColorText, HexParsing) {
  // Each digit of a short form is doubled, so a becomes aa, and the leading # may be left out.
  EXPECT_TRUE(color_equals(*parse_hex_color("abc"), *parse_hex_color("#aabbcc")));
  EXPECT_NEAR(parse_hex_color("abcd")->c[3], 0xdd / 255.0f, 1e-6f);
  EXPECT_EQ(err(parse_hex_color("abcde").error()), "color string has wrong length");
  EXPECT_EQ(err(parse_hex_color("").error()), "color string has wrong length");
  EXPECT_EQ(err(parse_hex_color("#abg").error()), "color string contains non-hexadecimal letters");
  // Five letters are also a wrong length, but the check of the letters comes first and decides the
  // message.
  EXPECT_EQ(err(parse_hex_color("ggggg").error()), "color string contains non-hexadecimal letters");
}

TEST(ColorText, HexAndRepr) {
  struct Row {
    Color color;
    const char* hex;
    const char* repr;
  };
  // In the repr, hues are wrapped (-30 to 330deg, 390 to 30deg) and an alpha of 1 is left out,
  // while 0.999 still shows as 99.9%. A null hex marks a row whose hex text is not checked.
  const Row rows[] = {
      {make_luma(0), "#000000", "luma(0%)"},
      {make_luma(0, 0.5f), "#00000080", "luma(0%, 50%)"},
      {make_rgb(1, 0.5f, 0), "#ff8000", "rgb(\"#ff8000\")"},
      {make_rgb(1, 0, 0, 0.5f), "#ff000080", "rgb(\"#ff000080\")"},
      {make_color(color_tag::Oklch, 0.7f, 0.1f, -30, 1), nullptr, "oklch(70%, 0.1, 330deg)"},
      {make_color(color_tag::Oklab, 0.5f, 0.1234f, -0.05f, 0.999f), nullptr, "oklab(50%, 0.123, -0.05, 99.9%)"},
      {make_color(color_tag::Cmyk, 0.1f, 0.2f, 0.3f, 0.4f), nullptr, "cmyk(10%, 20%, 30%, 40%)"},
      {make_color(color_tag::LinearRgb, 1, 0, 0.5f, 1), nullptr, "color.linear-rgb(100%, 0%, 50%)"},
      {make_color(color_tag::Hsl, 30, 0.5f, 0.6f, 1), nullptr, "color.hsl(30deg, 50%, 60%)"},
      {make_color(color_tag::Hsv, 390, 0.5f, 0.6f, 0.25f), nullptr, "color.hsv(30deg, 50%, 60%, 25%)"},
  };
  for (const Row& r : rows) {
    if (r.hex) {
      EXPECT_EQ(color_to_hex(r.color), r.hex);
    }
    EXPECT_EQ(repr_color(r.color), r.repr);
  }
  EXPECT_EQ(repr_script_value_text(ScriptValue(make_rgb(1, 0, 0))), "rgb(\"#ff0000\")");
  EXPECT_EQ(debug_color(make_luma(0.5f)), "Luma(0.5, 1.0)");
}

TEST(ColorText, Components) {
  // The flag asks for alpha as a last entry, so HSL gives 3 + 1 and luma 1 + 1; the CMYK row has
  // four entries without it.
  Array hsl = color_components_array(make_color(color_tag::Hsl, -30, 0.5f, 0.25f, 1), true);
  ASSERT_EQ(hsl.size(), 4u);
  EXPECT_NEAR(hsl[0].as<Angle>().rad.v, 330.0 * std::numbers::pi / 180.0, 1e-5);
  EXPECT_EQ(color_components_array(make_rgb(1, 0, 0), false).size(), 3u);
  EXPECT_EQ(color_components_array(make_color(color_tag::Cmyk, 0, 0, 0, 0), false).size(), 4u);
  EXPECT_EQ(color_components_array(make_luma(0.5f), true).size(), 2u);
}

ScriptValue ratio(double x) { return ScriptValue(Ratio{x}); }
ScriptValue pair(ScriptValue a, ScriptValue b) {
  Array arr;
  arr.push_back(std::move(a));
  arr.push_back(std::move(b));
  return ScriptValue(std::move(arr));
}

TEST(ColorCasts, Components) {
  // Integers are read on the byte scale, 255 / 255 = 1, and ratios as they stand. Both ranges
  // include their ends and have no slack, so 256 and 100.1% fail.
  EXPECT_EQ(*cast_color_component(ScriptValue(std::int64_t(255))), 1.0);
  EXPECT_EQ(err(cast_color_component(ScriptValue(std::int64_t(256))).error()), "number must be between 0 and 255");
  EXPECT_EQ(err(cast_color_component(ScriptValue(std::int64_t(-1))).error()), "number must be between 0 and 255");
  EXPECT_EQ(*cast_color_component(ratio(1.0)), 1.0);
  EXPECT_EQ(*cast_color_component(ratio(0.0)), 0.0);
  EXPECT_EQ(err(cast_color_component(ratio(1.001)).error()), "ratio must be between 0% and 100%");
  EXPECT_EQ(err(cast_color_component(ScriptValue(Str("x"))).error()), "expected integer or ratio, found string");
  // A ratio is scaled so that 100% means 0.4, with the sign kept; a plain float passes through
  // unscaled.
  EXPECT_FLOAT_EQ(*cast_float_or_ratio(ratio(1.0)), 0.4f);
  EXPECT_FLOAT_EQ(*cast_float_or_ratio(ratio(-1.0)), -0.4f);
  EXPECT_FLOAT_EQ(*cast_float_or_ratio(ScriptValue(0.1)), 0.1f);
  EXPECT_EQ(*cast_mix_weight(ratio(0.5)), 0.5);
}

TEST(ColorCasts, PairsStopsAndSpaces) {
  Color blue = make_rgb(0, 0, 1);
  auto w = cast_weighted_color(pair(ScriptValue(blue), ratio(0.3)));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->weight, 0.3);
  EXPECT_EQ(cast_weighted_color(ScriptValue(blue))->weight, 1.0);
  Array one;
  one.push_back(ScriptValue(blue));
  // The value is built from a copy, so the one-entry array can serve again for the colour stop
  // below.
  EXPECT_EQ(err(cast_weighted_color(ScriptValue(one)).error()), "expected a color or color-weight pair");
  EXPECT_EQ(err(cast_weighted_color(pair(ScriptValue(std::int64_t(1)), ratio(0.3))).error()),
            "expected color, found integer");
  EXPECT_EQ(err(cast_color_stop(pair(ScriptValue(blue), ScriptValue(1.5))).error()), "expected ratio, found float");
  // The cast takes an offset past 100%; the range is left to gradient_check_stops, which can point
  // at the stop.
  EXPECT_EQ(*cast_color_stop(pair(ScriptValue(blue), ratio(1.5)))->offset, 1.5);
  EXPECT_EQ(err(cast_color_stop(ScriptValue(one)).error()), "a color stop must contain exactly two entries");
  EXPECT_EQ(*cast_color_space(color_space_function_value(ColorSpace::Srgb)), ColorSpace::Srgb);
  // Pins the position of Hsl in the enum, so reordering the spaces shows up here.
  EXPECT_EQ(std::size_t(*cast_color_space(color_space_function_value(ColorSpace::Hsl))), 5u);
  EXPECT_EQ(err(cast_color_space(ScriptValue(std::int64_t(3))).error()),
            "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or `color.hsv`, "
            "found integer");
  EXPECT_EQ(*cast_gradient_relative(ScriptValue(Str("parent"))), RelativePlacement::Parent);
  // Names match by exact case.
  EXPECT_FALSE(cast_gradient_relative(ScriptValue(Str("Self"))));
  EXPECT_EQ(err(cast_angle_or_ratio(ScriptValue(std::int64_t(1))).error()), "expected ratio or angle, found integer");
}

}  // namespace
}  // namespace setmark
