// A length or factor whose computation overflowed or divided by zero counts as zero.
#pragma once
#include <cmath>

namespace setmark {

inline double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace setmark
