// The casting framework: the expected-parts walk behind mismatch errors, lists from
// arrays, the display of values as content, numeric literals, spans of values and the
// small conversions into values that casts share.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"
#include "syntax/ast.hpp"

namespace setmark {

// Casts an array into a list, item by item with `cast_item`; the first failing item's
// error is the result as it is. Any other value is the mismatch error naming array.
template <class T, class F>
CastResult<std::vector<T>> cast_list(ScriptValue value, F&& cast_item) {
  const Array* arr = value.get_if<Array>();
  if (!arr) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Array), value));
  Array items = std::move(value.as_mut<Array>());
  std::vector<T> out;
  out.reserve(items.size());
  if (items.is_unique()) {
    for (ScriptValue& item : items.as_mut_span()) {
      auto r = cast_item(std::move(item));
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
  } else {
    for (const ScriptValue& item : items) {
      auto r = cast_item(ScriptValue(item));
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
  }
  return out;
}
CastResult<std::vector<std::int64_t>> cast_int_list(ScriptValue value);
CastResult<std::vector<std::uint32_t>> cast_u32_list(ScriptValue value);
CastResult<std::vector<Content>> cast_content_list(ScriptValue value);

// What a value shows as in the document.
Content display_value(ScriptValue value);

// The value of a numeric literal with a unit; NaN becomes 0.
ScriptValue numeric_with_unit_to_value(double number, NumericUnit unit);

// Content and functions without a span take the given one.
ScriptValue value_spanned(ScriptValue value, Span span);
// The same, in place.
void value_attach_span(ScriptValue& value, Span span);

// Bytes as text.
Bytes bytes_from_string(std::string text);
Bytes bytes_from_str(Str text);
// Where a byte sequence stops being valid UTF-8.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};
std::expected<std::string_view, Utf8Error> bytes_checked_text_view(const Bytes& b);
std::expected<Str, Utf8Error> bytes_to_str(const Bytes& b);

// New arrays of exactly the values given.
ScriptValue value_array_from_pair(ScriptValue a, ScriptValue b);
ScriptValue value_array_from_three(ScriptValue a, ScriptValue b, ScriptValue c);
ScriptValue value_array_from_four(ScriptValue a, ScriptValue b, ScriptValue c, ScriptValue d);

// Geometry that never holds NaN.
struct NanFreePoint {
  double x = 0, y = 0;
  friend bool operator==(const NanFreePoint&, const NanFreePoint&) = default;
};
NanFreePoint scale_point_nan_zero(double factor, double x, double y);
// x' = x*sx + y*kx + tx, y' = x*ky + y*sy + ty; t = {sx, ky, kx, sy, tx, ty}.
NanFreePoint transform_point_nan_zero(double x, double y, const double (&t)[6]);
NanFreePoint point_max(NanFreePoint a, NanFreePoint b);
double hypot_nan_zero(double a, double b);

// Content makers that the content library supplies.
struct CastHooks {
  // An inline or block raw element with text and language.
  Content (*content_from_raw)(Str text, Str lang, bool block) = nullptr;
  // A symbol element holding a character.
  Content (*content_from_symbol_char)(char32_t c) = nullptr;
  // Any value that casts to content, or the cast error.
  CastResult<Content> (*cast_content)(ScriptValue value) = nullptr;
};
CastHooks& cast_hooks();

}  // namespace setmark
