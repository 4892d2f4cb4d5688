// Strings: byte indices into UTF-8, grapheme clusters, repetition, the repr form and
// the string constructor.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "library/foundations/value.hpp"

namespace setmark {

template <class T>
using OpResult = std::expected<T, HintedMessage>;

// The quoted, escaped form of a text: "a\"b\u{0}".
std::string repr_str(std::string_view text);

// The byte offset of a valid index (negative counts from the end), or the index errors.
OpResult<std::size_t> resolve_str_index(std::string_view s, std::int64_t index);

// Appends a text to a string, extending its buffer in place when it is unshared.
Str str_concat(Str a, std::string_view b);
// The string repeated n times, or "cannot repeat this string N times" (also past the
// memory budget).
OpResult<Str> str_repeat(std::string_view s, std::uint64_t n);
inline constexpr std::string_view kStrTooLarge = "string is too large";
// Whether a string of `bytes` bytes stays within the memory budget.
bool str_fits_budget(std::uint64_t bytes);

// Grapheme clusters, in order, as byte ranges.
struct ByteRange {
  std::size_t start, end;
};
CowVec<ByteRange> grapheme_clusters(std::string_view s);

OpResult<Str> str_first(std::string_view s);
OpResult<Str> str_last(std::string_view s);
// The cluster at an index, the default when out of bounds, or the errors.
ValueResult str_at(std::string_view s, std::int64_t index, std::optional<ScriptValue> dflt);
OpResult<Str> str_slice(std::string_view s, std::int64_t start, std::optional<std::int64_t> end,
                        std::optional<std::int64_t> count);
Array str_clusters(std::string_view s);
Array str_codepoints(std::string_view s);
Str str_rev(std::string_view s);
// The one code point of a text, or "expected exactly one character".
OpResult<std::int64_t> str_to_unicode(std::string_view character);
// A scalar value as a string; negative and too large inputs fail as the unsigned cast does.
OpResult<Str> str_from_unicode(std::int64_t value);

struct AcceptedInput;
// What the string constructor's value accepts: int, float, decimal, version, bytes,
// label, type and str.
AcceptedInput input_description_label_version_str();

// The string constructor: ints in a base (2..36), other kinds as text with base 10.
// Errors of the base come back with `base_error` set, to be reported at the base's span.
struct StrConstructError {
  HintedMessage message;
  bool base_error = false;
};
std::expected<Str, StrConstructError> str_construct(const ScriptValue& value,
                                                    std::optional<std::int64_t> base);

// Unicode white space (the White_Space property).
bool is_unicode_white_space(char32_t c);

}  // namespace setmark
