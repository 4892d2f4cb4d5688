// Casts of argument values to text, characters, regexes and patterns.
#pragma once
#include <expected>
#include <optional>

#include "library/foundations/regex.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

template <class T>
using CastResult = std::expected<T, HintedMessage>;

// A str as is, a symbol as its character.
CastResult<Str> cast_str(const ScriptValue& v);
// Text holding exactly one code point.
CastResult<char32_t> cast_char(const ScriptValue& v);
CastResult<Regex> cast_regex(const ScriptValue& v);
CastResult<TextPattern> cast_str_or_regex(const ScriptValue& v);
// The pattern of trim and split: none counts as no pattern.
CastResult<std::optional<TextPattern>> cast_str_regex_or_none(const ScriptValue& v);

enum class PlacementScope : std::uint8_t { Column, Parent };
CastResult<PlacementScope> cast_placement_scope(const ScriptValue& v);

}  // namespace setmark
