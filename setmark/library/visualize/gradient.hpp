// Gradients: the shared record of the three kinds, stop checking, construction,
// sampling, the derived sharp and repeated gradients, equality, hashing and reprs.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/foundations/args.hpp"
#include "library/visualize/color.hpp"
#include "library/visualize/color_bindings.hpp"

namespace setmark {

inline constexpr std::uint8_t kGradientLinear = 0, kGradientRadial = 1, kGradientConic = 2;

struct RatioPair {
  double x = 0.5, y = 0.5;
  friend bool operator==(const RatioPair&, const RatioPair&) = default;
};

// One record serves the three kinds; a kind reads only its own fields.
struct GradientRecord {
  std::vector<ColorStop> stops;
  double angle = 0.0;             // linear, conic (radians)
  RatioPair center;               // radial, conic
  double radius = 0.5;            // radial
  RatioPair focal_center;         // radial, stored resolved
  double focal_radius = 0.0;      // radial
  ColorSpace space = ColorSpace::Oklab;
  std::optional<RelativePlacement> relative;  // none: auto
  bool anti_alias = true;
};

const GradientRecord& gradient_record(const Gradient& g);

Result<std::vector<ColorStop>> gradient_check_stops(std::span<const Spanned<StopValue>> stops);
Result<Gradient> gradient_linear_construct(Span span, std::span<const Spanned<StopValue>> stops, double angle,
                                           ColorSpace space, std::optional<RelativePlacement> relative);
Result<Gradient> gradient_radial_construct(Span span, std::span<const Spanned<StopValue>> stops, ColorSpace space,
                                           std::optional<RelativePlacement> relative, RatioPair center,
                                           double radius, std::optional<RatioPair> focal_center,
                                           Spanned<double> focal_radius);
Result<Gradient> gradient_conic_construct(Span span, std::span<const Spanned<StopValue>> stops, double angle,
                                          ColorSpace space, std::optional<RelativePlacement> relative,
                                          RatioPair center);

Color gradient_sample_at(const Gradient& g, const SamplePosition& t);
Result<Gradient> gradient_sharp_impl(const Gradient& g, Spanned<std::uint64_t> steps, Spanned<double> smoothness);
Result<Gradient> gradient_repeat_impl(const Gradient& g, Spanned<std::uint64_t> repetitions, bool mirror);
Gradient gradient_with_relative(const Gradient& g, std::optional<RelativePlacement> relative);
// The angle as drawn into a box of the given aspect ratio (width / height).
double correct_gradient_angle(double angle, double aspect_ratio);

bool gradient_stops_equal(std::span<const ColorStop> a, std::span<const ColorStop> b);
bool gradient_equals(const Gradient& a, const Gradient& b);
void hash_gradient(const Gradient& g, HasherOps& h);

std::string repr_linear_gradient(const Gradient& g);
std::string repr_radial_gradient(const Gradient& g);
std::string repr_conic_gradient(const Gradient& g);
std::string repr_gradient(const Gradient& g);
std::string debug_gradient(const Gradient& g);

// An array of exactly two ratios.
CastResult<RatioPair> cast_ratio_pair(ScriptValue v);

// The scope of the type `gradient`, built once.
const Scope& define_gradient_type_scope();
// Binds the type scope. Called once at start.
void install_gradient_bindings();

}  // namespace setmark
