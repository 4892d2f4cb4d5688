// Casts of argument values that the extraction families apply: exact kind tests,
// numbers with limits, closed sets of names, the auto-or-X family and the optional
// enumerations. A cast takes one value and returns its target or a message; it knows
// no spans (the extraction places the error).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// --- Exact kind tests -------------------------------------------------------------

// The payload of one kind, unchanged; any other kind: "expected <type>, found <type>".
template <class T, ValueKind K>
CastResult<T> cast_kind(ScriptValue v) {
  if (auto p = v.get_if<T>()) return std::move(*p);
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(K), v));
}

inline CastResult<bool> cast_bool(ScriptValue v) { return cast_kind<bool, ValueKind::Bool>(std::move(v)); }
inline CastResult<std::int64_t> cast_int(ScriptValue v) {
  return cast_kind<std::int64_t, ValueKind::Int>(std::move(v));
}
inline CastResult<Length> cast_length(ScriptValue v) { return cast_kind<Length, ValueKind::Length>(std::move(v)); }
inline CastResult<Angle> cast_angle(ScriptValue v) { return cast_kind<Angle, ValueKind::Angle>(std::move(v)); }
inline CastResult<Ratio> cast_ratio(ScriptValue v) { return cast_kind<Ratio, ValueKind::Ratio>(std::move(v)); }
inline CastResult<Color> cast_color(ScriptValue v) { return cast_kind<Color, ValueKind::Color>(std::move(v)); }
inline CastResult<Version> cast_version(ScriptValue v) {
  return cast_kind<Version, ValueKind::Version>(std::move(v));
}
inline CastResult<Bytes> cast_bytes(ScriptValue v) { return cast_kind<Bytes, ValueKind::Bytes>(std::move(v)); }
inline CastResult<Label> cast_label(ScriptValue v) { return cast_kind<Label, ValueKind::Label>(std::move(v)); }
inline CastResult<Datetime> cast_datetime(ScriptValue v) {
  return cast_kind<Datetime, ValueKind::Datetime>(std::move(v));
}
inline CastResult<Duration> cast_duration(ScriptValue v) {
  return cast_kind<Duration, ValueKind::Duration>(std::move(v));
}
inline CastResult<Gradient> cast_gradient(ScriptValue v) {
  return cast_kind<Gradient, ValueKind::Gradient>(std::move(v));
}
inline CastResult<Styles> cast_styles(ScriptValue v) { return cast_kind<Styles, ValueKind::Styles>(std::move(v)); }
inline CastResult<Array> cast_array(ScriptValue v) { return cast_kind<Array, ValueKind::Array>(std::move(v)); }
inline CastResult<Dictionary> cast_dictionary(ScriptValue v) {
  return cast_kind<Dictionary, ValueKind::Dictionary>(std::move(v));
}
inline CastResult<Arguments> cast_arguments(ScriptValue v) {
  return cast_kind<Arguments, ValueKind::Arguments>(std::move(v));
}
inline CastResult<Function> cast_function_kind(ScriptValue v) {
  return cast_kind<Function, ValueKind::Function>(std::move(v));
}

// Any value, as it is; never fails.
inline CastResult<ScriptValue> cast_any(ScriptValue v) { return v; }
// Any value, none counted as absent.
inline CastResult<std::optional<ScriptValue>> cast_any_none_absent(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<ScriptValue>();
  return std::optional<ScriptValue>(std::move(v));
}
// A float, or an int converted; the message names float alone.
CastResult<double> cast_float_or_int(ScriptValue v);
// A str, or a symbol's text.

// --- Numbers with limits ----------------------------------------------------------

// An int of at least 0: "number must be at least zero".
CastResult<std::uint64_t> cast_u64(ScriptValue v);
// An integer from 0 to 4294967295, or an array of them (each entry cast the same way).
CastResult<std::vector<std::uint32_t>> cast_int_or_array(ScriptValue v);
// (0 ..= 4294967295 is cast_u32.)
// 0 ..= 255: "number must be at least zero", "number too large".
CastResult<std::uint8_t> cast_u8(ScriptValue v);
// Greater than 0: "number must be positive".
CastResult<std::uint64_t> cast_positive_int(ScriptValue v);
// Not 0: "number must not be zero".
CastResult<std::int64_t> cast_nonzero_int(ScriptValue v);
// Within the signed 32-bit range: "number too large" on either side.
CastResult<std::int32_t> cast_bounded_int(ScriptValue v);
// None, or any int; the message names integer and none.
CastResult<std::optional<std::int64_t>> cast_int_or_none(ScriptValue v);
// None, or an int of at least 0.
CastResult<std::optional<std::uint64_t>> cast_count_or_none(ScriptValue v);
// None, or a datetime.
CastResult<std::optional<Datetime>> cast_datetime_or_none(ScriptValue v);
// None, or a positive int.
CastResult<std::optional<std::uint64_t>> cast_positive_int_or_none(ScriptValue v);
// None, or a str (a symbol's text).
CastResult<std::optional<Str>> cast_str_or_none(ScriptValue v);

// --- Closed sets of names ---------------------------------------------------------

// One accepted string with the text that documents the choice.
struct NameChoice {
  std::string_view name;
  std::string_view docs;
};
// The choices as accepted inputs, one string value each, in order.
AcceptedInput names_input(std::span<const NameChoice> choices);
// Whether the value is a str equal (byte for byte) to one of the names.
bool is_one_of_names(const ScriptValue& v, std::span<const NameChoice> choices);
// The index of the matching name; anything else fails with the list of names (no
// found part for a str, which has the listed values' type).
CastResult<std::size_t> cast_name_index(const ScriptValue& v, std::span<const NameChoice> choices);

// The number forms of text.
enum class NumberType : std::uint8_t { Lining = 0, OldStyle = 1 };
enum class NumberWidth : std::uint8_t { Proportional = 0, Tabular = 1 };
std::span<const NameChoice> number_type_names();
std::span<const NameChoice> number_width_names();
CastResult<NumberType> cast_number_type(ScriptValue v);
CastResult<NumberWidth> cast_number_width(ScriptValue v);

// --- Auto or X --------------------------------------------------------------------

// auto, or a value of the target; an explicit none of a target is a value, not auto.
template <class T>
struct AutoOrValue {
  std::optional<T> value;  // empty: auto
  bool is_auto() const { return !value.has_value(); }
  static AutoOrValue automatic() { return {}; }
  static AutoOrValue of(T v) { return AutoOrValue{std::optional<T>(std::move(v))}; }
};

// The family rule: auto is auto; a castable value goes to the target's cast, whose
// failure passes unchanged; anything else fails listing the target's inputs and auto.
template <auto TargetCast, auto Castable, auto Describe>
CastResult<AutoOrValue<typename std::remove_cvref_t<decltype(TargetCast(std::declval<ScriptValue>()))>::value_type>>
cast_auto_or(ScriptValue v) {
  using T = typename std::remove_cvref_t<decltype(TargetCast(std::declval<ScriptValue>()))>::value_type;
  if (v.is<AutoValue>()) return AutoOrValue<T>::automatic();
  if (Castable(v)) {
    auto r = TargetCast(std::move(v));
    if (!r) return std::unexpected(std::move(r.error()));
    return AutoOrValue<T>::of(std::move(*r));
  }
  return std::unexpected(cast_mismatch_error(
      join_accepted_inputs(Describe(), AcceptedInput::of_kind(ValueKind::Auto)), v));
}

CastResult<AutoOrValue<std::int64_t>> cast_auto_or_int(ScriptValue v);
CastResult<AutoOrValue<bool>> cast_auto_or_bool(ScriptValue v);
CastResult<AutoOrValue<std::uint64_t>> cast_auto_or_positive_int(ScriptValue v);
CastResult<AutoOrValue<std::uint64_t>> cast_auto_or_nonnegative_int(ScriptValue v);
CastResult<AutoOrValue<NumberType>> cast_auto_or_number_type(ScriptValue v);
CastResult<AutoOrValue<NumberWidth>> cast_auto_or_number_width(ScriptValue v);
// auto or none only (the cjk-latin-spacing of text).
CastResult<AutoOrValue<NoneValue>> cast_auto_or_none(ScriptValue v);
CastResult<AutoOrValue<Length>> cast_smart_length(ScriptValue v);
CastResult<AutoOrValue<Content>> cast_auto_or_content(ScriptValue v);
// auto, or a length, ratio or relative length as a relative length.
CastResult<AutoOrValue<Relative>> cast_smart_relative(ScriptValue v);
// The factors of scale: a length or a ratio; listed "ratio, length, or auto".
using LengthOrRatio = std::variant<Length, Ratio>;
CastResult<AutoOrValue<LengthOrRatio>> cast_auto_length_or_ratio(ScriptValue v);
CastResult<AutoOrValue<std::optional<Datetime>>> cast_auto_datetime_or_none(ScriptValue v);
CastResult<AutoOrValue<double>> cast_smart_float(ScriptValue v);

// --- Optional enumerations --------------------------------------------------------

enum class CitationForm : std::uint8_t { Normal = 0, Prose, Full, Author, Year };
std::span<const NameChoice> citation_form_names();

// none is absent; an exact name gives its member; else the list with none.
CastResult<std::optional<CitationForm>> cast_citation_form_or_none(ScriptValue v);

// An int from 0 to 4294967295.
CastResult<std::uint32_t> cast_u32(const ScriptValue& v);

}  // namespace setmark
