/*
 * Builds, samples, reshapes, compares, hashes and prints linear, radial and conic gradients. A
 * gradient is a form tag plus a shared, immutable record, so the functions that change one copy
 * the record, edit the copy and wrap it in a new gradient. Constructors validate the stops before
 * filling in the fields of their own form, and the sampling, repeating and printing code then
 * reads offsets that run in order from 0 to 1. Readers reach the record through one accessor that
 * tolerates a missing record.
 */
#include "library/visualize/gradient.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/str.hpp"

namespace setmark {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Turns the NaN of an undefined division such as 0/0 into 0 so that it doesn't spread into offsets
// and angles.
double nan0(double x) { return std::isnan(x) ? 0.0 : x; }

// The remainder of x by m, taken into [0, m).
double wrap(double x, double m) {
  // fmod keeps the sign of x, so a negative remainder needs one m added: for x = -90 and m = 360
  // it gives -90, and the result is 270.
  double r = std::fmod(x, m);
  return r < 0 ? r + m : r;
}

std::unexpected<DiagnosticList> fail_hinted(Span span, std::string_view message, std::string_view hint) {
  auto d = SourceDiagnostic::error(span, message);
  d.with_hint(hint);
  return fail(std::move(d));
}

// The record becomes const here and may be shared by many copies of the gradient, so a field can
// only be changed before this call.
Gradient make_gradient(std::uint8_t form, GradientRecord rec) {
  return Gradient{form, std::make_shared<const GradientRecord>(std::move(rec))};
}

Result<void> enough_stops(Span span, std::size_t n) {
  if (n >= 2) return {};
  return fail_hinted(span, "a gradient must have at least two stops", "try filling the shape with a single color instead");
}

// The checks every constructor makes first, and the record with the common fields.
Result<GradientRecord> checked_record(Span span, std::span<const Spanned<StopValue>> stops, ColorSpace space,
                                      std::optional<RelativePlacement> relative) {
  if (auto ok = enough_stops(span, stops.size()); !ok) return std::unexpected(std::move(ok.error()));
  auto checked = gradient_check_stops(stops);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // Angle, center, radius and the focal fields keep their defaults here; the constructor for each
  // form overwrites the ones it uses.
  GradientRecord rec;
  rec.stops = std::move(*checked);
  rec.space = space;
  rec.relative = relative;
  return rec;
}

// Copies the whole record so that angle, center, space and the rest carry over and holders of the
// old record see no change. An empty anti_alias keeps the current setting.
Gradient with_stops(const Gradient& g, std::vector<ColorStop> stops, std::optional<bool> anti_alias) {
  GradientRecord rec = gradient_record(g);
  rec.stops = std::move(stops);
  if (anti_alias) rec.anti_alias = *anti_alias;
  return make_gradient(g.form, std::move(rec));
}

}  // namespace

// A gradient without a record reads as a default one, so callers needn't test for null. Otherwise
// the reference points into the shared record and is valid only while some gradient still holds
// it.
const GradientRecord& gradient_record(const Gradient& g) {
  static const GradientRecord empty;
  return g.record ? *g.record : empty;
}

// Offsets are all or nothing: with none given the stops are spread evenly, with some given each
// stop must have one. An empty list counts as having none and returns an empty result; the minimum
// of two stops is enforced by the constructors, not here.
Result<std::vector<ColorStop>> gradient_check_stops(std::span<const Spanned<StopValue>> stops) {
  std::vector<ColorStop> out;
  out.reserve(stops.size());
  bool any = false;
  for (const auto& s : stops) any = any || s.value.offset.has_value();
  if (!any) {
    double n = double(stops.size());
    // Three stops get 0, 0.5 and 1. A single stop would divide 0 by 0, which nan0 turns into
    // offset 0.
    for (std::size_t i = 0; i < stops.size(); ++i) out.push_back({stops[i].value.color, nan0(double(i) / (n - 1.0))});
    return out;
  }
  // Starting below every finite number lets the first offset through the order test whatever it
  // is.
  double last = -std::numeric_limits<double>::infinity();
  for (const auto& s : stops) {
    if (!s.value.offset) {
      return fail_hinted(s.span, "either all stops must have an offset or none of them can", "try adding an offset to all stops");
    }
    // Equal neighbors pass, which allows a hard color edge. Order is checked over the whole list
    // before range, so offsets 0, 2, 1 are reported as out of order at the third stop, not as out
    // of range at the second.
    if (*s.value.offset < last) return fail(s.span, "offsets must be in monotonic order");
    last = *s.value.offset;
  }
  for (const auto& s : stops) {
    double o = *s.value.offset;
    if (o > 1.0 || o < 0.0) return fail(s.span, "offset must be between 0 and 1");
    out.push_back({s.value.color, o});
  }
  // At least one stop carried an offset to get here, so front and back exist.
  if (out.front().offset != 0.0) {
    return fail_hinted(stops.front().span, "first stop must have an offset of 0", "try setting this stop to `0%`");
  }
  if (out.back().offset != 1.0) {
    return fail_hinted(stops.back().span, "last stop must have an offset of 100%", "try setting this stop to `100%`");
  }
  return out;
}

Result<Gradient> gradient_linear_construct(Span span, std::span<const Spanned<StopValue>> stops, double angle,
                                           ColorSpace space, std::optional<RelativePlacement> relative) {
  auto rec = checked_record(span, stops, space, relative);
  if (!rec) return std::unexpected(std::move(rec.error()));
  rec->angle = angle;
  return make_gradient(kGradientLinear, std::move(*rec));
}

Result<Gradient> gradient_radial_construct(Span span, std::span<const Spanned<StopValue>> stops, ColorSpace space,
                                           std::optional<RelativePlacement> relative, RatioPair center,
                                           double radius, std::optional<RatioPair> focal_center,
                                           Spanned<double> focal_radius) {
  // Tested ahead of the circle geometry so that too few stops is the error reported first;
  // checked_record repeats the test, but only after the geometry has passed.
  if (auto ok = enough_stops(span, stops.size()); !ok) return std::unexpected(std::move(ok.error()));
  if (focal_radius.value > radius) {
    return fail_hinted(focal_radius.span, "the focal radius must be smaller than the end radius", "try using a focal radius of `0%` instead");
  }
  // Without a focal center the focal circle is concentric with the end circle, and the resolved
  // value is what gets stored.
  RatioPair focal = focal_center.value_or(center);
  double dx = nan0(focal.x - center.x), dy = nan0(focal.y - center.y);
  // The focal circle must lie strictly inside. With center (0.5, 0.5), radius 0.5 and focal radius
  // 0, a focal center of (0.9, 0.5) is 0.4 away and passes, while (1, 0.5) is 0.5 away and fails.
  // Equal radii pass the test above but fail here, since 0 > 0 is false. The negated form also
  // rejects a NaN radius.
  if (!(radius - focal_radius.value > std::sqrt(dx * dx + dy * dy))) {
    return fail_hinted(span, "the focal circle must be inside of the end circle", "try using a focal center of `auto` instead");
  }
  auto rec = checked_record(span, stops, space, relative);
  if (!rec) return std::unexpected(std::move(rec.error()));
  rec->center = center;
  rec->radius = radius;
  rec->focal_center = focal;
  rec->focal_radius = focal_radius.value;
  return make_gradient(kGradientRadial, std::move(*rec));
}

Result<Gradient> gradient_conic_construct(Span span, std::span<const Spanned<StopValue>> stops, double angle,
                                          ColorSpace space, std::optional<RelativePlacement> relative,
                                          RatioPair center) {
  auto rec = checked_record(span, stops, space, relative);
  if (!rec) return std::unexpected(std::move(rec.error()));
  rec->angle = angle;
  rec->center = center;
  return make_gradient(kGradientConic, std::move(*rec));
}

Color gradient_sample_at(const Gradient& g, const SamplePosition& pos) {
  // An angle is reduced to a fraction of a turn, so 90deg samples at 0.25 and a full turn comes
  // back to 0, the first stop. A ratio isn't wrapped but clamped below, so 120% samples the last
  // stop. The form of the gradient plays no part.
  double t = std::holds_alternative<Angle>(pos) ? nan0(wrap(std::get<Angle>(pos).rad.v, kTau) / kTau)
                                                : std::get<Ratio>(pos).v.v;
  const GradientRecord& rec = gradient_record(g);
  return mix_two_stops(rec.stops, rec.space, std::clamp(t, 0.0, 1.0));
}

// Replaces the smooth gradient by n bands of constant color, each made of two stops with the same
// color. Smoothness widens the blend between neighboring bands.
Result<Gradient> gradient_sharp_impl(const Gradient& g, Spanned<std::uint64_t> steps, Spanned<double> smoothness) {
  if (steps.value < 2) return fail(steps.span, "sharp gradients must have at least two stops");
  double s = smoothness.value;
  if (s < 0.0 || s > 1.0) return fail(smoothness.span, "smoothness must be between 0 and 1");
  std::uint64_t n = steps.value;
  std::vector<ColorStop> stops;
  stops.reserve(2 * n);
  // Each inner band edge moves in by x, at most a quarter of the band width. For n = 4 and
  // smoothness 1, x is 1/16: the first band covers 0 to 0.1875, the second 0.3125 to 0.4375, and
  // the gap between them blends.
  double x = s / (4.0 * double(n));
  for (std::uint64_t j = 0; j < n; ++j) {
    // Dividing by n - 1 makes the first and last bands take the end colors exactly; n is at least
    // 2 here, so the divisor isn't zero.
    Color c = gradient_sample_at(g, Ratio{nan0(double(j) / double(n - 1))});
    double lo = double(j) / double(n), hi = double(j + 1) / double(n);
    // The outermost edges aren't moved, so the stops still begin at 0 and end at 1.
    if (j > 0) lo += x;
    if (j + 1 < n) hi -= x;
    stops.push_back({c, nan0(lo)});
    stops.push_back({c, nan0(hi)});
  }
  dedup_adjacent_stops(stops);
  // Anti-aliasing is switched off for the result, whatever the source gradient had.
  return with_stops(g, std::move(stops), false);
}

Result<Gradient> gradient_repeat_impl(const Gradient& g, Spanned<std::uint64_t> repetitions, bool mirror) {
  if (repetitions.value == 0) return fail(repetitions.span, "must repeat at least once");
  auto stops = repeated_gradient_stops(gradient_record(g).stops, repetitions.value, mirror);
  dedup_adjacent_stops(stops);
  // Passing nullopt keeps the source's anti-aliasing, unlike the sharp variant.
  return with_stops(g, std::move(stops), std::nullopt);
}

Gradient gradient_with_relative(const Gradient& g, std::optional<RelativePlacement> relative) {
  GradientRecord rec = gradient_record(g);
  rec.relative = relative;
  return make_gradient(g.form, std::move(rec));
}

// Adjusts an angle for a box that isn't square by dividing its tangent by the aspect ratio. For
// 135 degrees and ratio 2, the tangent -1 becomes -0.5, atan gives about -26.6 degrees, and adding
// 180 yields about 153.4.
double correct_gradient_angle(double angle, double aspect_ratio) {
  double r = wrap(angle, kTau);
  double c = std::atan(std::tan(r) / nan0(aspect_ratio));
  double d = wrap(angle / (std::numbers::pi / 180.0), 360.0);
  // atan only returns values between -90 and 90 degrees, so the original quadrant is restored from
  // the angle in degrees: half a turn for the left half, a full turn for the last quadrant.
  if (d > 90.0 && d <= 270.0) c += std::numbers::pi;
  else if (d > 270.0) c += kTau;
  return nan0(wrap(c, kTau));
}

bool gradient_stops_equal(std::span<const ColorStop> a, std::span<const ColorStop> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!color_equals(a[i].color, b[i].color) || a[i].offset != b[i].offset) return false;
  return true;
}

bool gradient_equals(const Gradient& a, const Gradient& b) {
  if (a.form != b.form) return false;
  // Copies of a gradient share their record, so the pointer test avoids walking the stops.
  if (a.record == b.record) return true;
  const GradientRecord &x = gradient_record(a), &y = gradient_record(b);
  if (!gradient_stops_equal(x.stops, y.stops) || x.space != y.space || x.relative != y.relative ||
      x.anti_alias != y.anti_alias)
    return false;
  // Only the fields that the form uses are compared; the conic form is the default case.
  switch (a.form) {
    case kGradientLinear: return x.angle == y.angle;
    case kGradientRadial:
      return x.center == y.center && x.radius == y.radius && x.focal_center == y.focal_center &&
             x.focal_radius == y.focal_radius;
    default: return x.angle == y.angle && x.center == y.center;
  }
}

// Feeds in the fields of all forms, not just those of g's own form. The order of the writes is
// part of the result, so reordering them changes every hash.
void hash_gradient(const Gradient& g, HasherOps& h) {
  const GradientRecord& r = gradient_record(g);
  auto f64 = [&](double x) { h.write_u64(std::bit_cast<std::uint64_t>(x)); };
  h.write_u8(g.form);
  h.write_length_prefix(r.stops.size());
  for (const ColorStop& s : r.stops) {
    hash_color(s.color, h);
    f64(s.offset);
  }
  f64(r.angle);
  f64(r.center.x), f64(r.center.y), f64(r.radius);
  f64(r.focal_center.x), f64(r.focal_center.y), f64(r.focal_radius);
  h.write_u8(std::uint8_t(r.space));
  // Zero means unset; the enum values are shifted up by one so that an enumerator with value 0
  // stays distinct from it.
  h.write_u8(r.relative ? std::uint8_t(*r.relative) + 1 : 0);
  h.write_u8(r.anti_alias);
}

// ---- reprs ----

namespace {

std::string ratio_text(double x) { return repr_ratio(Ratio{x}); }
// The trailing comma and space belong to the text, because stops or further arguments follow it in
// the callers.
std::string pair_text(const RatioPair& p) { return "(" + ratio_text(p.x) + ", " + ratio_text(p.y) + "), "; }

// The space and the relative placement, when not the defaults.
std::string space_and_relative(const GradientRecord& r) {
  std::string out;
  if (r.space != ColorSpace::Oklab) out += "space: " + std::string(color_space_constructor(r.space).name) + ", ";
  if (r.relative) out += "relative: " + repr_str(*r.relative == RelativePlacement::Self ? "self" : "parent") + ", ";
  return out;
}

// The offset callable turns an offset into text, which lets conic gradients print degrees where
// the others print ratios.
template <class Offset>
std::string stops_text(const GradientRecord& r, Offset offset) {
  std::string out;
  for (std::size_t i = 0; i < r.stops.size(); ++i) {
    if (i) out += ", ";
    out += "(" + repr_color(r.stops[i].color) + ", " + offset(r.stops[i].offset) + ")";
  }
  return out;
}

}  // namespace

std::string repr_linear_gradient(const Gradient& g) {
  const GradientRecord& r = gradient_record(g);
  constexpr double eps = 2.220446049250313e-16, pi = std::numbers::pi;
  std::string out = "gradient.linear(";
  double d = wrap(r.angle, kTau);
  // The empty branch is deliberate: angle zero is the default direction and is left out of the
  // text.
  if (std::fabs(d) < eps) {
  } else if (std::fabs(d - pi / 2) < eps) {
    out += "dir: ttb, ";
  } else if (std::fabs(d - pi) < eps) {
    out += "dir: rtl, ";
  } else if (std::fabs(d - 3 * pi / 2) < eps) {
    out += "dir: btt, ";
  } else {
    // The comparisons use the wrapped angle, but the stored one is printed, so turns beyond 360
    // degrees stay visible.
    out += "angle: " + repr_angle(Angle{r.angle}) + ", ";
  }
  out += space_and_relative(r);
  return out + stops_text(r, ratio_text) + ")";
}

std::string repr_radial_gradient(const Gradient& g) {
  const GradientRecord& r = gradient_record(g);
  std::string out = "gradient.radial(";
  if (!(r.center.x == 0.5 && r.center.y == 0.5)) out += "center: " + pair_text(r.center);
  if (r.radius != 0.5) out += "radius: " + ratio_text(r.radius) + ", ";
  // Since construction fills a missing focal center with the center, an explicit one equal to the
  // center is left out as well.
  if (!(r.focal_center == r.center)) out += "focal-center: " + pair_text(r.focal_center);
  if (r.focal_radius != 0.0) out += "focal-radius: " + ratio_text(r.focal_radius) + ", ";
  out += space_and_relative(r);
  return out + stops_text(r, ratio_text) + ")";
}

std::string repr_conic_gradient(const Gradient& g) {
  const GradientRecord& r = gradient_record(g);
  std::string out = "gradient.conic(";
  if (wrap(r.angle, kTau) > 2.220446049250313e-16) out += "angle: " + repr_angle(Angle{r.angle}) + ", ";
  if (!(r.center.x == 0.5 && r.center.y == 0.5)) out += "center: " + pair_text(r.center);
  out += space_and_relative(r);
  // Offsets are fractions of a turn, so 0.25 prints as 90 degrees.
  auto degrees = [](double o) { return repr_float(nan0(o * 360.0), 2, false, "deg"); };
  return out + stops_text(r, degrees) + ")";
}

std::string repr_gradient(const Gradient& g) {
  switch (g.form) {
    case kGradientLinear: return repr_linear_gradient(g);
    case kGradientRadial: return repr_radial_gradient(g);
    default: return repr_conic_gradient(g);
  }
}

// Unlike the repr functions, this prints the fields of the form even when they hold defaults, and
// shows an unset relative placement as Auto.
std::string debug_gradient(const Gradient& g) {
  const GradientRecord& r = gradient_record(g);
  std::string stops;
  for (std::size_t i = 0; i < r.stops.size(); ++i)
    stops += (i ? ", (" : "(") + debug_color(r.stops[i].color) + ", " + repr_ratio(Ratio{r.stops[i].offset}) + ")";
  std::string relative = !r.relative ? "Auto" : *r.relative == RelativePlacement::Self ? "Self" : "Parent";
  std::string space(color_space_debug_name(r.space));
  auto deg = [](double rad) { return repr_angle(Angle{rad}); };
  switch (g.form) {
    case kGradientLinear:
      return fmt::format("Linear {{ stops: [{}], angle: {}, space: {}, relative: {}, anti_alias: {} }}", stops,
                         deg(r.angle), space, relative, r.anti_alias);
    case kGradientRadial:
      return fmt::format(
          "Radial {{ stops: [{}], center: ({}, {}), radius: {}, focal_center: ({}, {}), focal_radius: {}, space: {}, "
          "relative: {}, anti_alias: {} }}",
          stops, ratio_text(r.center.x), ratio_text(r.center.y), ratio_text(r.radius), ratio_text(r.focal_center.x),
          ratio_text(r.focal_center.y), ratio_text(r.focal_radius), space, relative, r.anti_alias);
    default:
      return fmt::format("Conic {{ stops: [{}], angle: {}, center: ({}, {}), space: {}, relative: {}, anti_alias: {} }}",
                         stops, deg(r.angle), ratio_text(r.center.x), ratio_text(r.center.y), space, relative,
                         r.anti_alias);
  }
}

// Accepts an array of exactly two ratios, so (10%, 20%) becomes x = 0.1 and y = 0.2. The kind is
// tested first, then the length, then the entries in order, and a wrong entry is reported by
// itself rather than as the whole array.
CastResult<RatioPair> cast_ratio_pair(ScriptValue v) {
  if (!v.is<Array>()) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Array), v));
  const Array& a = v.as<Array>();
  if (a.size() != 2) return std::unexpected(HintedMessage{Str("ratio array must contain exactly two entries"), {}});
  for (std::size_t i = 0; i < 2; ++i)
    if (!a[i].is<Ratio>()) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Ratio), a[i]));
  return RatioPair{a[0].as<Ratio>().v.v, a[1].as<Ratio>().v.v};
}

}  // namespace setmark
