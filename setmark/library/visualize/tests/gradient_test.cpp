// Gradients: stop checking, construction checks, sampling, sharp and repeated
// gradients, angle correction and the reprs of the three kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "library/visualize/gradient.hpp"

namespace setmark {
namespace {

// Takes gradients from loose stops to printed text, using these three colours throughout.
// gradient_check_stops first turns stops with optional offsets into fixed ones, the constructors
// build on such stops, and sampling, sharpening, repeating and repr then work on the finished
// gradient. The helpers stop and linear keep the inputs short, and first_error reduces a result to
// one message so that success and failure fit in the same comparison.
const Color kRed = make_rgb(1, 0, 0), kBlue = make_rgb(0, 0, 1), kGreen = make_rgb(0, 1, 0);

Spanned<StopValue> stop(Color c, std::optional<double> offset = std::nullopt, std::uint64_t span = 0) {
  return {StopValue{c, offset}, Span::from_raw(span)};
}

double deg(double d) { return d * std::numbers::pi / 180.0; }

// The result is dereferenced unchecked, so callers must pass stops that are valid. Tests of
// failing input call the constructor themselves.
Gradient linear(std::vector<Spanned<StopValue>> stops, double angle = 0.0) {
  return *gradient_linear_construct(Span(), stops, angle, ColorSpace::Oklab, std::nullopt);
}

// The first error's message, or "ok".
template <class T>
std::string first_error(const Result<T>& r) {
  return r ? "ok" : r.error()[0].message.str();
}

TEST(GradientStops, Checks) {
  struct Row {
    std::vector<std::optional<double>> offsets;
    const char* message;
    std::uint64_t at;  // index of the stop the error points at
  };
  // Order is checked before the upper end: with 0, 1.2, 1 the message names the order and points
  // at stop 2, not at the 1.2.
  const Row rows[] = {
      {{std::nullopt, std::nullopt, std::nullopt}, "ok", 0},
      {{0.0, 0.5, 0.5, 1.0}, "ok", 0},
      {{0.0, 0.6, 0.4, 1.0}, "offsets must be in monotonic order", 2},
      {{0.0, 1.2, 1.0}, "offsets must be in monotonic order", 2},
      {{-0.1, 1.0}, "offset must be between 0 and 1", 0},
      {{0.1, 1.0}, "first stop must have an offset of 0", 0},
      {{0.0, 0.9}, "last stop must have an offset of 100%", 1},
      {{0.0, std::nullopt}, "either all stops must have an offset or none of them can", 1},
  };
  for (const Row& r : rows) {
    std::vector<Spanned<StopValue>> stops;
    // Each span is 100 plus the index, so the span of an error tells which stop it blames.
    for (std::size_t i = 0; i < r.offsets.size(); ++i) stops.push_back(stop(kRed, r.offsets[i], 100 + i));
    auto out = gradient_check_stops(stops);
    EXPECT_EQ(first_error(out), r.message);
    if (!out) {
      EXPECT_EQ(out.error()[0].span, Span::from_raw(100 + r.at)) << r.message;
    }
  }
  auto even = *gradient_check_stops(std::vector{stop(kRed), stop(kBlue), stop(kGreen)});
  // Without offsets, stop i of n sits at i / (n - 1), here 0, 1/2 and 1.
  EXPECT_EQ(even[1].offset, 0.5);
  EXPECT_EQ(even[2].offset, 1.0);
}

TEST(GradientConstruct, Checks) {
  EXPECT_EQ(first_error(gradient_linear_construct(Span(), std::vector{stop(kRed)}, 0, ColorSpace::Oklab, {})),
            "a gradient must have at least two stops");
  std::vector two{stop(kRed), stop(kBlue)};
  auto radial = [&](double radius, double focal_radius, std::optional<RatioPair> focal) {
    return first_error(gradient_radial_construct(Span(), two, ColorSpace::Oklab, {}, RatioPair{}, radius, focal,
                                                 Spanned<double>{focal_radius, Span()}));
  };
  EXPECT_EQ(radial(0.5, 0.6, std::nullopt), "the focal radius must be smaller than the end radius");
  // Equal radii pass the check on size, but a focal circle as large as the end circle is not
  // strictly inside it: 0 + 0.5 is not below 0.5.
  EXPECT_EQ(radial(0.5, 0.5, std::nullopt), "the focal circle must be inside of the end circle");
  // From a centre at (0.5, 0.5) the focal point is 0.4 away, and 0.4 + 0.1 reaches the radius of
  // 0.5. In the next row 0.1 + 0.1 = 0.2 fits.
  EXPECT_EQ(radial(0.5, 0.1, RatioPair{0.9, 0.5}), "the focal circle must be inside of the end circle");
  EXPECT_EQ(radial(0.5, 0.1, RatioPair{0.6, 0.5}), "ok");
}

TEST(GradientSample, Positions) {
  Gradient g = linear({stop(kRed, 0.0), stop(kBlue, 0.5), stop(kGreen, 0.5), stop(kRed, 1.0)});
  auto at = [&](SamplePosition p) { return color_to_rgb(gradient_sample_at(g, p)); };
  // Two stops share 0.5, which makes a hard edge; exactly on it the earlier stop wins.
  EXPECT_TRUE(color_equals(at(Ratio{0.5}), kBlue));
  // Ratios outside the range are clamped to the end stops, while the angles below wrap: 450
  // degrees is 90, a quarter turn, and -90 is 270, three quarters.
  EXPECT_TRUE(color_equals(at(Ratio{1.5}), kRed));
  EXPECT_TRUE(color_equals(at(Ratio{-0.2}), kRed));
  EXPECT_TRUE(color_equals(at(Angle{deg(450)}), at(Ratio{0.25})));
  EXPECT_TRUE(color_equals(at(Angle{deg(-90)}), at(Ratio{0.75})));
}

TEST(GradientDerived, SharpAndRepeat) {
  Gradient g = linear({stop(kRed), stop(kBlue)});
  auto offsets = [](const Gradient& x) {
    std::vector<double> out;
    for (const ColorStop& s : gradient_record(x).stops) out.push_back(s.offset);
    return out;
  };
  auto sharp = gradient_sharp_impl(g, {2, Span()}, {0.0, Span()});
  ASSERT_TRUE(sharp);
  // Each of the two steps holds one flat colour, so the shared edge appears twice.
  EXPECT_EQ(offsets(*sharp), (std::vector<double>{0, 0.5, 0.5, 1}));
  EXPECT_FALSE(gradient_record(*sharp).anti_alias);
  auto smooth = gradient_sharp_impl(g, {2, Span()}, {0.2, Span()});
  // Smoothness pulls the edge apart by 0.025 to each side, and the colours blend across the gap
  // from 0.475 to 0.525.
  EXPECT_EQ(offsets(*smooth), (std::vector<double>{0, 0.475, 0.525, 1}));
  EXPECT_EQ(first_error(gradient_sharp_impl(g, {1, Span()}, {0.0, Span()})),
            "sharp gradients must have at least two stops");
  EXPECT_EQ(first_error(gradient_sharp_impl(g, {2, Span()}, {1.01, Span()})), "smoothness must be between 0 and 1");

  auto mirrored = gradient_repeat_impl(g, {2, Span()}, true);
  // Mirrored copies meet in the same colour, so the doubled stop at 0.5 is merged. Without
  // mirroring, blue meets red there and both stops must stay.
  EXPECT_EQ(offsets(*mirrored), (std::vector<double>{0, 0.5, 1}));
  EXPECT_TRUE(color_equals(gradient_record(*mirrored).stops[2].color, kRed));
  EXPECT_EQ(offsets(*gradient_repeat_impl(g, {2, Span()}, false)), (std::vector<double>{0, 0.5, 0.5, 1}));
  EXPECT_EQ(offsets(*gradient_repeat_impl(g, {1, Span()}, false)), (std::vector<double>{0, 1}));
  EXPECT_EQ(first_error(gradient_repeat_impl(g, {0, Span()}, false)), "must repeat at least once");

  Gradient parent = gradient_with_relative(g, RelativePlacement::Parent);
  EXPECT_EQ(gradient_record(parent).relative, RelativePlacement::Parent);
  // The placement is part of equality. g itself is left unchanged by the call, so clearing the
  // placement of the copy makes the two equal again.
  EXPECT_FALSE(gradient_equals(g, parent));
  EXPECT_TRUE(gradient_equals(g, gradient_with_relative(parent, std::nullopt)));
}

TEST(GradientAngle, Correction) {
  // The tangent is divided by the aspect ratio: tan 45 / 2 = 0.5.
  EXPECT_NEAR(correct_gradient_angle(deg(45), 2.0), std::atan(0.5), 1e-12);
  // The quadrant is kept: 135 degrees becomes pi - atan(0.5) and not a negative angle.
  EXPECT_NEAR(correct_gradient_angle(deg(135), 2.0), std::numbers::pi - std::atan(0.5), 1e-12);
  EXPECT_NEAR(correct_gradient_angle(deg(45), 1.0), deg(45), 1e-12);
  EXPECT_NEAR(correct_gradient_angle(deg(135), 1.0), deg(135), 1e-12);
}

TEST(GradientRepr, Forms) {
  std::vector two{stop(kRed), stop(kBlue)};
  const std::string stops = "(rgb(\"#ff0000\"), 0%), (rgb(\"#0000ff\"), 100%)";
  struct Row {
    double angle;
    const char* prefix;
  };
  // Right angles print as a direction and others as an angle. Whole turns drop out first, so 360
  // prints nothing, like the default 0, and 450 prints as 90 does.
  const Row rows[] = {{0, ""}, {90, "dir: ttb, "}, {180, "dir: rtl, "}, {45, "angle: 45deg, "}, {360, ""},
                      {450, "dir: ttb, "}, {-90, "dir: btt, "}};
  for (const Row& r : rows)
    EXPECT_EQ(repr_gradient(linear(two, deg(r.angle))), "gradient.linear(" + std::string(r.prefix) + stops + ")");
  auto spaced = gradient_linear_construct(Span(), two, 0, ColorSpace::LinearRgb, RelativePlacement::Self);
  EXPECT_EQ(repr_gradient(*spaced), "gradient.linear(space: linear-rgb, relative: \"self\", " + stops + ")");
  auto conic = gradient_conic_construct(Span(), two, 0, ColorSpace::Oklab, {}, RatioPair{0.25, 0.5});
  // A conic gradient shows its offsets as parts of a turn, so 100% prints as 360deg.
  EXPECT_EQ(repr_gradient(*conic),
            "gradient.conic(center: (25%, 50%), (rgb(\"#ff0000\"), 0deg), (rgb(\"#0000ff\"), 360deg))");
  auto radial = gradient_radial_construct(Span(), two, ColorSpace::Oklab, {}, RatioPair{}, 0.5, std::nullopt,
                                          Spanned<double>{0.0, Span()});
  // Settings at their default are left out, here centre, radius, focal circle and space.
  EXPECT_EQ(repr_gradient(*radial), "gradient.radial(" + stops + ")");
  auto focal = gradient_radial_construct(Span(), two, ColorSpace::Oklch, {}, RatioPair{}, 0.4, RatioPair{0.6, 0.5},
                                         Spanned<double>{0.1, Span()});
  EXPECT_EQ(repr_gradient(*focal),
            "gradient.radial(radius: 40%, focal-center: (60%, 50%), focal-radius: 10%, space: oklch, " + stops + ")");
}

TEST(GradientCasts, RatioPair) {
  Array one;
  one.push_back(ScriptValue(Ratio{0.5}));
  EXPECT_EQ(cast_ratio_pair(ScriptValue(one)).error().message.str(),
            "ratio array must contain exactly two entries");
  // The array now has two entries, so the length check passes and the type of the second entry
  // decides.
  one.push_back(ScriptValue(Length{1.0, 0.0}));
  EXPECT_EQ(cast_ratio_pair(ScriptValue(one)).error().message.str(), "expected ratio, found length");
}

}  // namespace
}  // namespace setmark
