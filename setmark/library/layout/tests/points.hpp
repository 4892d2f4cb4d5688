// Points given in pt, for the layout tests.
#pragma once
#include "library/layout/length.hpp"

namespace setmark::testing {

inline AbsPoint point_pt(double x, double y) { return {abs_pt(x), abs_pt(y)}; }

}  // namespace setmark::testing
