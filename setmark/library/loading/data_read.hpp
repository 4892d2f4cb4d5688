// Reading data into values: the value builder's rules and the JSON reader.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "library/foundations/value.hpp"

namespace setmark {

// msg + " at line L column C" for the byte offset `at` of `text` (both counted from 1).
std::unexpected<std::string> error_at(std::string_view text, std::size_t at, std::string_view msg);

// The key of the one-entry map by which the TOML reader reports a date-time.
inline constexpr std::string_view kTomlDatetimeKey = "$__toml_private_datetime";
// What the readers' type errors name as expected.
inline constexpr std::string_view kExpectedValueText = "a setmark value";

// The datetime rule: a one-entry map {kTomlDatetimeKey: text} whose text is a date,
// a time or a date and time (optionally ending in "Z") becomes that date-time.
std::optional<Datetime> visit_value_map(const Dictionary& d);
// A finished map as a value: the date-time it holds, or the dictionary itself.
ScriptValue value_from_map(Dictionary d);

// One JSON value followed only by white space, nested at most 127 levels deep. Errors
// are the reader's messages ending in " at line L column C".
std::expected<ScriptValue, std::string> deserialize_json_value(std::string_view text);

}  // namespace setmark

namespace setmark {

// One CBOR item (definite or indefinite lengths), nested at most 256 levels deep.
std::expected<ScriptValue, std::string> deserialize_cbor_value(std::string_view bytes);

}  // namespace setmark

namespace setmark {

// A YAML text holding exactly one document. Aliases are expanded up to a budget of
// kYamlAliasBudget values ("repetition limit exceeded"); nesting stops at 128 levels.
inline constexpr std::uint64_t kYamlAliasBudget = 1'000'000;
std::expected<ScriptValue, std::string> deserialize_yaml_value(std::string_view text);

}  // namespace setmark

namespace setmark {

// A TOML document as a dictionary; date-times become one-entry maps holding their text
// and then pass the datetime rule, unless `datetime_rule` is off. Errors end in " at line
// L column C".
std::expected<ScriptValue, std::string> deserialize_toml_value(std::string_view text, bool datetime_rule = true);

}  // namespace setmark
