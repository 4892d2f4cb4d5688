// Text sizes that stand in for the style chain's, for getters that take the size as a function.
#pragma once
#include <limits>

#include "library/foundations/cascade.hpp"
#include "library/layout/length.hpp"

namespace setmark::testing {

inline Length text_10pt(const StyleCascade&) { return Length{abs_pt(10), Scalar(0.0)}; }
inline Length text_infinite(const StyleCascade&) {
  return Length{Scalar(std::numeric_limits<double>::infinity()), Scalar(0.0)};
}

}  // namespace setmark::testing
