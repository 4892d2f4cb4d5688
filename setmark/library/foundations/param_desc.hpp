// Builders of parameter descriptions, one per flag combination that the library uses,
// and the shared default routines.
#pragma once
#include <string_view>

#include "library/foundations/function_record.hpp"

namespace setmark {

using DefaultRoutine = ScriptValue (*)();

// A method's receiver: positional, required, no docs.
inline ParameterRecord param_self(const TypeRecord& type) {
  return ParameterRecord{AcceptedInput::of_type(type), "self", "", nullptr, true, false, false, true, false};
}
inline ParameterRecord param_self(ValueKind kind) { return param_self(kind_type_record(kind)); }
// Positional and required.
inline ParameterRecord param_positional(AcceptedInput input, std::string_view name, std::string_view docs) {
  return ParameterRecord{std::move(input), name, docs, nullptr, true, false, false, true, false};
}
// Positional and optional, with its default.
inline ParameterRecord param_optional(AcceptedInput input, std::string_view name, std::string_view docs,
                                      DefaultRoutine def) {
  return ParameterRecord{std::move(input), name, docs, def, true, false, false, false, false};
}
// Every remaining positional argument (possibly none); marked required.
inline ParameterRecord param_variadic(AcceptedInput input, std::string_view name, std::string_view docs) {
  return ParameterRecord{std::move(input), name, docs, nullptr, true, false, true, true, false};
}
// Named; without a default its absence means that it was not given.
inline ParameterRecord param_named(AcceptedInput input, std::string_view name, std::string_view docs,
                                   DefaultRoutine def = nullptr) {
  return ParameterRecord{std::move(input), name, docs, def, false, true, false, false, false};
}
// An element field that set rules can give, by name or (positional) by position.
inline ParameterRecord param_settable(AcceptedInput input, std::string_view name, std::string_view docs,
                                      DefaultRoutine def, bool positional = false) {
  return ParameterRecord{std::move(input), name, docs, def, positional, !positional, false, false, true};
}

// The shared default routines.
ScriptValue default_auto();
ScriptValue default_none();
ScriptValue default_true();
ScriptValue default_false();
ScriptValue default_int_0();
ScriptValue default_int_1();
ScriptValue default_pt_0();
ScriptValue default_ratio_100();
ScriptValue default_deg_0();
ScriptValue default_relative_0();
ScriptValue default_em_half();

// The accepted input of a value that may also be auto or none, wrappers added from the
// inside out: or_none(or_auto(x)) ends with "auto, none".
AcceptedInput or_auto(AcceptedInput inner);
AcceptedInput or_none(AcceptedInput inner);

}  // namespace setmark
