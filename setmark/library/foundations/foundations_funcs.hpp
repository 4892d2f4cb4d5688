// The functions every document sees first: repr, panic, assert (with eq and ne) and
// eval, their bodies, the field access of values with fixed fields, and the name checks
// of HTML tags and attributes.
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "library/foundations/context.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/value.hpp"
#include "utils/pico.hpp"

namespace setmark {

// The bodies; failures are plain messages that the call routines place at the call.
Str panic_impl(std::span<const ScriptValue> values);
std::expected<void, Str> assert_impl(bool condition, std::optional<Str> message);
std::expected<void, Str> assert_eq_impl(const ScriptValue& left, const ScriptValue& right, std::optional<Str> message);
std::expected<void, Str> assert_ne_impl(const ScriptValue& left, const ScriptValue& right, std::optional<Str> message);
// Evaluates the text with the dictionary's entries bound (at the source's span).
Result<ScriptValue> eval_string_impl(EngineContext& engine, std::string_view text, Span span, EvalMode mode,
                                     const Dictionary& scope);

// The fields of lengths, relative lengths and versions; dynamic values answer through
// the hook of their library.
std::expected<ScriptValue, Str> value_field_access(const ScriptValue& value, std::string_view field);
// "{long name} does not contain field \"{field}\"".
Str field_missing_error(std::string_view long_name, std::string_view field);
// The field of a dynamic value (alignments, strokes, …); nothing when the value is not
// of the library's types. Each library that defines such types adds one, once.
using DynamicFieldAccess = std::optional<std::expected<ScriptValue, Str>> (*)(const DynamicValue& value,
                                                                              std::string_view field);
void add_dynamic_field_access(DynamicFieldAccess access);

// HTML names, interned when valid.
std::expected<InternedName, Str> cast_html_tag_name(std::string_view text);
std::expected<InternedName, Str> cast_html_attr_name(std::string_view text);

// The native records.
const NativeFunctionRecord& repr_record();
const NativeFunctionRecord& panic_record();
const NativeFunctionRecord& assert_record();  // its scope holds eq and ne
const NativeFunctionRecord& assert_eq_record();
const NativeFunctionRecord& assert_ne_record();
const NativeFunctionRecord& eval_record();

// Puts repr, panic, assert and eval into the library's registry (idempotent).
void install_foundations_functions();

}  // namespace setmark
