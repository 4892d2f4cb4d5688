// A drawn outline: segments from a start point, in frame coordinates.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/layout/length.hpp"

namespace setmark {

struct CurveSegment {
  enum class Kind : std::uint8_t { Move = 0, Line = 1, Cubic = 2, Close = 3 };
  Kind kind = Kind::Move;
  AbsPoint c1, c2;  // control points of a cubic
  AbsPoint to;      // end point of move, line and cubic
};

struct CurvePath {
  std::vector<CurveSegment> segments;
};

// A closed rectangle from (0, 0) to the size.
CurvePath curve_rect(Size size);
bool curve_path_eq(const CurvePath& a, const CurvePath& b);
// "M 0pt 0pt L 10pt 0pt C … Z".
std::string curve_path_debug(const CurvePath& c);

}  // namespace setmark
