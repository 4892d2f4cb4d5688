/*
 * Implements the conversion methods of the length and angle types and builds the scopes that
 * expose them. The four unit methods share `convert`, which refuses a length with an em part and
 * divides the absolute part by the number of internal units in the target unit. `to-absolute`
 * instead resolves the em part through a font-size function that is installed at run time and held
 * in one atomic pointer. Until `set_text_size_resolver` has been called, it can handle only
 * lengths without an em part.
 */
#include "library/foundations/length_bindings.hpp"

#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

std::atomic<TextSizeResolver> g_text_size{nullptr};

ParameterList self_length() { return {param_self(ValueKind::Length)}; }

// Takes `self`, rejects the rest, and converts with the units per target unit.
Result<ScriptValue> convert(Arguments& args, std::string_view unit, double units_per) {
  auto self = require_positional_length(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  // Saved before the remaining arguments are taken; the em error below is reported at this span.
  Span span = args.span;
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto abs = length_require_absolute(*self, unit);
  if (!abs) return std::unexpected(hinted_message_to_error(span, std::move(abs.error())));
  return ScriptValue(*abs / units_per);
}

const TypeRecord* length_type() { return &kind_type_record(ValueKind::Length); }

// `self_length` is passed as a function, so the parameter list is built when it is asked for,
// while `length_type()` runs as this constant is initialized.
const NativeFunctionRecord kPt{length_pt_native, "pt", "Points",
                               "Converts this length to points.\n\nFails with an error if this length "
                               "has non-zero `em` units.",
                               {}, {}, self_length, length_type(), false};
const NativeFunctionRecord kMm{length_mm_native, "mm", "Millimeters", "Converts this length to millimeters.",
                               {}, {}, self_length, length_type(), false};
const NativeFunctionRecord kCm{length_cm_native, "cm", "Centimeters", "Converts this length to centimeters.",
                               {}, {}, self_length, length_type(), false};
const NativeFunctionRecord kInches{length_inches_native, "inches", "Inches", "Converts this length to inches.",
                                   {}, {}, self_length, length_type(), false};
const NativeFunctionRecord kToAbsolute{
    length_to_absolute_native, "to-absolute", "To Absolute",
    "Resolves this length to an absolute length, converting its `em` part with the current font size.",
    {}, {}, self_length, length_type(), false};

ParameterList self_angle() { return {param_self(ValueKind::Angle)}; }
const TypeRecord* angle_type() { return &kind_type_record(ValueKind::Angle); }

// Takes `self` as an angle, rejects the rest, and gives its radians divided by `per`.
Result<ScriptValue> angle_in(Arguments& args, double per) {
  auto self = require_positional_angle(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  // Divides by the radians in one target unit: a half turn, 3.14159 / 0.0174533 (pi / 180), gives
  // 180 degrees.
  return ScriptValue(self->rad.v / per);
}
Result<ScriptValue> angle_rad_native(EngineContext&, const CallContext&, Arguments& args) { return angle_in(args, 1.0); }
Result<ScriptValue> angle_deg_native(EngineContext&, const CallContext&, Arguments& args) {
  return angle_in(args, 0.017453292519943295);
}
const NativeFunctionRecord kRad{angle_rad_native, "rad", "Radians", "Converts this angle to radians.",
                                {}, {}, self_angle, angle_type(), false};
const NativeFunctionRecord kDeg{angle_deg_native, "deg", "Degrees", "Converts this angle to degrees.",
                                {}, {}, self_angle, angle_type(), false};

Scope build_angle_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kRad);
  scope_define_native_function(s, kDeg);
  return s;
}

Scope build_length_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kCm);
  scope_define_native_function(s, kMm);
  scope_define_native_function(s, kPt);
  scope_define_native_function(s, kInches);
  scope_define_native_function(s, kToAbsolute);
  return s;
}

}  // namespace

CastResult<double> length_require_absolute(const Length& length, std::string_view unit) {
  // Negative zero counts as no em part; NaN compares unequal to zero and is refused.
  if (length.em.v != 0.0) {
    HintedMessage m{
        Str(fmt::format("cannot convert a length with non-zero em units (`{}`) to {}", repr_length(length), unit)),
        {}};
    m.hints.push_back(Str("use `length.to-absolute()` to resolve its em component (requires context)"));
    m.hints.push_back(Str(fmt::format("or use `length.abs.{}()` instead to ignore its em component", unit)));
    return std::unexpected(std::move(m));
  }
  return length.abs.v;
}

Result<ScriptValue> length_pt_native(EngineContext&, const CallContext&, Arguments& args) {
  // 127 units make a point. The other factors agree with it: 72 points are 9144 units, one inch,
  // which is also 25.4 mm at 360 units or 2.54 cm at 3600. All four must stay in step with the
  // unit in which `Length` stores its absolute part.
  return convert(args, "pt", 127.0);
}
Result<ScriptValue> length_mm_native(EngineContext&, const CallContext&, Arguments& args) {
  return convert(args, "mm", 360.0);
}
Result<ScriptValue> length_cm_native(EngineContext&, const CallContext&, Arguments& args) {
  return convert(args, "cm", 3600.0);
}
Result<ScriptValue> length_inches_native(EngineContext&, const CallContext&, Arguments& args) {
  return convert(args, "inches", 9144.0);
}

Result<ScriptValue> length_to_absolute_native(EngineContext&, const CallContext& context, Arguments& args) {
  auto self = require_positional_length(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  Span span = args.span;
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  // The styles are demanded before the em part is looked at, so a failure here also stops a plain
  // `5pt`.
  auto styles = context_styles(context);
  if (!styles) return std::unexpected(hinted_message_to_error(span, std::move(styles.error())));
  // Leaves before the resolver is loaded, so a length without an em part works even when none is
  // installed.
  if (self->em.v == 0.0) return ScriptValue(*self);
  auto resolver = g_text_size.load(std::memory_order_acquire);
  if (!resolver) return fail(span, "resolving em units needs the text library, which is not built yet");
  // The resolver gives the font size in the same units as `abs`. For `1pt + 2em` at 11pt: 2 * 1397
  // = 2794, plus 127 gives 2921 units, or 23pt.
  double product = self->em.v * resolver(*styles);
  // An infinite or NaN product counts as zero, which leaves the absolute part alone; the NaN test
  // below then catches an absolute part that was NaN itself. An infinite absolute part is kept.
  if (!std::isfinite(product)) product = 0.0;
  double abs = self->abs.v + product;
  if (std::isnan(abs)) abs = 0.0;
  return ScriptValue(Length{abs, 0.0});
}

// The release store pairs with the acquire loads, so a thread that sees the new function also sees
// what was written before it was installed. Passing null restores the uninstalled state.
void set_text_size_resolver(TextSizeResolver resolver) { g_text_size.store(resolver, std::memory_order_release); }
TextSizeResolver text_size_resolver() { return g_text_size.load(std::memory_order_acquire); }

const Scope* length_type_scope() { return scope_once<build_length_scope>(); }

// Registers the parts once per process, however often it is called. The scope is handed over as a
// function, so `build_angle_scope` runs on request and not here.
void install_angle_bindings() {
  static std::once_flag once;
  std::call_once(once, [] { set_kind_type_parts(ValueKind::Angle, KindTypeParts{[] { return scope_once<build_angle_scope>(); }, nullptr}); });
}

}  // namespace setmark
