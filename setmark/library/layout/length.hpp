// Geometry scalars of layout: absolute lengths, pairs per axis, NaN-free arithmetic and
// the 1e-4 tolerance with which layout compares lengths.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "library/foundations/value.hpp"
#include "utils/scalar.hpp"

namespace setmark {

// An absolute length in 1/127 pt units.
using AbsLength = Scalar;

inline constexpr double kLengthTolerance = 1e-4;

// One value per axis: x horizontal, y vertical.
template <class T>
struct Axes {
  T x{};
  T y{};
};
inline bool axis_value_eq(Scalar a, Scalar b) { return a.v == b.v; }
template <class T>
bool axis_value_eq(const T& a, const T& b) {
  return a == b;
}
template <class T>
bool operator==(const Axes<T>& a, const Axes<T>& b) {
  return axis_value_eq(a.x, b.x) && axis_value_eq(a.y, b.y);
}
// Width and height; and a position from a frame's top-left corner, y growing downwards.
using Size = Axes<AbsLength>;
using AbsPoint = Axes<AbsLength>;

inline AbsLength abs_pt(double pt) { return Scalar(pt * kUnitsPerPt); }
inline double abs_to_pt(AbsLength a) { return a.v / kUnitsPerPt; }

inline Scalar scalar_add(Scalar a, Scalar b) { return Scalar(a.v + b.v); }
inline Scalar scalar_sub(Scalar a, Scalar b) { return Scalar(a.v + (-b.v)); }
inline Scalar scalar_mul(Scalar a, double b) { return Scalar(a.v * Scalar(b).v); }
inline Scalar scalar_mul_b(double a, Scalar b) { return Scalar(Scalar(a).v * b.v); }
// A non-zero number over 0 is an infinity; 0 over 0 is 0.
inline Scalar scalar_div(Scalar a, double b) { return Scalar(a.v / Scalar(b).v); }
// The floating remainder, with the sign of a.
inline Scalar scalar_rem(Scalar a, Scalar b) { return Scalar(std::fmod(a.v, b.v)); }
inline Scalar scalar_add_assign(Scalar& t, Scalar b) { return t = scalar_add(t, b); }
inline Scalar scalar_sub_assign(Scalar& t, Scalar b) { return t = scalar_sub(t, b); }
inline Scalar scalar_max(Scalar a, Scalar b) { return b.v < a.v ? a : b; }
inline Scalar scalar_min(Scalar a, Scalar b) { return b.v < a.v ? b : a; }
inline void scalar_max_assign(Scalar& t, Scalar b) { t = scalar_max(t, b); }
inline void scalar_min_assign(Scalar& t, Scalar b) { t = scalar_min(t, b); }
inline bool scalar_is_one(Scalar a) { return a.v == 1.0; }
inline bool scalar_is_zero(Scalar a) { return a.v == 0.0; }

inline Size add_vec2(Size a, Size b) { return {scalar_add(a.x, b.x), scalar_add(a.y, b.y)}; }
inline Size sub_vec2(Size a, Size b) { return {scalar_sub(a.x, b.x), scalar_sub(a.y, b.y)}; }
inline void sub_assign_vec2(Size& a, Size b) { a = sub_vec2(a, b); }
inline Size mul_vec2(Size a, double f) { return {scalar_mul(a.x, f), scalar_mul(a.y, f)}; }
inline Size div_vec2(Size a, double f) { return {scalar_div(a.x, f), scalar_div(a.y, f)}; }
inline bool size_is_finite(Size s) { return std::isfinite(s.x.v) && std::isfinite(s.y.v); }

// length <= space + tolerance.
inline bool abs_fits(AbsLength space, AbsLength length) {
  return length.v <= Scalar(space.v + kLengthTolerance).v;
}
inline bool size_fits(Size space, Size size) {
  return abs_fits(space.x, size.x) && abs_fits(space.y, size.y);
}
inline bool abs_approx_eq(AbsLength a, AbsLength b) {
  return a.v == b.v || std::abs(Scalar(a.v - b.v).v) < kLengthTolerance;
}
// The same bits: what a key that hashes the lengths tells apart.
inline bool abs_same_bits(AbsLength a, AbsLength b) {
  return std::bit_cast<std::uint64_t>(a.v) == std::bit_cast<std::uint64_t>(b.v);
}

// A ratio applied to a whole; a product that is not finite counts as 0.
inline AbsLength ratio_of(Ratio r, AbsLength whole) {
  double p = r.v.v * whole.v;
  return std::isfinite(p) ? Scalar(p) : Scalar(0.0);
}
// The space a fraction gets of what remains: 0 unless the share is finite and positive.
AbsLength fraction_share(Fraction fr, Fraction total, AbsLength remaining);
// Per axis: the ratio of the size component plus the absolute part (em parts unresolved,
// taken as 0).
Size resolve_relative_axes(const Axes<Relative>& rel, Size size);

// "12pt", "0.33pt": the point value, rounded to 2 places.
std::string fmt_abs_pt(AbsLength a);
// "50%".
std::string fmt_ratio_percent(Ratio r);

}  // namespace setmark
