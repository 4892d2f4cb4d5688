/*
 * Builds, compares, prints and measures outlines made of move, line, cubic and close segments.
 * Measuring walks the segments with a cursor at the end of the previous one, because a segment
 * stores its end but not its start. For cubics it also adds the points from cubic_extreme_points,
 * where the curve can reach beyond its ends.
 */
#include "library/layout/curve_path.hpp"

#include <algorithm>
#include <cmath>

namespace setmark {

namespace {

std::string pt(AbsPoint p) { return "(" + fmt_abs_pt(p.x) + ", " + fmt_abs_pt(p.y) + ")"; }

}  // namespace

CurvePath curve_rect(Size s) {
  using K = CurveSegment::Kind;
  CurvePath c;
  c.segments = {{K::Move, {}, {}, {Scalar(0.0), Scalar(0.0)}},
                {K::Line, {}, {}, {s.x, Scalar(0.0)}},
                {K::Line, {}, {}, {s.x, s.y}},
                {K::Line, {}, {}, {Scalar(0.0), s.y}},
                {K::Close, {}, {}, {}}};
  return c;
}

// Control points are compared for lines and moves too, so two paths that draw the same can differ
// if those unused points do.
bool curve_path_eq(const CurvePath& a, const CurvePath& b) {
  if (a.segments.size() != b.segments.size()) return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    const CurveSegment &x = a.segments[i], &y = b.segments[i];
    if (x.kind != y.kind || !(x.to == y.to) || !(x.c1 == y.c1) || !(x.c2 == y.c2)) return false;
  }
  return true;
}

std::string curve_path_debug(const CurvePath& c) {
  std::string out = "Curve(";
  for (const CurveSegment& s : c.segments) {
    if (out.size() > 6) out += ", ";
    switch (s.kind) {
      case CurveSegment::Kind::Move: out += "Move" + pt(s.to); break;
      case CurveSegment::Kind::Line: out += "Line" + pt(s.to); break;
      case CurveSegment::Kind::Cubic: out += "Cubic(" + pt(s.c1) + ", " + pt(s.c2) + ", " + pt(s.to) + ")"; break;
      case CurveSegment::Kind::Close: out += "Close"; break;
    }
  }
  return out + ")";
}

std::size_t cubic_extreme_points(AbsPoint p0, AbsPoint c1, AbsPoint c2, AbsPoint e, AbsPoint out[4]) {
  std::size_t n = 0;
  auto at = [&](double t) {
    double u = 1 - t;
    auto f = [&](double a, double b, double c, double d) {
      return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    out[n++] = AbsPoint{Scalar(f(p0.x.v, c1.x.v, c2.x.v, e.x.v)), Scalar(f(p0.y.v, c1.y.v, c2.y.v, e.y.v))};
  };
  // The derivative 3[(b-a)(1-t)^2 + 2(c-b)t(1-t) + (d-c)t^2] as q t^2 + l t + k.
  auto roots = [&](double a, double b, double c, double d) {
    // For 0, 10, 10, 0 this gives k = 10, l = -20 and q = 0, so the linear branch below takes t =
    // 10 / 20 = 0.5, where the curve reaches 7.5.
    double k = b - a, l = 2 * (c - b - k), q = (d - c) - 2 * (c - b) + k;
    auto take = [&](double t) {
      if (t > 0 && t < 1) at(t);
    };
    // A q this close to zero would make the quadratic formula divide by almost nothing, so the
    // derivative is solved as a line. If l vanishes too, there is no single root to take.
    if (std::abs(q) < 1e-12) {
      if (std::abs(l) > 1e-12) take(-k / l);
      return;
    }
    double disc = l * l - 4 * q * k;
    if (disc < 0) return;
    double s = std::sqrt(disc);
    take((-l + s) / (2 * q));
    // A double root is recorded once. Two roots on each of two axes give the limit of four points
    // that `out` must hold.
    if (s != 0) take((-l - s) / (2 * q));
  };
  roots(p0.x.v, c1.x.v, c2.x.v, e.x.v);
  roots(p0.y.v, c1.y.v, c2.y.v, e.y.v);
  return n;
}

Size curve_path_bbox_size(const CurvePath& c) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto take = [&](AbsPoint p) {
    x0 = std::min(x0, p.x.v), y0 = std::min(y0, p.y.v);
    x1 = std::max(x1, p.x.v), y1 = std::max(y1, p.y.v);
  };
  // The cursor starts at the origin and is taken for the first segment too, so a path from (5pt,
  // 5pt) to (10pt, 10pt) measures 10pt by 10pt, not 5pt by 5pt.
  AbsPoint cursor{};
  for (const CurveSegment& s : c.segments) {
    if (s.kind == CurveSegment::Kind::Close) continue;
    take(cursor);
    take(s.to);
    if (s.kind == CurveSegment::Kind::Cubic) {
      AbsPoint ext[4];
      for (std::size_t i = 0, n = cubic_extreme_points(cursor, s.c1, s.c2, s.to, ext); i < n; ++i) take(ext[i]);
    }
    cursor = s.to;
  }
  // A path that draws nothing spans nothing.
  if (x0 > x1 || y0 > y1) return Size{};
  auto nz = [](double v) { return std::isnan(v) ? 0.0 : v; };
  return Size{Scalar(nz(x1 - x0)), Scalar(nz(y1 - y0))};
}

}  // namespace setmark
