// The developer-facing debug text of values (distinct from the repr).
#pragma once
#include <string>

#include "library/foundations/value.hpp"

namespace setmark {

std::string debug_format_script_value(const ScriptValue& v);
// Shortest digits that read back, always with a fractional part or an exponent.
std::string debug_float(double x);
// The text in double quotes with escapes.
std::string debug_str(std::string_view s);

}  // namespace setmark
