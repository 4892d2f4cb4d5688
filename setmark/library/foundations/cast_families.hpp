// The casts of plug-in functions, single kinds and the smart (auto-or-X) targets that the
// argument casts do not cover themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/function.hpp"

namespace setmark {


// A plug-in function (through the function cast); other functions: "expected plugin function".
CastResult<std::shared_ptr<const PluginFunction>> cast_plugin_function(ScriptValue v);

// Line joins and caps by index into their names (miter, round, bevel; butt, round, square).
std::span<const NameChoice> line_join_names();
std::span<const NameChoice> line_cap_names();
CastResult<AutoOrValue<std::size_t>> cast_smart_line_join(ScriptValue v);
CastResult<AutoOrValue<std::size_t>> cast_smart_line_cap(ScriptValue v);

// auto, or an array of exactly two lengths.
CastResult<AutoOrValue<std::pair<Length, Length>>> cast_auto_or_array(ScriptValue v);

using StrOrBytes = std::variant<Str, Bytes>;
CastResult<AutoOrValue<StrOrBytes>> cast_auto_str_or_bytes(ScriptValue v);
// auto; none (the inner optional empty); a string, symbol or bytes.
CastResult<AutoOrValue<std::optional<StrOrBytes>>> cast_auto_none_str_or_bytes(ScriptValue v);

// The quoted repr of a string.
Str repr_str_payload(const Str& s);

}  // namespace setmark
