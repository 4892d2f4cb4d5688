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
// "Curve(Move(0pt, 0pt), Line(10pt, 0pt), Cubic(…), Close)".
std::string curve_path_debug(const CurvePath& c);

// The points of the cubic from p0 through c1 and c2 to e where the derivative of x or of y
// vanishes, 0 < t < 1; returns how many were written (at most 4).
std::size_t cubic_extreme_points(AbsPoint p0, AbsPoint c1, AbsPoint c2, AbsPoint e, AbsPoint out[4]);
// Width and height of the box over the origin, the end points and the extremes of the
// cubics; control points off the curve do not widen it. NaN counts as 0.
Size curve_path_bbox_size(const CurvePath& c);

}  // namespace setmark
