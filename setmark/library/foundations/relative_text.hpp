// The debug texts that element debug output uses for floats and relative lengths:
// floats with at least one digit after the point and an exponent for very large and
// very small magnitudes (the value debug text of debug_text.hpp writes plain decimals).
#pragma once
#include <string>

#include "library/foundations/value.hpp"

namespace setmark {

// "50.0", "0.25", "1e16", "1.5e-5", "NaN", "inf", "-inf".
std::string debug_float_element(double x);
// The length alone when the ratio is zero; the ratio alone ("50.0%") when the length is
// zero; else both joined by " + ".
std::string debug_relative(const Relative& r);
// As debug_relative for a ratio and an absolute part in 1/127 pt units, printed in pt.
std::string debug_resolved_relative(double ratio, double abs);

}  // namespace setmark
