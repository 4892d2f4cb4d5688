// The language types `datetime` and `duration`: constructors, methods and type scopes.
#pragma once
#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

// today, display, year, month, weekday, day, hour, minute, second, ordinal.
const Scope& define_datetime_type_scope();
const NativeFunctionRecord& datetime_constructor_record();
// seconds, minutes, hours, days, weeks.
const Scope& define_duration_type_scope();
const NativeFunctionRecord& duration_constructor_record();

// Gives `datetime` and `duration` their scopes and constructors (idempotent).
void install_time_bindings();

// `datetime.today`, the first entry of the datetime type's scope.
const NativeFunctionRecord& datetime_today_record();

}  // namespace setmark
