// The drawing as frame items: groups with transforms and clips, shapes with their paint.
// User units become points inside; one outer group maps them onto the frame's size.
// A group's opacity multiplies into the alpha of what it holds.
#include <cmath>

#include "layout/svg/svg.hpp"
#include "library/visualize/color.hpp"

namespace setmark {

namespace {

AbsPoint point_of(svg::Point p) { return AbsPoint{abs_pt(p.x), abs_pt(p.y)}; }

CurvePath curve_of(const svg::PathData& p) {
  CurvePath c;
  c.segments.reserve(p.segments.size());
  for (const auto& s : p.segments) {
    CurveSegment out;
    out.kind = CurveSegment::Kind(std::uint8_t(s.kind));
    if (s.kind == svg::Segment::Kind::Cubic) out.c1 = point_of(s.c1), out.c2 = point_of(s.c2);
    if (s.kind != svg::Segment::Kind::Close) out.to = point_of(s.to);
    c.segments.push_back(out);
  }
  return c;
}

Paint paint_of(const svg::Rgba& c, double opacity) { return make_rgb(c.r, c.g, c.b, float(c.a * opacity)); }

Transform transform_of(const svg::Matrix& m) {
  Transform t;
  t.sx = Ratio{Scalar(m.a)};
  t.ky = Ratio{Scalar(m.b)};
  t.kx = Ratio{Scalar(m.c)};
  t.sy = Ratio{Scalar(m.d)};
  t.tx = abs_pt(m.e);
  t.ty = abs_pt(m.f);
  return t;
}

Shape shape_of(const svg::DrawPath& d, double opacity) {
  Shape s;
  s.geometry = curve_of(d.path);
  if (d.fill) s.fill = paint_of(*d.fill, opacity);
  s.fill_rule = d.fill_rule == svg::Rule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero;
  if (d.stroke) {
    FixedStroke st;
    st.paint = paint_of(d.stroke->color, opacity);
    st.thickness = abs_pt(d.stroke->width);
    st.cap = LineCap(std::uint8_t(d.stroke->cap));
    st.join = LineJoin(std::uint8_t(d.stroke->join));
    st.miter_limit = d.stroke->miter_limit;
    if (!d.stroke->dashes.empty()) {
      FixedDash dash;
      for (double v : d.stroke->dashes) dash.array.push_back(abs_pt(v));
      dash.phase = abs_pt(d.stroke->dash_offset);
      st.dash = std::move(dash);
    }
    s.stroke = std::move(st);
  }
  return s;
}

void push_children(Frame& f, const svg::DrawGroup& g, double opacity, Size size);

FrameGroup group_of(const svg::DrawGroup& g, double opacity, Size size) {
  FrameGroup out;
  out.frame = frame_soft(size);
  out.transform = transform_of(g.transform);
  if (g.clip) out.clip = curve_of(*g.clip);
  push_children(out.frame, g, opacity * g.opacity, size);
  return out;
}

void push_children(Frame& f, const svg::DrawGroup& g, double opacity, Size size) {
  for (const auto& c : g.children) {
    if (c.path) frame_push(f, AbsPoint{}, FrameNode(ShapeItem{shape_of(*c.path, opacity), Span::detached()}));
    else if (svg::matrix_is_identity(c.group.transform) && !c.group.clip)
      push_children(f, c.group, opacity * c.group.opacity, size);
    else frame_push(f, AbsPoint{}, FrameNode(group_of(c.group, opacity, size)));
  }
}

}  // namespace

Frame svg_frame(const svg::Drawing& drawing, Size size) {
  Frame f = frame_soft(size);
  if (!(drawing.width > 0) || !(drawing.height > 0)) return f;
  Size user{abs_pt(drawing.width), abs_pt(drawing.height)};
  FrameGroup g = group_of(drawing.root, 1.0, user);
  g.transform = transform_scale(Ratio{Scalar(size.x.v / user.x.v)}, Ratio{Scalar(size.y.v / user.y.v)});
  g.clip = curve_rect(user);
  frame_push(f, AbsPoint{}, FrameNode(std::move(g)));
  return f;
}

}  // namespace setmark
