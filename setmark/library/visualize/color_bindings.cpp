/*
 * Exposes colours to scripts. Casts turn script values into numbers, colours and models; native
 * functions read their arguments through these casts and leave the colour arithmetic to the
 * functions declared in color.hpp; static records tie the native functions to names, docs and
 * parameter lists. A constructor function also stands for its colour model: one table links the
 * two in both directions, so a `space` argument is recognised by comparing record pointers.
 * install_color_bindings must run to attach the colour scope to the type and to make five
 * constructors global; the colour maps are built on first use and then shared.
 */
#include "library/visualize/color_bindings.hpp"

#include <cmath>
#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

using K = ValueKind;

AcceptedInput kind(K k) { return AcceptedInput::of_kind(k); }
AcceptedInput either(K a, K b) { return accepted_union({kind(a), kind(b)}); }
// Builds an error without hints. The result is a bare std::unexpected, so the same helper can be
// returned from casts with different value types.
std::unexpected<HintedMessage> message(std::string_view text) {
  return std::unexpected(HintedMessage{Str(text), {}});
}
// `v` is the value that gets reported, so casts of pairs pass the offending entry here and not the
// whole array.
std::unexpected<HintedMessage> mismatch(const AcceptedInput& accepted, const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(accepted, v));
}

// Requires that `v` already holds a Ratio; the callers test this first. Both bounds are included,
// so 0% and 100% pass, while 101% and NaN reach the message because the comparisons fail.
CastResult<double> unit_ratio(const ScriptValue& v) {
  double x = v.as<Ratio>().v.v;
  if (x >= 0.0 && x <= 1.0) return x;
  return message("ratio must be between 0% and 100%");
}

}  // namespace

// Accepts two scales and brings both to 0..1: the integer 51 becomes 51 / 255 = 0.2, and the ratio
// 20% is 0.2 already. Floats are not accepted, so 0.5 is a mismatch and not a half. The integer 1
// means 1/255, not full intensity.
CastResult<double> cast_color_component(ScriptValue v) {
  if (v.is<std::int64_t>()) {
    std::int64_t n = v.as<std::int64_t>();
    if (n >= 0 && n <= 255) return double(n) / 255.0;
    return message("number must be between 0 and 255");
  }
  if (v.is<Ratio>()) return unit_ratio(v);
  return mismatch(either(K::Int, K::Ratio), v);
}

// Stricter than cast_color_component: integers are refused, so a component read with this cast has
// to be written as a percentage.
CastResult<double> cast_unit_ratio(ScriptValue v) {
  if (v.is<Ratio>()) return unit_ratio(v);
  return mismatch(kind(K::Ratio), v);
}

// Ratios are relative to 0.4 while plain numbers are taken as they are: 50% gives 0.2, and so does
// 0.2. There is no range check, so negative values and ratios above 100% pass, which the signed a
// and b axes of Oklab need.
CastResult<float> cast_float_or_ratio(ScriptValue v) {
  if (v.is<std::int64_t>()) return float(v.as<std::int64_t>());
  if (v.is<double>()) return float(v.as<double>());
  if (v.is<Ratio>()) return float(v.as<Ratio>().v.v * 0.4);
  return mismatch(either(K::Float, K::Ratio), v);
}

// Unlike cast_float_or_ratio, a ratio keeps its own value here: 50% is 0.5, so 1 and 100% are the
// same weight. The sign and the sum of the weights are not checked at this point.
CastResult<double> cast_mix_weight(ScriptValue v) {
  if (v.is<std::int64_t>()) return double(v.as<std::int64_t>());
  if (v.is<double>()) return v.as<double>();
  if (v.is<Ratio>()) return v.as<Ratio>().v.v;
  return mismatch(either(K::Float, K::Ratio), v);
}

// A bare colour counts with weight 1, so mixing a bare colour with a pair of weight 3 gives the
// relative weights 1 and 3.
CastResult<WeightedColor> cast_weighted_color(ScriptValue v) {
  if (v.is<Color>()) return WeightedColor{1.0, v.as<Color>()};
  if (!v.is<Array>()) return mismatch(either(K::Color, K::Array), v);
  const Array& a = v.as<Array>();
  // The length is checked before the entries are indexed. An array of another length gets its own
  // message, since its kind was right.
  if (a.size() != 2) return message("expected a color or color-weight pair");
  if (!a[0].is<Color>()) return mismatch(kind(K::Color), a[0]);
  auto w = cast_mix_weight(a[1]);
  // The error is wrapped again because the weight cast and this cast have different value types.
  if (!w) return std::unexpected(std::move(w.error()));
  return WeightedColor{*w, a[0].as<Color>()};
}

// A bare colour yields a stop without an offset, which stays distinguishable from an explicit 0%.
// In a pair the colour comes first and the offset must be a ratio; its range is not checked here.
CastResult<StopValue> cast_color_stop(ScriptValue v) {
  if (v.is<Color>()) return StopValue{v.as<Color>(), std::nullopt};
  if (!v.is<Array>()) return mismatch(either(K::Color, K::Array), v);
  const Array& a = v.as<Array>();
  if (a.size() != 2) return message("a color stop must contain exactly two entries");
  if (!a[0].is<Color>()) return mismatch(kind(K::Color), a[0]);
  if (!a[1].is<Ratio>()) return mismatch(kind(K::Ratio), a[1]);
  return StopValue{a[0].as<Color>(), a[1].as<Ratio>().v.v};
}

// The comparison is exact and case-sensitive. Another string falls through to the same mismatch as
// a value of another kind, and that error is built from the two literal values and not from the
// string kind.
CastResult<RelativePlacement> cast_gradient_relative(ScriptValue v) {
  if (v.is<Str>()) {
    if (v.as<Str>().view() == "self") return RelativePlacement::Self;
    if (v.as<Str>().view() == "parent") return RelativePlacement::Parent;
  }
  return mismatch(accepted_union({AcceptedInput::of_value(ScriptValue(Str("self")),
                                                          "The gradient is relative to itself (its own bounding box)."),
                                  AcceptedInput::of_value(ScriptValue(Str("parent")),
                                                          "The gradient is relative to its parent (the parent's bounding box).")}),
                  v);
}

// The alternative that was given is kept in the result; no conversion between angle and ratio
// takes place here.
CastResult<SamplePosition> cast_angle_or_ratio(ScriptValue v) {
  if (v.is<Angle>()) return SamplePosition(v.as<Angle>());
  if (v.is<Ratio>()) return SamplePosition(v.as<Ratio>());
  return mismatch(either(K::Ratio, K::Angle), v);
}

namespace {

// Keep this list in step with kSpaceRecords. The names with a `color.` prefix are the constructors
// that install_color_bindings does not make global.
constexpr std::string_view kSpaceMessage =
    "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or `color.hsv`";

const TypeRecord* color_type() { return &kind_type_record(K::Color); }

// ---- constructors ----

template <auto Cast>
Result<float> component(Arguments& args, std::string_view name) {
  // Positional arguments are consumed in call order, so the order in which a constructor calls
  // this helper defines its positional signature. The casts work in double precision; narrowing to
  // the single precision of Color happens here.
  auto r = require_positional<Cast>(args, name);
  if (!r) return std::unexpected(std::move(r.error()));
  return float(*r);
}
// Two levels of outcome: the Result carries a failed cast, while the optional inside it is empty
// when there is no argument left, which means opaque. Call it after the required components, or it
// would consume one of them.
template <auto Cast>
Result<float> optional_alpha(Arguments& args) {
  auto r = take_positional<Cast>(args);
  if (!r) return std::unexpected(std::move(r.error()));
  return *r ? float(**r) : 1.0f;
}
// Divides radians by the size of one degree, since the colour structures hold hues in degrees:
// 1.5707963 rad becomes 90. The hue is not wrapped here, so an angle of 450 degrees is stored as
// 450.
Result<float> hue_component(Arguments& args) {
  auto r = require_positional<cast_angle>(args, "hue component");
  if (!r) return std::unexpected(std::move(r.error()));
  return float(r->rad.v / 0.017453292519943295);
}

// A colour argument, converted; nothing when there is none.
Result<std::optional<Color>> converted(Arguments& args, ColorSpace space) {
  // Three outcomes must be kept apart: an error, an empty optional when the call has no colour
  // argument, and a converted colour.
  auto c = find_positional_color(args);
  if (!c) return std::unexpected(std::move(c.error()));
  if (!*c) return std::optional<Color>();
  return std::optional<Color>(convert_color(**c, space));
}

// Returns from the enclosing constructor when a colour argument was given. It must come before the
// component reads, which would otherwise demand components in a pure conversion such as
// `oklab(red)`. It declares `conv` and uses the local `args`, so use it once per function.
#define SETMARK_CONVERTED(space)                         \
  SETMARK_TRY(conv, converted(args, space));             \
  if (conv) return ScriptValue(*conv)

// `tag` and `space` must name the same model: the first labels a colour built from components, the
// second selects the conversion. They are separate parameters because the numberings differ, for
// instance 3 against 2 for sRGB.
Result<ScriptValue> rgb_like(Arguments& args, std::uint8_t tag, ColorSpace space) {
  SETMARK_CONVERTED(space);
  SETMARK_TRY(r, component<cast_color_component>(args, "red component"));
  SETMARK_TRY(g, component<cast_color_component>(args, "green component"));
  SETMARK_TRY(b, component<cast_color_component>(args, "blue component"));
  SETMARK_TRY(a, optional_alpha<cast_color_component>(args));
  return ScriptValue(make_color(tag, r, g, b, a));
}

// The hex form is tried before the colour and component forms. Once a string is found, neither of
// them is looked at and the alpha can come only from the string.
Result<ScriptValue> rgb_native(EngineContext&, const CallContext&, Arguments& args) {
  auto hex = find_positional_spanned<cast_str, arg_tests::is_str_or_symbol>(args);
  if (!hex) return std::unexpected(std::move(hex.error()));
  if (*hex) {
    auto c = parse_hex_color((*hex)->value.view());
    // The parser reports no position, so the span of the string argument is attached here and the
    // error points at the text and not at the whole call.
    if (!c) return std::unexpected(hinted_message_to_error((*hex)->span, std::move(c.error())));
    return ScriptValue(*c);
  }
  return rgb_like(args, color_tag::Rgb, ColorSpace::Srgb);
}
Result<ScriptValue> linear_rgb_native(EngineContext&, const CallContext&, Arguments& args) {
  return rgb_like(args, color_tag::LinearRgb, ColorSpace::LinearRgb);
}

Result<ScriptValue> luma_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_CONVERTED(ColorSpace::D65Gray);
  // A missing or unreadable gray is white; a value of the wrong kind is consumed.
  float gray = 1.0f;
  // Reading with cast_any takes the value whatever its kind, and the real cast follows separately
  // so that its failure can be dropped. With `luma(300, 50%)` the 300 is out of range, gray stays
  // 1 and the alpha is still read from the second position as 0.5. An unreadable alpha, in
  // contrast, is an error.
  auto first = take_positional<cast_any>(args);
  if (!first) return std::unexpected(std::move(first.error()));
  if (*first)
    if (auto g = cast_color_component(std::move(**first))) gray = float(*g);
  SETMARK_TRY(a, optional_alpha<cast_unit_ratio>(args));
  return ScriptValue(make_luma(gray, a));
}

// Lightness must lie within 0% and 100%, while a and b take signed numbers or ratios of 0.4. For
// `oklab(50%, -25%, 0.1)` the stored values are 0.5, -0.1, 0.1 and alpha 1.
Result<ScriptValue> oklab_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_CONVERTED(ColorSpace::Oklab);
  SETMARK_TRY(l, component<cast_unit_ratio>(args, "lightness component"));
  SETMARK_TRY(a, component<cast_float_or_ratio>(args, "A component"));
  SETMARK_TRY(b, component<cast_float_or_ratio>(args, "B component"));
  SETMARK_TRY(alpha, optional_alpha<cast_unit_ratio>(args));
  return ScriptValue(make_color(color_tag::Oklab, l, a, b, alpha));
}

// The same scales as for Oklab, except that the last component is an angle and is stored in
// degrees.
Result<ScriptValue> oklch_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_CONVERTED(ColorSpace::Oklch);
  SETMARK_TRY(l, component<cast_unit_ratio>(args, "lightness component"));
  SETMARK_TRY(c, component<cast_float_or_ratio>(args, "chroma component"));
  SETMARK_TRY(h, hue_component(args));
  SETMARK_TRY(alpha, optional_alpha<cast_unit_ratio>(args));
  return ScriptValue(make_color(color_tag::Oklch, l, c, h, alpha));
}

// There is no alpha to read: the fourth slot, which holds alpha in the RGB and hue models, holds
// the key component here.
Result<ScriptValue> cmyk_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_CONVERTED(ColorSpace::Cmyk);
  SETMARK_TRY(c, component<cast_unit_ratio>(args, "cyan component"));
  SETMARK_TRY(m, component<cast_unit_ratio>(args, "magenta component"));
  SETMARK_TRY(y, component<cast_unit_ratio>(args, "yellow component"));
  SETMARK_TRY(k, component<cast_unit_ratio>(args, "key/black component"));
  return ScriptValue(make_color(color_tag::Cmyk, c, m, y, k));
}

// Shared by HSL and HSV, which differ in tag, target model and the name of the last component.
// `hsl(30deg, 50%, 51)` stores 30, 0.5, 0.2 and alpha 1, since integers count in 255ths.
Result<ScriptValue> hue_model(Arguments& args, std::uint8_t tag, ColorSpace space, std::string_view third) {
  SETMARK_CONVERTED(space);
  SETMARK_TRY(h, hue_component(args));
  SETMARK_TRY(s, component<cast_color_component>(args, "saturation component"));
  SETMARK_TRY(x, component<cast_color_component>(args, third));
  SETMARK_TRY(a, optional_alpha<cast_color_component>(args));
  return ScriptValue(make_color(tag, h, s, x, a));
}
Result<ScriptValue> hsl_native(EngineContext&, const CallContext&, Arguments& args) {
  return hue_model(args, color_tag::Hsl, ColorSpace::Hsl, "lightness component");
}
Result<ScriptValue> hsv_native(EngineContext&, const CallContext&, Arguments& args) {
  return hue_model(args, color_tag::Hsv, ColorSpace::Hsv, "value component");
}

#undef SETMARK_CONVERTED

// ---- methods ----

Result<Color> self_color(Arguments& args) { return require_positional<cast_color>(args, "self"); }
// The ratio is not limited to 0..1, so negative factors and factors above 100% reach the
// operations.
Result<double> ratio_arg(Arguments& args, std::string_view name) {
  auto r = require_positional<cast_ratio>(args, name);
  if (!r) return std::unexpected(std::move(r.error()));
  return r->v.v;
}
// The fallback applies when the argument is absent; a value that is no colour constructor is an
// error and does not fall back.
Result<ColorSpace> space_arg(Arguments& args, ColorSpace fallback) {
  auto r = take_named<cast_color_space>(args, "space");
  if (!r) return std::unexpected(std::move(r.error()));
  return r->value_or(fallback);
}

Result<ScriptValue> components_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_color(args));
  // The absent case is resolved to true below and is stated again as default_true in p_components;
  // change both together.
  SETMARK_TRY(alpha, take_named_bool(args, "alpha"));
  SETMARK_DONE();
  return ScriptValue(color_components_array(self, alpha.value_or(true)));
}
Result<ScriptValue> space_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_color(args));
  SETMARK_DONE();
  // Returns the constructor itself and not its name, so the result can be called or passed on as a
  // `space` argument, where cast_color_space recognises it.
  return color_space_function_value(color_space_of(self));
}
Result<ScriptValue> to_hex_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_color(args));
  SETMARK_DONE();
  return ScriptValue(Str(color_to_hex(self)));
}

// Adapter for operations that cannot fail. The operation is a template argument, so each instance
// is a plain function that fits in a NativeFunctionRecord without captured state.
template <Color (*Op)(const Color&, double)>
Result<ScriptValue> shade_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_color(args));
  SETMARK_TRY(factor, ratio_arg(args, "factor"));
  SETMARK_DONE();
  return ScriptValue(Op(self, factor));
}

// Counterpart of shade_native for operations that can fail. They receive the span of the call so
// that they can place their own errors.
template <Result<Color> (*Op)(const Color&, Span, double)>
Result<ScriptValue> saturation_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, self_color(args));
  SETMARK_TRY(factor, ratio_arg(args, "factor"));
  SETMARK_DONE();
  SETMARK_TRY(out, Op(self, span, factor));
  return ScriptValue(out);
}

Result<ScriptValue> negate_native(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, self_color(args));
  // This fallback and default_oklab in p_negate state the same default twice: this one takes
  // effect in the call, the other describes it in the record.
  SETMARK_TRY(space, space_arg(args, ColorSpace::Oklab));
  SETMARK_DONE();
  return ScriptValue(color_negate_impl(self, space));
}

// The angle stays in radians for color_rotate_hue_impl, unlike the hue of a constructor, which
// hue_component turns into degrees. The default model is Oklch and not Oklab because a rotation
// needs a hue component.
Result<ScriptValue> rotate_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, self_color(args));
  SETMARK_TRY(angle, require_positional<cast_angle>(args, "angle"));
  SETMARK_TRY(space, space_arg(args, ColorSpace::Oklch));
  SETMARK_DONE();
  SETMARK_TRY(out, color_rotate_hue_impl(self, span, angle.rad.v, space));
  return ScriptValue(out);
}

Result<ScriptValue> color_value(Result<Color> c) {
  if (!c) return std::unexpected(std::move(c.error()));
  return ScriptValue(*c);
}

Result<ScriptValue> mix_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  // Takes all positional arguments, so the model can be given only by name. The colours keep their
  // call order.
  SETMARK_TRY(colors, take_all_positional<cast_weighted_color>(args));
  SETMARK_TRY(space, space_arg(args, ColorSpace::Oklab));
  SETMARK_DONE();
  // Mixing errors carry no position, so they are placed at the whole call and not at a single
  // colour.
  return color_value(hinted_result_at_span(color_mix_impl(colors, space), span));
}

// One operation serves both methods, with the direction in the sign: `opacify(30%)` passes 0.3 and
// `transparentize(30%)` passes -0.3. A negative scale therefore reverses the method.
template <bool Opacify>
Result<ScriptValue> alpha_native(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, self_color(args));
  SETMARK_TRY(scale, ratio_arg(args, "scale"));
  SETMARK_DONE();
  return color_value(hinted_result_at_span(color_alpha_change(self, Opacify ? scale : -scale), span));
}

// ---- records ----

ParameterRecord pos(AcceptedInput in, std::string_view name, std::string_view docs) {
  return param_positional(std::move(in), name, docs);
}
constexpr std::string_view kConvertDocs =
    "The color to convert. If this is given, the individual components should not be given.";
ParameterRecord color_param() { return pos(kind(K::Color), "color", kConvertDocs); }
ParameterRecord alpha_param(AcceptedInput in) { return pos(std::move(in), "alpha", "The alpha component."); }
// Describes what cast_color_component accepts. The parameter lists below only describe; the native
// functions read the arguments themselves, so a change of signature has to be made in both places.
AcceptedInput comp() { return either(K::Int, K::Ratio); }

// The colour parameter comes last in the constructor lists although it is given instead of the
// components and not after them.
ParameterList p_luma() {
  return {pos(comp(), "lightness", "The lightness component."), alpha_param(kind(K::Ratio)), color_param()};
}
ParameterList p_oklab() {
  return {pos(kind(K::Ratio), "lightness", "The lightness component."),
          pos(either(K::Float, K::Ratio), "a", "The a (\"green/red\") component."),
          pos(either(K::Float, K::Ratio), "b", "The b (\"blue/yellow\") component."), alpha_param(kind(K::Ratio)),
          color_param()};
}
ParameterList p_oklch() {
  return {pos(kind(K::Ratio), "lightness", "The lightness component."),
          pos(either(K::Float, K::Ratio), "chroma", "The chroma component."),
          pos(kind(K::Angle), "hue", "The hue component."), alpha_param(kind(K::Ratio)), color_param()};
}
// Holds the part common to both RGB constructors; they append their alternative forms, and `rgb`
// has the hex string in addition.
ParameterList rgb_components() {
  return {pos(comp(), "red", "The red component."), pos(comp(), "green", "The green component."),
          pos(comp(), "blue", "The blue component."), alpha_param(comp())};
}
ParameterList p_linear_rgb() {
  auto l = rgb_components();
  l.push_back(color_param());
  return l;
}
ParameterList p_rgb() {
  auto l = rgb_components();
  l.push_back(pos(kind(K::Str), "hex",
                  "The color in hexadecimal notation: three, four, six or eight hexadecimal digits with an "
                  "optional leading `#`, as in `rgb(\"#239dad\")`."));
  l.push_back(color_param());
  return l;
}
ParameterList p_cmyk() {
  return {pos(kind(K::Ratio), "cyan", "The cyan component."), pos(kind(K::Ratio), "magenta", "The magenta component."),
          pos(kind(K::Ratio), "yellow", "The yellow component."),
          pos(kind(K::Ratio), "key", "The key component."), color_param()};
}
ParameterList p_hsl() {
  return {pos(kind(K::Angle), "hue", "The hue angle."), pos(comp(), "saturation", "The saturation component."),
          pos(comp(), "lightness", "The lightness component."), alpha_param(comp()), color_param()};
}
ParameterList p_hsv() {
  return {pos(kind(K::Angle), "hue", "The hue angle."), pos(comp(), "saturation", "The saturation component."),
          pos(comp(), "value", "The value component."), alpha_param(comp()), color_param()};
}

ParameterRecord self_param() { return param_self(K::Color); }
ParameterList p_self() { return {self_param()}; }
ParameterList p_components() {
  return {self_param(), param_named(kind(K::Bool), "alpha", "Whether to include the alpha component.", default_true)};
}
// The docs are a template argument so that each instance is a function without parameters, as the
// record's params field takes the other lists too.
template <const char* Docs>
ParameterList p_factor() {
  return {self_param(), pos(kind(K::Ratio), "factor", Docs)};
}
// These are named arrays with static storage because a string literal cannot be used as a template
// argument of pointer type.
constexpr char kLightenDocs[] = "The factor to lighten the color by.";
constexpr char kDarkenDocs[] = "The factor to darken the color by.";
constexpr char kSaturateDocs[] = "The factor to saturate the color by.";
constexpr char kDesaturateDocs[] = "The factor to desaturate the color by.";

// Handed to param_named as functions and not as values, so the constructor function value is made
// when the default is asked for.
ScriptValue default_oklab() { return color_space_function_value(ColorSpace::Oklab); }
ScriptValue default_oklch() { return color_space_function_value(ColorSpace::Oklch); }
ParameterList p_negate() {
  // The declared input is unrestricted; the actual limit to colour constructors is applied by
  // cast_color_space when the call reads the argument.
  return {self_param(), param_named(AcceptedInput::any(), "space",
                                    "The color space used for the transformation. By default, a perceptual color "
                                    "space is used.",
                                    default_oklab)};
}
ParameterList p_rotate() {
  return {self_param(), pos(kind(K::Angle), "angle", "The angle to rotate the hue by."),
          param_named(AcceptedInput::any(), "space",
                      "The color space used to rotate. By default, this happens in a perceptual color space "
                      "(`oklch`).",
                      default_oklch)};
}
ParameterList p_mix() {
  return {param_variadic(either(K::Color, K::Array), "colors",
                         "The colors, optionally with weights, specified as a pair (array of length two) of color "
                         "and weight (float or ratio). The weights do not need to add to `100%`, they are relative "
                         "to the sum of all weights."),
          param_named(AcceptedInput::any(), "space",
                      "The color space to mix in. By default, this happens in a perceptual color space (`oklab`).",
                      default_oklab)};
}
ParameterList p_transparentize() {
  return {self_param(), pos(kind(K::Ratio), "scale", "The factor to change the alpha value by.")};
}
ParameterList p_opacify() {
  return {self_param(), pos(kind(K::Ratio), "scale", "The scale to change the alpha value by.")};
}

// The two macros differ in one field: CTOR leaves the type null and METHOD sets the colour type.
// `mix` uses CTOR because it has no `self` parameter.
#define CTOR(var, fn, name, title, docs, params) \
  const NativeFunctionRecord var{fn, name, title, docs, {}, {}, params, nullptr, false}
#define METHOD(var, fn, name, title, docs, params) \
  const NativeFunctionRecord var{fn, name, title, docs, {}, {}, params, color_type(), false}

CTOR(kLuma, luma_native, "luma", "Luma", "Create a grayscale color, represented by a single lightness component.",
     p_luma);
CTOR(kOklab, oklab_native, "oklab", "Oklab",
     "Create an Oklab color. The a and b components given as ratios are relative to 0.4, so `50%` equals 0.2.",
     p_oklab);
CTOR(kOklch, oklch_native, "oklch", "Oklch",
     "Create an Oklch color. The chroma given as a ratio is relative to 0.4, so `50%` equals 0.2.", p_oklch);
CTOR(kLinearRgb, linear_rgb_native, "linear-rgb", "Linear RGB",
     "Create an RGB(A) color with linear luma, whose components are not gamma corrected.", p_linear_rgb);
CTOR(kRgb, rgb_native, "rgb", "RGB",
     "Create an RGB(A) color in the sRGB space, from a hexadecimal string, integers or ratios.", p_rgb);
CTOR(kCmyk, cmyk_native, "cmyk", "CMYK",
     "Create a CMYK color for a specific printer. CMYK colors are not supported when PDF/A output is enabled.",
     p_cmyk);
CTOR(kHsl, hsl_native, "hsl", "HSL", "Create an HSL color from hue, saturation, lightness and alpha.", p_hsl);
CTOR(kHsv, hsv_native, "hsv", "HSV", "Create an HSV color from hue, saturation, value and alpha.", p_hsv);
METHOD(kComponents, components_native, "components", "Components",
       "The components of the color in its own space; the alpha component only when asked for (by default yes).",
       p_components);
METHOD(kSpace, space_native, "space", "Space", "The constructor function of the color's space.", p_self);
METHOD(kToHex, to_hex_native, "to-hex", "To Hex",
       "The RGB(A) hex text of the color: a `#` and six or eight lower-case hexadecimal digits.", p_self);
METHOD(kLighten, shade_native<color_lighten_impl>, "lighten", "Lighten", "Lightens a color by a given factor.",
       p_factor<kLightenDocs>);
METHOD(kDarken, shade_native<color_darken_impl>, "darken", "Darken", "Darkens a color by a given factor.",
       p_factor<kDarkenDocs>);
METHOD(kSaturate, saturation_native<color_saturate_impl>, "saturate", "Saturate",
       "Increases the saturation of a color by a given factor.", p_factor<kSaturateDocs>);
METHOD(kDesaturate, saturation_native<color_desaturate_impl>, "desaturate", "Desaturate",
       "Decreases the saturation of a color by a given factor.", p_factor<kDesaturateDocs>);
METHOD(kNegate, negate_native, "negate", "Negate",
       "Produces the complementary color using a provided color space: the opposite side of a color wheel.",
       p_negate);
METHOD(kRotate, rotate_native, "rotate", "Rotate", "Rotates the hue of the color by a given angle.", p_rotate);
CTOR(kMix, mix_native, "mix", "Mix",
     "Create a color by mixing two or more colors. In color spaces with a hue component, only two colors can be "
     "mixed at once.",
     p_mix);
METHOD(kTransparentize, alpha_native<false>, "transparentize", "Transparentize",
       "Makes a color more transparent by a given factor, relative to its existing alpha.", p_transparentize);
METHOD(kOpacify, alpha_native<true>, "opacify", "Opacify",
       "Makes a color more opaque by a given factor, relative to its existing alpha.", p_opacify);

#undef CTOR
#undef METHOD

// Indexed by ColorSpace, so the order must follow that enum and not the variant tags: entry 2 is
// kRgb for Srgb and entry 3 is kLuma for D65Gray. A wrong order would make `space: rgb` select
// another model without an error. A new model needs an entry here and a larger kColorSpaceCount,
// as a missing entry would be null.
const NativeFunctionRecord* const kSpaceRecords[kColorSpaceCount] = {&kOklab, &kOklch,     &kRgb, &kLuma,
                                                                     &kLinearRgb, &kHsl, &kHsv, &kCmyk};

// ---- colour maps ----

Color byte_rgb(std::uint32_t hex) {
  // Reads 0xRRGGBB and ignores the bits above; alpha is 1. For example, 0xff8000 gives 1.0, 128 /
  // 255 = 0.502 and 0.0.
  return make_rgb(float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f);
}

Array map_of(std::span<const std::uint32_t> entries) {
  Array out;
  for (std::uint32_t e : entries) out.push_back(ScriptValue(byte_rgb(e)));
  return out;
}

// Rounds to the nearest integer, halves upwards, and limits the result to a byte. The limit
// matters because the polynomials leave the range: cividis_r(0) is -4.54 and becomes 0. It must
// precede the conversion, which is undefined for negative results, and it keeps a shifted channel
// out of its neighbour's bits.
std::uint32_t channel(double x) { return std::uint32_t(std::clamp(std::floor(x + 0.5), 0.0, 255.0)); }

// Samples 256 entries with both ends included, since i / 255 runs from 0 to exactly 1. The values
// are rounded to bytes before they become colours, so these maps have the same resolution as the
// ones stored as hex tables.
template <double (*R)(double), double (*G)(double), double (*B)(double)>
Array polynomial_map() {
  Array out;
  for (int i = 0; i < 256; ++i) {
    double t = i / 255.0;
    out.push_back(ScriptValue(byte_rgb(channel(R(t)) << 16 | channel(G(t)) << 8 | channel(B(t)))));
  }
  return out;
}
double turbo_r(double t) { return 34.61 + t * (1172.33 - t * (10793.56 - t * (33300.12 - t * (38394.49 - t * 14825.05)))); }
double turbo_g(double t) { return 23.31 + t * (557.33 + t * (1225.33 - t * (3574.96 - t * (1073.77 + t * 707.56)))); }
double turbo_b(double t) { return 27.2 + t * (3211.1 - t * (15327.97 - t * (27814 - t * (22569.18 - t * 6838.66)))); }
// Same nesting, but the first sign is a minus. At t = 1 it yields -4.54 + 257.84 = 253.3, stored
// as 253.
double cividis_r(double t) { return -4.54 - t * (35.34 - t * (2381.73 - t * (6402.7 - t * (7024.72 - t * 2710.57)))); }
double cividis_g(double t) { return 32.49 + t * (170.73 + t * (52.82 - t * (131.46 - t * (176.58 - t * 67.37)))); }
double cividis_b(double t) { return 81.24 + t * (442.36 - t * (2482.43 - t * (6167.24 - t * (6614.94 - t * 2475.67)))); }

// The rainbow passes through these rows (entries 0, 16, ..., 240, 255); entries between
// them are interpolated per channel.
constexpr std::uint32_t kRainbowRows[] = {0x7c4bbb, 0xad47c0, 0xdd47b1, 0xff5191, 0xff666a, 0xff8547,
                                          0xf0ab35, 0xcdd13b, 0xadf05a, 0x7bf75e, 0x6cf579, 0x5fe6a1,
                                          0x54cbc9, 0x4ba9e4, 0x4c85ea, 0x6864da, 0x7c4bbb};
// Entry 8 lies halfway between the first two rows: its red is 124 + (173 - 124) * 0.5 = 148.5,
// rounded to 149. The first and last rows are equal, so the map closes on itself and can be
// repeated without a seam.
Array rainbow_map() {
  Array out;
  for (int i = 0; i < 256; ++i) {
    int row = std::min(i / 16, 15);
    // The last segment has 15 steps and not 16, so that entry 255 gets u = 15 / 15 = 1 and lands
    // exactly on the final row. With an end of 256 it would stop just short of it.
    int start = row * 16, end = row == 15 ? 255 : start + 16;
    double u = double(i - start) / double(end - start);
    std::uint32_t a = kRainbowRows[row], b = kRainbowRows[row + 1], hex = 0;
    for (int shift : {16, 8, 0}) {
      double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
      // Each channel is rounded on its own and fits in 8 bits, so the OR joins the three without
      // carrying into one another.
      hex |= channel(x + (y - x) * u) << shift;
    }
    out.push_back(ScriptValue(byte_rgb(hex)));
  }
  return out;
}

// These short tables go out entry by entry, without interpolation: a script sees 11 colours in
// `spectral`, but 256 in `turbo`. Code that indexes a map must not assume a common length.
constexpr std::uint32_t kSpectral[] = {0x9e0142, 0xd53e4f, 0xf46d43, 0xfdae61, 0xfee08b, 0xffffbf,
                                       0xe6f598, 0xabdda4, 0x66c2a5, 0x3288bd, 0x5e4fa2};
constexpr std::uint32_t kViridis[] = {0x440154, 0x482777, 0x3f4a8a, 0x31678e, 0x26838f,
                                      0x1f9d8a, 0x6cce5a, 0xb6de2b, 0xfee825};
constexpr std::uint32_t kInferno[] = {0x000004, 0x170b3a, 0x420a68, 0x6b176e, 0x932667, 0xbb3654,
                                      0xdd513a, 0xf3771a, 0xfca50a, 0xf6d644, 0xfcffa4};
constexpr std::uint32_t kMagma[] = {0x000004, 0x140e37, 0x3b0f70, 0x641a80, 0x8c2981, 0xb63679,
                                    0xde4968, 0xf66f5c, 0xfe9f6d, 0xfece91, 0xfcfdbf};
constexpr std::uint32_t kPlasma[] = {0x0d0887, 0x42039d, 0x6a00a8, 0x900da3, 0xb12a90, 0xcb4678,
                                     0xe16462, 0xf1834b, 0xfca636, 0xfccd25, 0xf0f921};

#include "library/visualize/color_maps.inc"

Module build_color_maps_module() {
  Scope s = library_scope_new();
  s.category = ScopeCategory::None;
  scope_define_value(s, "turbo", ScriptValue(polynomial_map<turbo_r, turbo_g, turbo_b>()));
  scope_define_value(s, "cividis", ScriptValue(polynomial_map<cividis_r, cividis_g, cividis_b>()));
  scope_define_value(s, "rainbow", ScriptValue(rainbow_map()));
  scope_define_value(s, "spectral", ScriptValue(map_of(kSpectral)));
  scope_define_value(s, "viridis", ScriptValue(map_of(kViridis)));
  scope_define_value(s, "inferno", ScriptValue(map_of(kInferno)));
  scope_define_value(s, "magma", ScriptValue(map_of(kMagma)));
  scope_define_value(s, "plasma", ScriptValue(map_of(kPlasma)));
  scope_define_value(s, "rocket", ScriptValue(map_of(kRocket)));
  scope_define_value(s, "mako", ScriptValue(map_of(kMako)));
  scope_define_value(s, "vlag", ScriptValue(map_of(kVlag)));
  scope_define_value(s, "icefire", ScriptValue(map_of(kIcefire)));
  scope_define_value(s, "flare", ScriptValue(map_of(kFlare)));
  scope_define_value(s, "crest", ScriptValue(map_of(kCrest)));
  return module_new("map", std::move(s));
}

// The colour constants of the type's scope, in the scope's order.
struct NamedColor {
  // A view and not an owned string; it refers to the literals in kNamed, which live as long as the
  // program.
  std::string_view name;
  Color color;
};
// The first four are luma colours and the others are RGB, which scripts can observe through
// `space` and `components`. The same table feeds the scope and predefined_color, so a colour added
// here appears in both.
constexpr NamedColor kNamed[] = {
    {"black", make_luma(0.0f)},
    {"gray", make_luma(0.6666666f)},
    {"white", make_luma(1.0f)},
    {"silver", make_luma(0.8666667f)},
    {"navy", make_rgb(0.0f, 0.121569f, 0.247059f)},
    {"blue", make_rgb(0.0f, 0.454902f, 0.85098f)},
    {"aqua", make_rgb(0.4980392f, 0.858823f, 1.0f)},
    {"teal", make_rgb(0.223529f, 0.8f, 0.8f)},
    {"eastern", make_rgb(0.13725f, 0.615686f, 0.678431f)},
    {"purple", make_rgb(0.694118f, 0.05098f, 0.788235f)},
    {"fuchsia", make_rgb(0.941177f, 0.070588f, 0.745098f)},
    {"maroon", make_rgb(0.521569f, 0.078431f, 0.294118f)},
    {"red", make_rgb(1.0f, 0.254902f, 0.211765f)},
    {"orange", make_rgb(1.0f, 0.521569f, 0.105882f)},
    {"yellow", make_rgb(1.0f, 0.8627451f, 0.0f)},
    {"olive", make_rgb(0.239216f, 0.6f, 0.4392157f)},
    {"green", make_rgb(0.1803922f, 0.8f, 0.2509804f)},
    {"lime", make_rgb(0.0039216f, 1.0f, 0.4392157f)},
};

Scope build_color_scope() {
  Scope s = library_scope_new();
  // This builds the map module if it does not exist yet. The dependency runs one way: the map
  // module does not use the colour scope, so the two cannot wait for each other.
  scope_define_value(s, "map", ScriptValue(color_maps_module()));
  for (const NamedColor& n : kNamed) scope_define_value(s, n.name, ScriptValue(n.color));
  for (const NativeFunctionRecord* r :
       {&kLuma, &kOklab, &kOklch, &kLinearRgb, &kRgb, &kCmyk, &kHsl, &kHsv, &kComponents, &kSpace, &kToHex,
        &kLighten, &kDarken, &kSaturate, &kDesaturate, &kNegate, &kRotate, &kMix, &kTransparentize, &kOpacify})
    scope_define_native_function(s, *r);
  return s;
}

}  // namespace

// A value that is no function is reported with the kind that was found; a function that is not one
// of the eight constructors gets the plain list of accepted names.
CastResult<ColorSpace> cast_color_space(ScriptValue v) {
  if (!v.is<Function>())
    return message(std::string(kSpaceMessage) + ", found " + std::string(value_type_long_name(v)));
  // Identity is the address of the record, not the name, so a user function called `rgb` is
  // refused. A function without a native record skips the loop, and so does not match a table
  // entry by accident.
  if (const NativeFunctionRecord* rec = v.as<Function>().native())
    for (std::size_t i = 0; i < kColorSpaceCount; ++i)
      if (kSpaceRecords[i] == rec) return ColorSpace(i);
  return message(kSpaceMessage);
}

// The enum value is used as an index without a check, so it must be one of the declared models.
const NativeFunctionRecord& color_space_constructor(ColorSpace space) { return *kSpaceRecords[std::size_t(space)]; }
ScriptValue color_space_function_value(ColorSpace space) {
  return ScriptValue(native_function(color_space_constructor(space)));
}

// Exact, case-sensitive search that does not need the colour scope to be built. An unknown name
// gives an empty result and not an error.
std::optional<Color> predefined_color(std::string_view name) {
  for (const NamedColor& n : kNamed)
    if (n.name == name) return n.color;
  return std::nullopt;
}

// The first call builds all maps; initialisation of a local static is thread-safe, so concurrent
// first calls share one module. It is never deleted, so the reference stays valid even while other
// statics are destroyed at exit.
const Module& color_maps_module() {
  static const Module* m = new Module(build_color_maps_module());
  return *m;
}

const Scope& define_color_type_scope() { return *scope_once<build_color_scope>(); }

// Repeated and concurrent calls are allowed: call_once runs the body once and makes other callers
// wait until it has finished.
void install_color_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A function is registered and not the scope itself, so installing does not yet build the
    // colour maps and constants.
    set_kind_type_parts(ValueKind::Color, KindTypeParts{[] { return &define_color_type_scope(); }, nullptr});
    // Five of the eight constructors become global. `linear-rgb`, `hsl` and `hsv` are reached
    // through the colour type's scope, as kSpaceMessage spells them.
    for (const NativeFunctionRecord* r : {&kLuma, &kOklab, &kOklch, &kRgb, &kCmyk})
      install_library_definition(LibraryTarget::Global, r->name, LibraryDefinition{.function = r});
  });
}

}  // namespace setmark
