#include "library/layout/curve_path.hpp"

namespace setmark {

namespace {

std::string pt(AbsPoint p) { return fmt_abs_pt(p.x) + " " + fmt_abs_pt(p.y); }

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

bool curve_path_eq(const CurvePath& a, const CurvePath& b) {
  if (a.segments.size() != b.segments.size()) return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    const CurveSegment &x = a.segments[i], &y = b.segments[i];
    if (x.kind != y.kind || !(x.to == y.to) || !(x.c1 == y.c1) || !(x.c2 == y.c2)) return false;
  }
  return true;
}

std::string curve_path_debug(const CurvePath& c) {
  std::string out;
  for (const CurveSegment& s : c.segments) {
    if (!out.empty()) out += ' ';
    switch (s.kind) {
      case CurveSegment::Kind::Move: out += "M " + pt(s.to); break;
      case CurveSegment::Kind::Line: out += "L " + pt(s.to); break;
      case CurveSegment::Kind::Cubic: out += "C " + pt(s.c1) + " " + pt(s.c2) + " " + pt(s.to); break;
      case CurveSegment::Kind::Close: out += "Z"; break;
    }
  }
  return out;
}

}  // namespace setmark
