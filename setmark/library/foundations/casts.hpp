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
CastResult<Str> value_into_str(const ScriptValue& v);
// Text holding exactly one code point.
CastResult<char32_t> value_into_char(const ScriptValue& v);
CastResult<Regex> value_into_regex(const ScriptValue& v);
CastResult<TextPattern> value_into_str_or_regex(const ScriptValue& v);
// The pattern of trim and split: none counts as no pattern.
CastResult<std::optional<TextPattern>> value_into_str_regex_or_none(const ScriptValue& v);

enum class PlacementScope : std::uint8_t { Column, Parent };
CastResult<PlacementScope> value_into_placement_scope(const ScriptValue& v);

}  // namespace setmark
