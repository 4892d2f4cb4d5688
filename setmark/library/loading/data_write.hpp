// Writing values as data: JSON (compact and pretty) and CBOR.
#pragma once
#include <optional>
#include <string>

#include "library/foundations/value.hpp"

namespace setmark {

// The writers recurse per level: values nested deeper than this are refused before
// writing ("maximum nesting depth exceeded"), which also bounds the output's indentation.
inline constexpr std::size_t kMaxEncodeDepth = 256;
std::optional<std::string> encode_nesting_error(const ScriptValue& v);

// JSON never fails: kinds without a data form are written as their repr string.
std::string serialize_script_value_json(const ScriptValue& v);
// Pretty JSON, indented by two spaces per level.
std::string serialize_script_value_json_pretty(const ScriptValue& v);
// Appends the CBOR encoding (definite lengths, shortest exact floats).
void serialize_script_value_cbor(const ScriptValue& v, std::string& out);
// The shortest decimal that reads back as the float, keeping ".0" on whole numbers.
std::string json_float_text(double x);

}  // namespace setmark

#include <expected>

namespace setmark {

// A TOML document of a dictionary (or content): none entries are left out; a none
// anywhere else fails with "unsupported None value"; other top-level kinds fail.
std::expected<std::string, std::string> serialize_script_value_toml(const ScriptValue& v,
                                                                    bool pretty);

}  // namespace setmark

namespace setmark {

// One YAML document in block style; strings that would read back as another kind are
// single-quoted, strings with line feeds are literal block scalars.
std::string serialize_script_value_yaml(const ScriptValue& v);

}  // namespace setmark
