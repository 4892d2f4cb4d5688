// The extraction instances by target: each is one family of arg_extract.hpp with the
// target's cast. Instances whose casts belong to later libraries (content, selectors,
// strokes, layout and text settings) are added beside those casts.
#pragma once
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/value_cast.hpp"

namespace setmark {

namespace arg_tests {
// These tests decide which positional argument a find_positional call removes. A kind accepted
// here but refused by the paired cast becomes an error instead of a skip, and a kind left out here
// is passed over and stays in the list.
inline bool is_angle(const ScriptValue& v) { return v.is<Angle>(); }
inline bool is_bytes(const ScriptValue& v) { return v.is<Bytes>(); }
inline bool is_color(const ScriptValue& v) { return v.is<Color>(); }
inline bool is_int(const ScriptValue& v) { return v.is<std::int64_t>(); }
// Looks at the kind alone, so a negative int passes and is left for the cast to refuse.
inline bool is_int_or_none(const ScriptValue& v) { return v.is<std::int64_t>() || v.is<NoneValue>(); }
// A symbol counts as text here, so a symbol standing ahead of a string is the one that gets
// picked.
inline bool is_str_or_symbol(const ScriptValue& v) { return v.is<Str>() || v.is<Symbol>(); }
inline bool is_length(const ScriptValue& v) { return v.is<Length>(); }
inline bool is_paint(const ScriptValue& v) { return v.is<Color>() || v.is<Gradient>() || v.is<Tiling>(); }
// Three kinds fit, so with a ratio ahead of a length the ratio is taken and the length stays for a
// later call.
inline bool is_relative_like(const ScriptValue& v) { return v.is<Length>() || v.is<Ratio>() || v.is<Relative>(); }
}  // namespace arg_tests

// --- Named or positional --------------------------------------------------------------
// The size of text: by name, else the first positional length.
inline Taken<Length> take_named_or_find_length(Arguments& a, std::string_view n) {
  // A named argument of the wrong kind is an error; there is no fall back to a positional length.
  // When the name is present, positional lengths stay in the list for later parameters. Call this
  // before anything that drains the positional arguments, or an unnamed size is already gone.
  return take_named_or_find<cast_length, arg_tests::is_length>(a, n);
}

// --- Named ----------------------------------------------------------------------------
inline Taken<bool> take_named_bool(Arguments& a, std::string_view n) { return take_named<cast_bool>(a, n); }
// The kind must match exactly: a float such as 2.0 is an error, not rounded or converted.
inline Taken<std::int64_t> take_named_int(Arguments& a, std::string_view n) { return take_named<cast_int>(a, n); }
// A ratio or a relative length under this name is an error; take_named_smart_relative is the form
// that admits those.
inline Taken<Length> take_named_length(Arguments& a, std::string_view n) { return take_named<cast_length>(a, n); }
inline Taken<Angle> take_named_angle(Arguments& a, std::string_view n) { return take_named<cast_angle>(a, n); }
inline Taken<Ratio> take_named_ratio(Arguments& a, std::string_view n) { return take_named<cast_ratio>(a, n); }
inline Taken<Dictionary> take_named_dictionary(Arguments& a, std::string_view n) {
  return take_named<cast_dictionary>(a, n);
}
// The cast accepts everything, so this never reports an error. An explicit none comes back as a
// value, which lets the caller tell it from an argument that was not given.
inline Taken<ScriptValue> take_named_value(Arguments& a, std::string_view n) { return take_named<cast_any>(a, n); }
// An int is accepted and converted, so 3 gives 3.0.
inline Taken<double> take_named_float(Arguments& a, std::string_view n) {
  return take_named<cast_float_or_int>(a, n);
}
inline Taken<Str> take_named_str(Arguments& a, std::string_view n) { return take_named<cast_str>(a, n); }
inline Taken<std::uint64_t> take_named_nonnegative_int(Arguments& a, std::string_view n) {
  return take_named<cast_u64>(a, n);
}
// cast_u32 takes its value by const reference where the other casts take it by value; the
// templates accept both, since they only call the cast with a moved value and read the result
// type.
inline Taken<std::uint32_t> take_named_u32(Arguments& a, std::string_view n) {
  return take_named<cast_u32>(a, n);
}
// 0 and 255 pass, 256 fails as too large and -1 fails as below zero; nothing wraps or is clamped.
inline Taken<std::uint8_t> take_named_u8(Arguments& a, std::string_view n) {
  return take_named<cast_u8>(a, n);
}
// Accepts -2147483648 to 2147483647. A value below the range gets the same "number too large"
// message as one above it.
inline Taken<std::int32_t> take_named_bounded_int(Arguments& a, std::string_view n) {
  return take_named<cast_bounded_int>(a, n);
}
inline Taken<std::uint64_t> take_named_positive_int(Arguments& a, std::string_view n) {
  return take_named<cast_positive_int>(a, n);
}
// Negative values pass with their sign kept; 0 alone is refused among the ints.
inline Taken<std::int64_t> take_named_nonzero_int(Arguments& a, std::string_view n) {
  return take_named<cast_nonzero_int>(a, n);
}
// Two layers of optional: the outer is empty when the argument was not given, the inner when it
// was given as none. Testing only the outer one would treat an explicit none as a number. 0 is an
// error, not another spelling of none.
inline Taken<std::optional<std::uint64_t>> take_named_positive_int_or_none(Arguments& a, std::string_view n) {
  return take_named<cast_positive_int_or_none>(a, n);
}
inline Taken<std::optional<Str>> take_named_str_or_none(Arguments& a, std::string_view n) {
  return take_named<cast_str_or_none>(a, n);
}
// Three outcomes share the success path: nothing when the name is missing, automatic when auto was
// written, or the int. A caller that applies a default must do so for the first only.
inline Taken<AutoOrValue<std::int64_t>> take_named_auto_or_int(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_int>(a, n);
}
inline Taken<AutoOrValue<bool>> take_named_auto_or_bool(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_bool>(a, n);
}
inline Taken<AutoOrValue<std::uint64_t>> take_named_auto_or_positive_int(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_positive_int>(a, n);
}
inline Taken<AutoOrValue<std::uint64_t>> take_named_auto_or_nonnegative_int(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_nonnegative_int>(a, n);
}
inline Taken<AutoOrValue<NumberType>> take_named_auto_or_number_type(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_number_type>(a, n);
}
inline Taken<AutoOrValue<NumberWidth>> take_named_auto_or_number_width(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_number_width>(a, n);
}
// The value side holds no data beyond its presence: is_auto() false means none was written.
inline Taken<AutoOrValue<NoneValue>> take_named_auto_or_none(Arguments& a, std::string_view n) {
  return take_named<cast_auto_or_none>(a, n);
}
inline Taken<AutoOrValue<Length>> take_named_smart_length(Arguments& a, std::string_view n) {
  return take_named<cast_smart_length>(a, n);
}
inline Taken<AutoOrValue<double>> take_named_smart_float(Arguments& a, std::string_view n) {
  return take_named<cast_smart_float>(a, n);
}
// An empty inner optional means an explicit none, while an empty outer one means the argument was
// not given.
inline Taken<std::optional<CitationForm>> take_named_citation_form_or_none(Arguments& a, std::string_view n) {
  return take_named<cast_citation_form_or_none>(a, n);
}

inline Taken<Relative> take_named_relative(Arguments& a, std::string_view n) {
  return take_named<cast_relative>(a, n);
}
inline Taken<AutoOrValue<Relative>> take_named_smart_relative(Arguments& a, std::string_view n) {
  return take_named<cast_smart_relative>(a, n);
}
inline Taken<Point> take_named_point(Arguments& a, std::string_view n) { return take_named<cast_point>(a, n); }
inline Taken<std::vector<Str>> take_named_str_or_array(Arguments& a, std::string_view n) {
  return take_named<cast_str_or_array>(a, n);
}

// --- Positional -----------------------------------------------------------------------
inline Taken<Relative> find_positional_relative(Arguments& a) {
  // Values of other kinds are stepped over, so in a call with a string and then a length the
  // length is taken and the string stays first in line.
  return find_positional<cast_relative, arg_tests::is_relative_like>(a);
}
// Yields one inner vector per argument, so the grouping survives: the arguments 1 and (2, 3) give
// {1} and {2, 3}.
inline Result<std::vector<std::vector<std::uint32_t>>> take_all_positional_int_or_int_array(Arguments& a) {
  return take_all_positional<cast_int_or_array>(a);
}
// If one argument fails, no points come back, only the errors of all failing arguments. The
// positional arguments are gone from the list either way.
inline Result<std::vector<Point>> take_all_positional_point(Arguments& a) {
  return take_all_positional<cast_point>(a);
}
// Takes whatever stands first among the positional arguments. If that is a string, the result is
// an error even when an int follows, so calls must run in parameter order.
inline Taken<std::int64_t> take_positional_int(Arguments& a) { return take_positional<cast_int>(a); }
inline Taken<std::optional<std::int64_t>> take_positional_int_or_none(Arguments& a) {
  return take_positional<cast_int_or_none>(a);
}
inline Taken<ScriptValue> take_positional_value(Arguments& a) { return take_positional<cast_any>(a); }
// none counts as absent: the argument is taken and nothing comes back.
inline Taken<ScriptValue> take_positional_value_or_absent(Arguments& a) {
  // The argument leaves the list even when it is none, so the next positional call sees the one
  // after it.
  auto r = take_positional<cast_any_none_absent>(a);
  if (!r) return std::unexpected(std::move(r.error()));
  // The left test means no positional argument was left, the right one that the argument was none.
  // The order matters, since the inner optional may be read only once the outer one is known to
  // hold something.
  if (!*r || !**r) return std::nullopt;
  // Two dereferences reach the inner optional, which already has the shape of the return value.
  return std::move(**r);
}

// Each call removes at most one match, so a caller that wants several repeats it until nothing
// comes back. Run it before take_positional or take_all_positional calls, which would remove the
// angle or fail on it.
inline Taken<Angle> find_positional_angle(Arguments& a) { return find_positional<cast_angle, arg_tests::is_angle>(a); }
inline Taken<Bytes> find_positional_bytes(Arguments& a) { return find_positional<cast_bytes, arg_tests::is_bytes>(a); }
inline Taken<Color> find_positional_color(Arguments& a) { return find_positional<cast_color, arg_tests::is_color>(a); }
inline Taken<Str> find_positional_str(Arguments& a) { return find_positional<cast_str, arg_tests::is_str_or_symbol>(a); }
// The test checks for an int, not for its sign, so with the arguments 0 and 5 the 0 is taken and
// reported as an error; the 5 is never tried.
inline Taken<std::uint64_t> find_positional_positive_int(Arguments& a) {
  return find_positional<cast_positive_int, arg_tests::is_int>(a);
}
// Despite the plain int in the name, a negative number is an error and the result is unsigned. An
// empty outer optional means no int or none was found; an empty inner one means a none was taken.
inline Taken<std::optional<std::uint64_t>> find_positional_int_or_none(Arguments& a) {
  return find_positional<cast_count_or_none, arg_tests::is_int_or_none>(a);
}

// Cannot fail, as cast_any accepts every value; with no positional arguments the vector is empty.
inline Result<std::vector<ScriptValue>> take_all_positional_unspanned(Arguments& a) {
  return take_all_positional<cast_any>(a);
}
// Keeps each value's span, so a caller that checks the values later can report an error at the
// right argument.
inline Result<std::vector<Spanned<ScriptValue>>> take_all_positional_values(Arguments& a) {
  return take_all_positional_spanned<cast_any>(a);
}
inline Result<std::vector<double>> take_all_positional_float(Arguments& a) {
  return take_all_positional<cast_float_or_int>(a);
}
inline Result<std::vector<Bytes>> take_all_positional_bytes(Arguments& a) { return take_all_positional<cast_bytes>(a); }
inline Result<std::vector<Array>> take_all_positional_array(Arguments& a) { return take_all_positional<cast_array>(a); }
inline Result<std::vector<std::uint64_t>> take_all_positional_nonnegative_int(Arguments& a) {
  return take_all_positional<cast_u64>(a);
}

inline Taken<Content> take_positional_content(Arguments& a) { return take_positional<cast_content>(a); }
inline Taken<std::optional<TextPattern>> take_positional_str_regex_or_none(Arguments& a) {
  return take_positional<cast_str_regex_or_none>(a);
}
inline Result<std::vector<Content>> take_all_positional_content(Arguments& a) {
  return take_all_positional<cast_content>(a);
}

// --- Required positional --------------------------------------------------------------
inline Result<Content> require_positional_content(Arguments& a, std::string_view n) {
  // The name serves only the missing-argument error. It is not matched against the list, so a
  // named argument spelled the same way does not satisfy the parameter.
  return require_positional<cast_content>(a, n);
}
inline Result<Point> require_positional_point(Arguments& a, std::string_view n) {
  return require_positional<cast_point>(a, n);
}
inline Result<LinkDestinationValue> require_positional_link_destination(Arguments& a, std::string_view n) {
  return require_positional<cast_destination>(a, n);
}
inline Result<TextPattern> require_positional_str_or_regex(Arguments& a, std::string_view n) {
  return require_positional<cast_str_or_regex>(a, n);
}
inline Result<Function> require_positional_function(Arguments& a, std::string_view n) {
  return require_positional<cast_function>(a, n);
}
// A function, a type or a symbol becomes a function (its errors reported); any other
// value is kept (the update of a state).
CastResult<std::variant<Function, ScriptValue>> cast_function_or_value(ScriptValue v);
// The variant tells the caller which case applied: a Function to call, or a plain value to store.
// A failed conversion to a function is reported and does not fall back to the value.
inline Result<std::variant<Function, ScriptValue>> require_positional_function_or_value(Arguments& a, std::string_view n) {
  return require_positional<cast_function_or_value>(a, n);
}
// A string (its UTF-8 bytes; a symbol's text), bytes, or an array of integers 0 to 255.
CastResult<Bytes> cast_bytes_convertible(ScriptValue v);
// An array entry of 256 is outside the accepted range. Use require_positional_bytes where text and
// arrays must be refused.
inline Result<Bytes> require_positional_bytes_convertible(Arguments& a, std::string_view n) {
  return require_positional<cast_bytes_convertible>(a, n);
}
inline Result<bool> require_positional_bool(Arguments& a, std::string_view n) {
  return require_positional<cast_bool>(a, n);
}
// Returns the span with the number, unlike most of its neighbours, so that a later range check can
// point at the argument.
inline Result<Spanned<std::int64_t>> require_positional_int(Arguments& a, std::string_view n) {
  return require_positional_spanned<cast_int>(a, n);
}
inline Result<double> require_positional_float(Arguments& a, std::string_view n) {
  return require_positional<cast_float_or_int>(a, n);
}
inline Result<Str> require_positional_str(Arguments& a, std::string_view n) { return require_positional<cast_str>(a, n); }
inline Result<char32_t> require_positional_char(Arguments& a, std::string_view n) {
  return require_positional<cast_char>(a, n);
}
// The only possible error is a missing argument; an explicit none satisfies the parameter.
inline Result<ScriptValue> require_positional_value(Arguments& a, std::string_view n) {
  return require_positional<cast_any>(a, n);
}
inline Result<Length> require_positional_length(Arguments& a, std::string_view n) {
  return require_positional<cast_length>(a, n);
}
inline Result<Angle> require_positional_angle(Arguments& a, std::string_view n) {
  return require_positional<cast_angle>(a, n);
}
inline Result<Ratio> require_positional_ratio(Arguments& a, std::string_view n) {
  return require_positional<cast_ratio>(a, n);
}
inline Result<Color> require_positional_color(Arguments& a, std::string_view n) {
  return require_positional<cast_color>(a, n);
}
inline Result<Array> require_positional_array(Arguments& a, std::string_view n) {
  return require_positional<cast_array>(a, n);
}
// Same test as require_positional_array, but the span of the value is kept.
inline Result<Spanned<Array>> require_positional_array_c(Arguments& a, std::string_view n) {
  return require_positional_spanned<cast_array>(a, n);
}
inline Result<Dictionary> require_positional_dictionary(Arguments& a, std::string_view n) {
  return require_positional<cast_dictionary>(a, n);
}
inline Result<Version> require_positional_version(Arguments& a, std::string_view n) {
  return require_positional<cast_version>(a, n);
}
// The result is an argument list that was itself passed as one positional value; the call's own
// list loses just that entry.
inline Result<Arguments> require_positional_arguments(Arguments& a, std::string_view n) {
  return require_positional<cast_arguments>(a, n);
}
inline Result<Bytes> require_positional_bytes(Arguments& a, std::string_view n) {
  return require_positional<cast_bytes>(a, n);
}
inline Result<Spanned<Bytes>> require_positional_spanned_bytes(Arguments& a, std::string_view n) {
  return require_positional_spanned<cast_bytes>(a, n);
}
inline Result<Datetime> require_positional_datetime(Arguments& a, std::string_view n) {
  return require_positional<cast_datetime>(a, n);
}
inline Result<Duration> require_positional_duration(Arguments& a, std::string_view n) {
  return require_positional<cast_duration>(a, n);
}
inline Result<Gradient> require_positional_gradient(Arguments& a, std::string_view n) {
  return require_positional<cast_gradient>(a, n);
}
inline Result<Styles> require_positional_styles(Arguments& a, std::string_view n) {
  return require_positional<cast_styles>(a, n);
}
inline Result<Label> require_positional_label(Arguments& a, std::string_view n) {
  return require_positional<cast_label>(a, n);
}
// 0 is refused here, whereas require_positional_nonnegative_int accepts it.
inline Result<std::uint64_t> require_positional_positive_int(Arguments& a, std::string_view n) {
  return require_positional<cast_positive_int>(a, n);
}
inline Result<std::uint64_t> require_positional_nonnegative_int(Arguments& a, std::string_view n) {
  return require_positional<cast_u64>(a, n);
}
// 4294967295 is the largest value accepted; 4294967296 is an error instead of wrapping to 0.
inline Result<std::uint32_t> require_positional_nonnegative_int_bounded(Arguments& a, std::string_view n) {
  return require_positional<cast_u32>(a, n);
}

}  // namespace setmark
