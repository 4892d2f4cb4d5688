// The `gradient` type in the language: three constructors and thirteen methods.
#include <mutex>
#include <numbers>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/function.hpp"
#include "library/visualize/gradient.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

// Shared by the mismatch error in cast_auto_or_relative and by the parameter description in
// relative_param, so both list the same choices. The object is built on the first call and never
// freed, which keeps the returned reference valid for the rest of the program.
const AcceptedInput& relative_input() {
  static const AcceptedInput* in = new AcceptedInput(accepted_union(
      {AcceptedInput::of_value(ScriptValue(Str("self")), "The gradient is relative to itself (its own bounding box)."),
       AcceptedInput::of_value(ScriptValue(Str("parent")),
                               "The gradient is relative to its parent (the parent's bounding box)."),
       accepted_kind(ValueKind::Auto)}));
  return *in;
}

// Auto, "self" or "parent".
CastResult<std::optional<RelativePlacement>> cast_auto_or_relative(ScriptValue v) {
  // Auto becomes an empty optional inside a successful result. An error is the separate, outer
  // state, so callers must not read an empty value as a failure.
  if (v.is<AutoValue>()) return std::optional<RelativePlacement>();
  if (v.is<Str>()) {
    // The inner cast's own error is dropped. An unknown string such as "page" falls through to the
    // last line, where the message is built from relative_input and so covers auto as well.
    auto r = cast_gradient_relative(v);
    if (r) return std::optional<RelativePlacement>(*r);
  }
  return std::unexpected(cast_mismatch_error(relative_input(), v));
}
// A value that is neither auto nor an array is rejected with a message naming both. Once the value
// is an array, errors come from cast_ratio_pair unchanged, so a wrong length or a wrong element
// keeps its more exact message.
CastResult<std::optional<RatioPair>> cast_auto_or_ratio_pair(ScriptValue v) {
  if (v.is<AutoValue>()) return std::optional<RatioPair>();
  if (!v.is<Array>())
    return std::unexpected(
        cast_mismatch_error(accepted_union({accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Auto)}), v));
  auto r = cast_ratio_pair(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<RatioPair>(*r);
}
CastResult<Direction> cast_dir(ScriptValue v) { return cast_direction(v); }
// Reads a count for sharp and repeat. Zero passes, and any further limit is left to the gradient
// function that receives the number.
CastResult<std::uint64_t> cast_count(ScriptValue v) {
  if (!v.is<std::int64_t>()) return std::unexpected(cast_mismatch_error(accepted_kind(ValueKind::Int), v));
  // The sign has to be tested before the conversion: -1 cast to std::uint64_t would wrap to
  // 18446744073709551615 and look like a huge valid count.
  if (v.as<std::int64_t>() < 0) return std::unexpected(HintedMessage{Str("number must be at least zero"), {}});
  return std::uint64_t(v.as<std::int64_t>());
}

// Separates the two ways an argument can yield nothing: a failed cast is returned as an error,
// while an absent argument gives the fallback. A bad value is therefore never silently replaced by
// the default.
template <class T>
Result<T> or_default(Taken<T> r, T fallback) {
  if (!r) return std::unexpected(std::move(r.error()));
  return r->value_or(std::move(fallback));
}

// The arguments every constructor shares.
struct Common {
  std::vector<Spanned<StopValue>> stops;
  ColorSpace space = ColorSpace::Oklab;
  // Empty stands for auto, whether the argument was left out or written as auto.
  std::optional<RelativePlacement> relative;
};
// Takes the shared arguments out of args, so it must run before the caller takes its own. `angle`
// is written only when angle_first is true and the argument is present; with false it is never
// dereferenced, which is why linear and radial may pass nullptr.
Result<Common> common(Arguments& args, bool angle_first, std::optional<double>* angle) {
  Common c;
  // Each stop keeps its span, so the constructor functions can tie an error to a single stop
  // rather than to the whole call.
  SETMARK_TRY(stops, take_all_positional_spanned<cast_color_stop>(args));
  c.stops = std::move(stops);
  // Conic reads its angle between the stops and the space, the same order as in p_conic. With
  // several bad arguments, this order decides which error is reported.
  if (angle_first) {
    SETMARK_TRY(a, take_named<cast_angle>(args, "angle"));
    if (a) *angle = a->rad.v;
  }
  SETMARK_TRY(space, or_default(take_named<cast_color_space>(args, "space"), ColorSpace::Oklab));
  SETMARK_TRY(relative, take_named<cast_auto_or_relative>(args, "relative"));
  c.space = space;
  // There are two optionals here: the outer one tells whether the argument was given, the inner
  // one whether it was auto. Both empty cases leave c.relative empty.
  if (relative) c.relative = *relative;
  return c;
}

// Lets the natives return a construction result directly: an error passes through and a gradient
// is wrapped as a script value.
Result<ScriptValue> gradient_value(Result<Gradient> g) {
  if (!g) return std::unexpected(std::move(g.error()));
  return ScriptValue(std::move(*g));
}

// An explicit angle takes precedence, and the direction is read only without one. With neither,
// the angle stays 0.0, which is also what left-to-right gives.
Result<ScriptValue> linear_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(c, common(args, false, nullptr));
  SETMARK_TRY(angle, take_named<cast_angle>(args, "angle"));
  double rad = 0.0;
  if (angle) {
    rad = angle->rad.v;
  } else {
    SETMARK_TRY(dir, take_named<cast_dir>(args, "dir"));
    constexpr double pi = std::numbers::pi;
    // Directions map to radians in quarter turns: ltr is 0, ttb is pi / 2, rtl is pi and btt is 3
    // * pi / 2. Ltr has no test of its own and reaches the final 0.0.
    if (dir) rad = *dir == Direction::Rtl ? pi : *dir == Direction::Ttb ? pi / 2 : *dir == Direction::Btt ? 3 * pi / 2 : 0.0;
  }
  return gradient_value(gradient_linear_construct(args.span, c.stops, rad, c.space, c.relative));
}

Result<ScriptValue> radial_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(c, common(args, false, nullptr));
  SETMARK_TRY(center, or_default(take_named<cast_ratio_pair>(args, "center"), RatioPair{}));
  SETMARK_TRY(radius, take_named<cast_ratio>(args, "radius"));
  // Absent and auto both end up as std::nullopt in the call below. The construction function then
  // has to settle the focal center, since the record stores it resolved.
  SETMARK_TRY(focal, take_named<cast_auto_or_ratio_pair>(args, "focal-center"));
  SETMARK_TRY(focal_radius, take_named_spanned<cast_ratio>(args, "focal-radius"));
  SETMARK_DONE();
  // When focal-radius is left out, the value is 0.0 and the span is that of the whole call, so an
  // error about the radius still has a place to point to.
  Spanned<double> fr{focal_radius ? focal_radius->value.v.v : 0.0, focal_radius ? focal_radius->span : span};
  return gradient_value(gradient_radial_construct(span, c.stops, c.space, c.relative, center,
                                                  radius ? radius->v.v : 0.5, focal ? *focal : std::nullopt, fr));
}

Result<ScriptValue> conic_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  std::optional<double> angle;
  // The angle comes back through the pointer and stays empty if it was not given, which value_or
  // turns into 0.0 below.
  SETMARK_TRY(c, common(args, true, &angle));
  SETMARK_TRY(center, or_default(take_named<cast_ratio_pair>(args, "center"), RatioPair{}));
  SETMARK_DONE();
  return gradient_value(gradient_conic_construct(span, c.stops, angle.value_or(0.0), c.space, c.relative, center));
}

// Every method calls this first. The receiver is itself a positional argument, so reading steps,
// repetitions or positions before it would pick up the gradient instead.
Result<Gradient> self_gradient(Arguments& args) { return require_positional<cast_gradient>(args, "self"); }

Result<ScriptValue> sharp_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_gradient(args));
  SETMARK_TRY(steps, require_positional_spanned<cast_count>(args, "steps"));
  SETMARK_TRY(smooth, take_named_spanned<cast_ratio>(args, "smoothness"));
  SETMARK_DONE();
  // A missing smoothness means 0.0, located at the call itself, as with focal-radius in
  // radial_native.
  Spanned<double> s{smooth ? smooth->value.v.v : 0.0, smooth ? smooth->span : args.span};
  return gradient_value(gradient_sharp_impl(self, steps, s));
}

Result<ScriptValue> repeat_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_gradient(args));
  SETMARK_TRY(n, require_positional_spanned<cast_count>(args, "repetitions"));
  SETMARK_TRY(mirror, take_named_bool(args, "mirror"));
  SETMARK_DONE();
  return gradient_value(gradient_repeat_impl(self, n, mirror.value_or(false)));
}

Result<ScriptValue> sample_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_gradient(args));
  SETMARK_TRY(t, require_positional<cast_angle_or_ratio>(args, "t"));
  SETMARK_DONE();
  return ScriptValue(gradient_sample_at(self, t));
}

Result<ScriptValue> samples_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_gradient(args));
  // All positions are cast before any is sampled, so one bad position fails the whole call.
  // Results keep the argument order, and no positions give an empty array.
  SETMARK_TRY(ts, take_all_positional<cast_angle_or_ratio>(args));
  SETMARK_DONE();
  Array out;
  for (const SamplePosition& t : ts) out.push_back(ScriptValue(gradient_sample_at(self, t)));
  return ScriptValue(std::move(out));
}

// Produces the two-ratio array form that cast_ratio_pair reads, so a queried center can be passed
// back to a constructor.
ScriptValue pair_value(const RatioPair& p) {
  Array a;
  a.push_back(ScriptValue(Ratio{p.x}));
  a.push_back(ScriptValue(Ratio{p.y}));
  return ScriptValue(std::move(a));
}

// Declared ahead because q_kind needs the constructor records, while the kKind record needs
// q_kind. The definition follows the records.
const NativeFunctionRecord& constructor_of(std::uint8_t form);

// One query of a gradient's fields.
template <ScriptValue (*Query)(const Gradient&)>
Result<ScriptValue> query_native(EngineContext&, const CallContext&, Arguments& args) {
  // The query is a template argument, so each instantiation is a plain function with the signature
  // a record expects, and the shared argument handling is written once.
  SETMARK_TRY(self, self_gradient(args));
  SETMARK_DONE();
  return Query(self);
}
// The kind is reported as the constructor function itself, not as a string.
ScriptValue q_kind(const Gradient& g) { return ScriptValue(native_function(constructor_of(g.form))); }
ScriptValue q_stops(const Gradient& g) {
  Array out;
  for (const ColorStop& s : gradient_record(g).stops) {
    Array pair;
    pair.push_back(ScriptValue(s.color));
    pair.push_back(ScriptValue(Ratio{s.offset}));
    out.push_back(ScriptValue(std::move(pair)));
  }
  return ScriptValue(std::move(out));
}
ScriptValue q_space(const Gradient& g) { return color_space_function_value(gradient_record(g).space); }
// Inverse of cast_auto_or_relative: an empty placement is reported as auto, not as the placement
// that would be chosen when drawing.
ScriptValue q_relative(const Gradient& g) {
  const auto& r = gradient_record(g).relative;
  if (!r) return ScriptValue(AutoValue{});
  return ScriptValue(Str(*r == RelativePlacement::Self ? "self" : "parent"));
}
// The form is tested because the record holds a value in every field, even those its kind does not
// use. Without the test a radial gradient would report an angle of 0; it returns an empty value
// instead. The queries below follow the same pattern.
ScriptValue q_angle(const Gradient& g) {
  if (g.form == kGradientRadial) return ScriptValue();
  return ScriptValue(Angle{gradient_record(g).angle});
}
ScriptValue q_center(const Gradient& g) {
  if (g.form == kGradientLinear) return ScriptValue();
  return pair_value(gradient_record(g).center);
}
ScriptValue q_radius(const Gradient& g) {
  if (g.form != kGradientRadial) return ScriptValue();
  return ScriptValue(Ratio{gradient_record(g).radius});
}
ScriptValue q_focal_center(const Gradient& g) {
  if (g.form != kGradientRadial) return ScriptValue();
  return pair_value(gradient_record(g).focal_center);
}
ScriptValue q_focal_radius(const Gradient& g) {
  if (g.form != kGradientRadial) return ScriptValue();
  return ScriptValue(Ratio{gradient_record(g).focal_radius});
}

// ---- records ----

const TypeRecord* gradient_type() { return &kind_type_record(ValueKind::Gradient); }
// These defaults only feed the parameter records. The natives above use their own fallbacks
// (Oklab, a center of 0.5 by 0.5, radius 0.5, focal radius 0.0, angle 0.0), so a changed default
// must be changed in both places.
ScriptValue default_oklab() { return color_space_function_value(ColorSpace::Oklab); }
ScriptValue default_center() { return pair_value(RatioPair{}); }
ScriptValue default_ratio_50() { return ScriptValue(Ratio{0.5}); }
ScriptValue default_ratio_0() { return ScriptValue(Ratio{0.0}); }
ScriptValue default_ltr() { return direction_to_value(Direction::Ltr); }

ParameterRecord stops_param() {
  return param_variadic(accepted_union({accepted_kind(ValueKind::Color), accepted_kind(ValueKind::Array)}), "stops",
                        "The color [stops](#stops) of the gradient.");
}
ParameterRecord space_param() {
  // The description accepts anything; the actual check is done by cast_color_space in common.
  return param_named(AcceptedInput::any(), "space", "The color space in which to interpolate the gradient.",
                     default_oklab);
}
ParameterRecord relative_param() {
  return param_named(relative_input(), "relative", "The [relative placement](#relativeness) of the gradient.",
                     default_auto);
}
ParameterRecord center_param() {
  return param_named(accepted_kind(ValueKind::Array), "center", "The center of the gradient.", default_center);
}

ParameterList p_linear() {
  return {stops_param(), space_param(), relative_param(),
          param_optional(AcceptedInput::of_type(library_type_record(LibraryType::Direction)), "dir",
                         "The direction of the gradient.", default_ltr),
          param_positional(accepted_kind(ValueKind::Angle), "angle", "The angle of the gradient.")};
}
ParameterList p_radial() {
  return {stops_param(),
          space_param(),
          relative_param(),
          center_param(),
          param_named(accepted_kind(ValueKind::Ratio), "radius", "The radius of the end circle of the gradient.",
                      default_ratio_50),
          param_named(accepted_union({accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Auto)}), "focal-center",
                      "The center of the focal circle of the gradient.", default_auto),
          param_named(accepted_kind(ValueKind::Ratio), "focal-radius",
                      "The radius of the focal circle of the gradient.", default_ratio_0)};
}
ParameterList p_conic() {
  return {stops_param(),
          param_named(accepted_kind(ValueKind::Angle), "angle", "The angle of the gradient.", default_deg_0),
          space_param(), relative_param(), center_param()};
}
ParameterRecord self_param() { return param_self(ValueKind::Gradient); }
ParameterList p_self() { return {self_param()}; }
ParameterList p_sharp() {
  return {
      self_param(), param_positional(accepted_kind(ValueKind::Int), "steps", "The number of stops in the gradient."),
      param_named(accepted_kind(ValueKind::Ratio), "smoothness", "How much to smooth the gradient.", default_ratio_0)};
}
ParameterList p_repeat() {
  return {self_param(),
          param_positional(accepted_kind(ValueKind::Int), "repetitions", "The number of times to repeat the gradient."),
          param_named(accepted_kind(ValueKind::Bool), "mirror", "Whether to mirror the gradient at each repetition.",
                      default_false)};
}
AcceptedInput ratio_or_angle() {
  return accepted_union({accepted_kind(ValueKind::Ratio), accepted_kind(ValueKind::Angle)});
}
ParameterList p_sample() {
  return {self_param(), param_positional(ratio_or_angle(), "t", "The position at which to sample the gradient.")};
}
ParameterList p_samples() {
  return {self_param(), param_variadic(ratio_or_angle(), "ts", "The positions at which to sample the gradient.")};
}

// The two macros differ in one field: methods name the gradient type there, constructors pass
// nullptr. Parameter lists are given as functions rather than as finished lists.
#define CTOR(var, fn, name, title, docs, params) \
  const NativeFunctionRecord var{fn, name, title, docs, {}, {}, params, nullptr, false}
#define METHOD(var, fn, name, title, docs, params) \
  const NativeFunctionRecord var{fn, name, title, docs, {}, {}, params, gradient_type(), false}

CTOR(kLinear, linear_native, "linear", "Linear Gradient", "Creates a new linear gradient, in which colors transition along a straight line.", p_linear);
CTOR(kRadial, radial_native, "radial", "Radial", "Creates a new radial gradient, in which colors radiate away from an origin.", p_radial);
CTOR(kConic, conic_native, "conic", "Conic", "Creates a new conic gradient, in which colors change radially around a center point.", p_conic);
METHOD(kSharp, sharp_native, "sharp", "Sharp", "Creates a sharp version of this gradient.", p_sharp);
METHOD(kRepeat, repeat_native, "repeat", "Repeat", "Repeats this gradient a given number of times, optionally mirroring it at each repetition.", p_repeat);
METHOD(kKind, query_native<q_kind>, "kind", "Kind", "Returns the kind of this gradient.", p_self);
METHOD(kStops, query_native<q_stops>, "stops", "Stops", "Returns the stops of this gradient.", p_self);
METHOD(kSpace, query_native<q_space>, "space", "Space", "Returns the mixing space of this gradient.", p_self);
METHOD(kRelative, query_native<q_relative>, "relative", "Relative", "Returns the relative placement of this gradient.", p_self);
METHOD(kAngle, query_native<q_angle>, "angle", "Angle", "Returns the angle of this gradient.", p_self);
METHOD(kCenter, query_native<q_center>, "center", "Center", "Returns the center of this gradient.", p_self);
METHOD(kRadius, query_native<q_radius>, "radius", "Radius", "Returns the radius of this gradient.", p_self);
METHOD(kFocalCenter, query_native<q_focal_center>, "focal-center", "Focal Center", "Returns the focal-center of this gradient.", p_self);
METHOD(kFocalRadius, query_native<q_focal_radius>, "focal-radius", "Focal Radius", "Returns the focal-radius of this gradient.", p_self);
METHOD(kSample, sample_native, "sample", "Sample", "Sample the gradient at a given position.", p_sample);
METHOD(kSamples, samples_native, "samples", "Samples", "Samples the gradient at multiple positions at once and returns the results as an array.", p_samples);

#undef CTOR
#undef METHOD

// Any form other than linear or radial is taken as conic, so a new kind needs its own branch here.
const NativeFunctionRecord& constructor_of(std::uint8_t form) {
  return form == kGradientLinear ? kLinear : form == kGradientRadial ? kRadial : kConic;
}

Scope build_gradient_scope() {
  Scope s = library_scope_new();
  // A record becomes part of the scope only through this list; defining it above is not enough.
  for (const NativeFunctionRecord* r : {&kLinear, &kRadial, &kConic, &kSharp, &kRepeat, &kKind, &kStops, &kSpace,
                                        &kRelative, &kAngle, &kCenter, &kRadius, &kFocalCenter, &kFocalRadius,
                                        &kSample, &kSamples})
    scope_define_native_function(s, *r);
  return s;
}

}  // namespace

const Scope& define_gradient_type_scope() { return *scope_once<build_gradient_scope>(); }

void install_gradient_bindings() {
  static std::once_flag once;
  // Later calls do nothing. The type receives a function rather than the finished scope, so the
  // scope need not be built until that function is called.
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Gradient, KindTypeParts{[] { return &define_gradient_type_scope(); }, nullptr});
  });
}

}  // namespace setmark
