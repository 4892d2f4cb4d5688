// Reprs of values: the text the language shows for a value as code.
#pragma once
#include <string>

#include "library/foundations/value.hpp"

namespace setmark {

std::string repr_length(const Length& l);
std::string repr_ratio(const Ratio& r);
std::string repr_angle(const Angle& a);
std::string repr_relative(const Relative& r);
std::string repr_fraction(const Fraction& f);
std::string repr_duration(const Duration& d);
std::string repr_datetime(const Datetime& d);
// The repr of any value. Kinds whose library is not yet part of the engine show their
// type name in angle brackets.
std::string repr_value(const ScriptValue& v);

}  // namespace setmark
