/*
 * Builds, combines, inverts and prints affine maps held as four plain ratios and a translation in
 * length units. The builders start from the identity that a default Transform holds and overwrite
 * just the fields they need. transform_concat does the matrix product, and transform_around is two
 * calls of it, so the order of its operands decides what both of them mean.
 */
#include "library/layout/transform.hpp"

#include <cmath>

#include "library/foundations/number_text.hpp"

namespace setmark {

namespace {

Scalar mul(Scalar a, Scalar b) { return Scalar(a.v * b.v); }
Scalar add(Scalar a, Scalar b) { return Scalar(a.v + b.v); }
Ratio ratio(Scalar v) { return Ratio{v}; }

}  // namespace

Transform transform_translate(AbsLength tx, AbsLength ty) {
  Transform t;
  t.tx = tx;
  t.ty = ty;
  return t;
}

Transform transform_scale(Ratio sx, Ratio sy) {
  Transform t;
  t.sx = sx;
  t.sy = sy;
  return t;
}

// The unit vector along x lands on (cos, sin) and the one along y on (-sin, cos). A quarter turn
// thus sends (1, 0) to about (0, 1), with a tiny rest in sx because cos of a rounded angle is not
// exactly 0.
Transform transform_rotate(Angle a) {
  double c = std::cos(a.rad.v), s = std::sin(a.rad.v);
  Transform t;
  t.sx = ratio(Scalar(c));
  t.ky = ratio(Scalar(s));
  t.kx = ratio(Scalar(-s));
  t.sy = ratio(Scalar(c));
  return t;
}

Transform transform_skew(Angle ax, Angle ay) {
  Transform t;
  t.ky = ratio(Scalar(std::tan(ay.rad.v)));
  t.kx = ratio(Scalar(std::tan(ax.rad.v)));
  return t;
}

Transform transform_concat(const Transform& a, const Transform& b) {
  Transform r;
  r.sx = ratio(add(mul(b.sx.v, a.sx.v), mul(b.ky.v, a.kx.v)));
  r.ky = ratio(add(mul(b.sx.v, a.ky.v), mul(b.ky.v, a.sy.v)));
  r.kx = ratio(add(mul(b.kx.v, a.sx.v), mul(b.sy.v, a.kx.v)));
  r.sy = ratio(add(mul(b.kx.v, a.ky.v), mul(b.sy.v, a.sy.v)));
  // The translation of b passes through the linear part of a before a's own is added: if a scales
  // by 2 and b moves by 10pt, the result moves by 20pt plus a.tx.
  r.tx = add(add(ratio_of(a.sx, b.tx), ratio_of(a.kx, b.ty)), a.tx);
  r.ty = add(add(ratio_of(a.ky, b.tx), ratio_of(a.sy, b.ty)), a.ty);
  return r;
}

bool transform_is_identity(const Transform& t) {
  return t.sx.v.v == 1.0 && t.ky.v.v == 0.0 && t.kx.v.v == 0.0 && t.sy.v.v == 1.0 &&
         t.tx.v == 0.0 && t.ty.v == 0.0;
}

bool transform_eq(const Transform& a, const Transform& b) {
  return a.sx.v.v == b.sx.v.v && a.ky.v.v == b.ky.v.v && a.kx.v.v == b.kx.v.v &&
         a.sy.v.v == b.sy.v.v && a.tx.v == b.tx.v && a.ty.v == b.ty.v;
}

std::optional<Transform> transform_invert(const Transform& t) {
  if (transform_is_identity(t)) return t;
  if (t.ky.v.v == 0.0 && t.kx.v.v == 0.0) {
    if (t.sx.v.v == 0.0 || t.sy.v.v == 0.0)
      return transform_translate(Scalar(-t.tx.v), Scalar(-t.ty.v));
    // Without skew the axes are independent and need no determinant: sx = 2 with tx = 10pt inverts
    // to a scale of 0.5 and a shift of -5pt.
    Scalar isx(1.0 / t.sx.v.v), isy(1.0 / t.sy.v.v);
    Transform r = transform_scale(ratio(isx), ratio(isy));
    r.tx = Scalar(-t.tx.v * isx.v);
    r.ty = Scalar(-t.ty.v * isy.v);
    return r;
  }
  Scalar det(mul(t.sx.v, t.sy.v).v - mul(t.kx.v, t.ky.v).v);
  if (std::abs(det.v) < 1e-12) return std::nullopt;
  double inv = 1.0 / det.v;
  // The translation is taken to points for the products and back to units afterwards; the formula
  // is linear in it, so the factor cancels.
  double tx = t.tx.v / kUnitsPerPt, ty = t.ty.v / kUnitsPerPt;
  Transform r;
  r.sx = ratio(Scalar(t.sy.v.v * inv));
  r.ky = ratio(Scalar(-t.ky.v.v * inv));
  r.kx = ratio(Scalar(-t.kx.v.v * inv));
  r.sy = ratio(Scalar(t.sx.v.v * inv));
  r.tx = Scalar(Scalar((t.kx.v.v * ty - t.sy.v.v * tx) * inv).v * kUnitsPerPt);
  r.ty = Scalar(Scalar((t.ky.v.v * tx - t.sx.v.v * ty) * inv).v * kUnitsPerPt);
  return r;
}

Transform transform_around(const Transform& t, AbsPoint origin) {
  Transform there = transform_translate(origin.x, origin.y);
  Transform back = transform_translate(Scalar(-origin.x.v), Scalar(-origin.y.v));
  // Read from right to left: back brings the origin to zero, t acts there, and there restores the
  // position. If t has no translation, the origin maps to itself.
  return transform_concat(transform_concat(there, t), back);
}

AbsPoint transform_apply(const Transform& t, AbsPoint p) {
  return {add(add(mul(t.sx.v, p.x), mul(t.kx.v, p.y)), t.tx),
          add(add(mul(t.ky.v, p.x), mul(t.sy.v, p.y)), t.ty)};
}

std::string transform_debug(const Transform& t) {
  auto num = [](Scalar v) { return repr_float(v.v, 4, false, ""); };
  return "(" + num(t.sx.v) + ", " + num(t.ky.v) + ", " + num(t.kx.v) + ", " + num(t.sy.v) +
         ", " + repr_float(t.tx.v / kUnitsPerPt, 4, false, "pt") + ", " +
         repr_float(t.ty.v / kUnitsPerPt, 4, false, "pt") + ")";
}

}  // namespace setmark
