// Two-dimensional affine transforms of frame groups: a point (x, y) maps to
// (sx·x + kx·y + tx, ky·x + sy·y + ty).
#pragma once
#include <optional>
#include <string>

#include "library/layout/length.hpp"

namespace setmark {

struct Transform {
  Ratio sx{Scalar(1.0)};
  Ratio ky{Scalar(0.0)};
  Ratio kx{Scalar(0.0)};
  Ratio sy{Scalar(1.0)};
  AbsLength tx{0.0};
  AbsLength ty{0.0};
};

inline Transform transform_identity() { return Transform{}; }
Transform transform_translate(AbsLength tx, AbsLength ty);
Transform transform_scale(Ratio sx, Ratio sy);
Transform transform_rotate(Angle a);
// (1, tan ay, tan ax, 1, 0, 0); a NaN tangent is 0.
Transform transform_skew(Angle ax, Angle ay);
// Applies b first, then a.
Transform transform_concat(const Transform& a, const Transform& b);
// Applies x first, then y.
inline Transform transform_concat_wrapper(const Transform& x, const Transform& y) {
  return transform_concat(y, x);
}
// Nothing when the determinant's magnitude is below 1e-12.
std::optional<Transform> transform_invert(const Transform& t);
bool transform_is_identity(const Transform& t);
bool transform_eq(const Transform& a, const Transform& b);
// The transform t applied around the point: moved there, t, moved back.
Transform transform_around(const Transform& t, AbsPoint origin);
AbsPoint transform_apply(const Transform& t, AbsPoint p);
// "(1, 0, 0, 1, 0pt, 0pt)".
std::string transform_debug(const Transform& t);

}  // namespace setmark
