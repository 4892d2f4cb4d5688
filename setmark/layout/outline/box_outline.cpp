// Box backgrounds and borders shared by blocks, boxes and the closed shapes: curve
// building, stroke defaults, insets, the rounded outline with per-side strokes and the
// clip outline of a rounded box.
#include "layout/outline/box_outline.hpp"

#include <algorithm>
#include <cmath>

namespace setmark {

namespace {

// NaN and negative zero become 0.
double nz(double v) { return std::isnan(v) || v == 0 ? 0.0 : v; }
// Points built here never carry NaN or negative zero.
AbsPoint pt_of(double x, double y) { return AbsPoint{Scalar(nz(x)), Scalar(nz(y))}; }

// The ratio is taken of whole and the absolute part added: 10% + 2 of 50 is 7. Only the abs member
// of the length is read.
AbsLength resolve_side(const Relative& r, AbsLength whole) { return scalar_add(ratio_of(r.rel, whole), r.abs.abs); }

}  // namespace

// The builders only append. They do not check that a path opens with a Move, so callers must start
// with one.
void curve_move_to(CurvePath& p, AbsPoint to) { p.segments.push_back({CurveSegment::Kind::Move, {}, {}, to}); }
void curve_line_to(CurvePath& p, AbsPoint to) { p.segments.push_back({CurveSegment::Kind::Line, {}, {}, to}); }
void curve_cubic_to(CurvePath& p, AbsPoint c1, AbsPoint c2, AbsPoint to) {
  p.segments.push_back({CurveSegment::Kind::Cubic, c1, c2, to});
}
void curve_close(CurvePath& p) { p.segments.push_back({CurveSegment::Kind::Close, {}, {}, {}}); }
// Shifts control points along with end points, or cubics would change shape. A Close segment has
// no point of its own and is skipped.
void curve_translate(CurvePath& p, AbsPoint by) {
  auto move = [&](AbsPoint& q) { q = AbsPoint{scalar_add(q.x, by.x), scalar_add(q.y, by.y)}; };
  for (CurveSegment& s : p.segments) {
    if (s.kind == CurveSegment::Kind::Close) continue;
    move(s.to);
    if (s.kind == CurveSegment::Kind::Cubic) {
      move(s.c1);
      move(s.c2);
    }
  }
}

FixedStroke stroke_unwrap_or_default(const Stroke& s) { return stroke_unwrap_or(s, FixedStroke{}); }

// Fields set in s replace those of base; unset ones keep the value of base.
FixedStroke stroke_unwrap_or(const Stroke& s, FixedStroke base) {
  FixedStroke out = std::move(base);
  if (s.paint) out.paint = *s.paint;
  // Must come before the dash block, which reads the final thickness.
  if (s.thickness) out.thickness = s.thickness->abs;
  if (s.cap) out.cap = *s.cap;
  if (s.join) out.join = *s.join;
  if (s.miter_limit) out.miter_limit = *s.miter_limit;
  if (s.dash && *s.dash) {
    FixedDash dash;
    // Entries given as the line width become lengths here: with thickness 3, the pattern {line
    // width, 2} becomes {3, 2}.
    for (const DashEntry& e : (*s.dash)->array) dash.array.push_back(e.line_width ? out.thickness : e.length.abs);
    dash.phase = (*s.dash)->phase.abs;
    out.dash = std::move(dash);
  }
  return out;
}

// Sides are indexed left, top, right, bottom, the order the corner code relies on. A side that is
// unset or explicitly without stroke stays empty.
std::array<std::optional<FixedStroke>, 4> sides_stroke_unwrap(const Sides<std::optional<Stroke>>& sides) {
  std::array<std::optional<FixedStroke>, 4> out;
  for (std::size_t i = 0; i < 4; ++i)
    if (sides[i] && *sides[i]) out[i] = stroke_unwrap_or_default(**sides[i]);
  return out;
}

// Sides that are not set keep the default of Insets.
Insets insets_of(const Sides<Relative>& sides) {
  Insets i;
  Relative* out[4] = {&i.left, &i.top, &i.right, &i.bottom};
  for (std::size_t k = 0; k < 4; ++k)
    if (sides[k]) *out[k] = *sides[k];
  return i;
}

// Compares exactly, and looks at both the ratio and the absolute part, so 10% and -10% on opposite
// sides do not count as zero.
bool insets_zero(const Insets& i) {
  for (const Relative* r : {&i.left, &i.top, &i.right, &i.bottom})
    if (r->rel.v.v != 0.0 || r->abs.abs.v != 0.0) return false;
  return true;
}

namespace {
AbsLength vertical_sum(const Insets& i, AbsLength h) { return scalar_add(resolve_side(i.top, h), resolve_side(i.bottom, h)); }
AbsLength horizontal_sum(const Insets& i, AbsLength w) {
  return scalar_add(resolve_side(i.left, w), resolve_side(i.right, w));
}
}  // namespace

// Works on a copy, so the caller's regions stay as they were.
RegionSequence pad_shrink_regions(const RegionSequence& regions, const Insets& insets) {
  RegionSequence out = regions;
  block_inner_regions(out.size, out.full, out.backlog, out.last, insets);
  return out;
}

// Shrinks all four values in place. Percentages resolve against each value itself: with 10% at top
// and bottom, a height of 40 becomes 32 while a full height of 100 becomes 80.
void block_inner_regions(Size& size, AbsLength& full, RegionHeights& backlog, std::optional<AbsLength>& last,
                         const Insets& insets) {
  size = sub_vec2(size, Size{horizontal_sum(insets, size.x), vertical_sum(insets, size.y)});
  full = scalar_sub(full, vertical_sum(insets, full));
  HeightsChange less;
  // The lambda captures nothing and gets the insets as four numbers, from which it rebuilds the
  // top and bottom sides for each backlog height.
  less.apply = [](const std::array<double, 4>& a, AbsLength h) {
    Insets i;
    i.top = Relative{Ratio{Scalar(a[0])}, Length{AbsLength(a[1]), Scalar(0.0)}};
    i.bottom = Relative{Ratio{Scalar(a[2])}, Length{AbsLength(a[3]), Scalar(0.0)}};
    return scalar_sub(h, vertical_sum(i, h));
  };
  // The order must match the indices read in the lambda: top ratio, top length, bottom ratio,
  // bottom length.
  less.args = {insets.top.rel.v.v, insets.top.abs.abs.v, insets.bottom.rel.v.v, insets.bottom.abs.abs.v};
  backlog = backlog.changed(less);
  if (last) *last = scalar_sub(*last, vertical_sum(insets, *last));
}

// The reverse of shrinking a region: finds the outer size whose insets leave exactly the current
// frame, then moves the content inside it.
Result<void> frame_grow_by_inset(Frame& f, const Insets& insets, Span span) {
  double ax = insets.left.abs.abs.v + insets.right.abs.abs.v, rx = insets.left.rel.v.v + insets.right.rel.v.v;
  double ay = insets.top.abs.abs.v + insets.bottom.abs.abs.v, ry = insets.top.rel.v.v + insets.bottom.rel.v.v;
  // At 100% or more the divisor below would be zero or negative. The error returns before the
  // frame is changed.
  if (rx >= 1.0 || ry >= 1.0)
    return fail(span, "relative insets on one axis must add up to less than 100%");
  // Solves outer = inner + abs + rel * outer. An inner width of 80 with 10% on both sides gives 80
  // / 0.8 = 100.
  Size outer{Scalar(nz((f.size.x.v + ax) / (1 - rx))), Scalar(nz((f.size.y.v + ay) / (1 - ry)))};
  // The offset uses the outer size, since that is what the percentages refer to; in the same
  // example the content moves right by 10.
  AbsPoint offset{resolve_side(insets.left, outer.x), resolve_side(insets.top, outer.y)};
  f.size = outer;
  frame_translate(f, offset);
  return {};
}

// --- Box backgrounds and borders ------------------------------------------------------------

namespace {

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double len(Vec a) { return std::hypot(a.x, a.y); }

// One corner in its own coordinates: the origin is the box corner, x runs along the side after it
// going clockwise, and y runs back along the side before it. The arc code is thus written once and
// map places it.
struct BoxCorner {
  // The radius r belongs to the outer edge of the stroke; before and after are half the thickness
  // of the two sides that meet here.
  double w = 0, h = 0, r = 0, after = 0, before = 0;
  int corner = 0;  // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
  bool joined = false;

  // Radius along the box edge, where the stroke has its centre line. The thinner side decides: r
  // 10 with halves 2 and 1 gives 9.
  double ri() const { return std::max(r - std::min(before, after), 0.0); }
  // Turns the local point by a quarter for each corner. At the top right, local x runs down the
  // right side and local y runs left along the top.
  AbsPoint map(Vec p) const {
    switch (corner) {
      case 0: return pt_of(p.x, p.y);
      case 1: return pt_of(w - p.y, p.x);
      case 2: return pt_of(w - p.x, h - p.y);
      default: return pt_of(p.y, h - p.x);
    }
  }
  // The arc at the box edge starts here, on the side before the corner, and goes around b() to c()
  // on the side after it.
  Vec a() const { return {0, ri()}; }
  Vec b() const { return {ri(), ri()}; }
  Vec c() const { return {ri(), 0}; }
  // The point where two runs meet on the centre line: from the centre of the outer arc towards the
  // outer corner, at distance ri(). With r 10 and both halves 2 it lies at about (2.34, 2.34). At
  // r 0 the direction has no length and the centre itself is returned.
  Vec edge_split() const {
    Vec o{r - before, r - after}, p{-before, -after};
    double d = len(p - o);
    return d > 0 ? o + (ri() / d) * (p - o) : o;
  }
};

// One cubic from s to e around m (local coordinates), mapped.
void arc_to(CurvePath& path, const BoxCorner& c, Vec s, Vec e, Vec m) {
  // Only the controls and the end are appended, so the path must already stand at s. For a quarter
  // circle k comes to about 0.552, the usual cubic approximation.
  Vec a = s - m, b = e - m;
  double q1 = a.x * a.x + a.y * a.y, q2 = q1 + a.x * b.x + a.y * b.y;
  double cross = a.x * b.y - a.y * b.x;
  // A zero cross product means no turn can be computed; k is then 0 and the curve becomes a
  // straight line.
  double k = cross != 0 ? 4.0 / 3.0 * (std::sqrt(std::max(2 * q1 * q2, 0.0)) - q2) / cross : 0;
  Vec c1{m.x + a.x - k * a.y, m.y + a.y + k * a.x}, c2{m.x + b.x + k * b.y, m.y + b.y - k * b.x};
  curve_cubic_to(path, c.map(c1), c.map(c2), c.map(e));
}

// Decides whether two neighbouring sides can be drawn as one run: same paint and same dash
// pattern. Thickness is not compared, because an outlined run can change width at a corner. Two
// missing sides also join.
bool strokes_join(const std::optional<FixedStroke>& a, const std::optional<FixedStroke>& b) {
  if (!a || !b) return !a && !b;
  if (!paint_eq(a->paint, b->paint)) return false;
  if (a->dash.has_value() != b->dash.has_value()) return false;
  if (!a->dash) return true;
  if (a->dash->array.size() != b->dash->array.size() || a->dash->phase.v != b->dash->phase.v) return false;
  for (std::size_t i = 0; i < a->dash->array.size(); ++i)
    if (a->dash->array[i].v != b->dash->array[i].v) return false;
  return true;
}

// Stricter than strokes_join: all sides must match in full, or all be missing, before a plain
// rectangle can stand in for them.
bool strokes_equal(const std::array<std::optional<FixedStroke>, 4>& s) {
  for (std::size_t i = 1; i < 4; ++i) {
    if (s[i].has_value() != s[0].has_value()) return false;
    if (s[i] && !fixed_stroke_eq(*s[i], *s[0])) return false;
  }
  return true;
}

// The border run from corner s to corner e (s == e: all the way round) along the edge.
Shape stroked_segment(std::size_t s, std::size_t e, const std::array<BoxCorner, 4>& corners, const FixedStroke& stroke) {
  CurvePath path;
  const BoxCorner& cs = corners[s];
  // A full loop starts after the arc of its corner and draws that arc last. At a sharp corner ri()
  // is 0, so c() is the corner itself.
  if (s == e || cs.ri() <= 0) {
    curve_move_to(path, cs.map(cs.c()));
  } else {
    // A partial run starts halfway through the arc, at the point where the run before it stops.
    curve_move_to(path, cs.map(cs.edge_split()));
    arc_to(path, cs, cs.edge_split(), cs.c(), cs.b());
  }
  // Goes clockwise over the corners strictly between s and e; when they are equal it visits the
  // other three.
  for (std::size_t i = (s + 1) % 4; i != e; i = (i + 1) % 4) {
    const BoxCorner& c = corners[i];
    if (c.ri() <= 0) {
      curve_line_to(path, c.map(c.c()));
    } else {
      curve_line_to(path, c.map(c.a()));
      arc_to(path, c, c.a(), c.c(), c.b());
    }
  }
  const BoxCorner& ce = corners[e];
  curve_line_to(path, ce.map(ce.a()));
  if (ce.ri() > 0) {
    // The loop ends with the whole arc, back at its starting point; a partial run stops at the
    // split.
    if (s == e) arc_to(path, ce, ce.a(), ce.c(), ce.b());
    else arc_to(path, ce, ce.a(), ce.edge_split(), ce.b());
  }
  Shape shape;
  shape.geometry = std::move(path);
  shape.stroke = stroke;
  return shape;
}

// The outer and inner arcs of a corner and the points where two runs meet.
struct CornerOutline {
  // Held by reference, so the corner must outlive this object.
  const BoxCorner& k;
  // The inner radius m loses the full width of the thicker side: r 10 with halves 2 and 1 leaves
  // 10 - 4 = 6. At 0 the inner edge has a sharp corner.
  double r, hb, ha, m;
  explicit CornerOutline(const BoxCorner& c)
      : k(c), r(c.r), hb(c.before), ha(c.after), m(std::max(c.r - 2 * std::max(c.before, c.after), 0.0)) {}
  // Outer points have negative coordinates because half of the stroke lies outside the box.
  Vec p() const { return {-hb, -ha}; }
  Vec o() const { return {r - hb, r - ha}; }
  Vec outer_start() const { return {-hb, r - ha}; }
  Vec outer_end() const { return {r - hb, -ha}; }
  Vec i() const { return {hb + m, ha + m}; }
  Vec inner_start() const { return {hb, ha + m}; }
  Vec inner_end() const { return {hb + m, ha}; }
  Vec inner_corner() const { return {hb, ha}; }
  // Both splits lie on the line from the inner centre to the outer corner, so two runs that meet
  // here share one straight seam.
  Vec inner_split() const {
    Vec d = p() - i();
    double l = len(d);
    return l > 0 ? i() + (m / l) * d : i();
  }
  // Intersects that line with the outer circle and takes the larger root, the one towards the
  // corner. With r 10 and both halves 2, i() is (8, 8), t is 0.707 and the point is about (0.93,
  // 0.93).
  Vec outer_split() const {
    Vec d = p() - i(), f = i() - o();
    double a = d.x * d.x + d.y * d.y, b = 2 * (f.x * d.x + f.y * d.y), c = f.x * f.x + f.y * f.y - r * r;
    // The line has no length when radius and both thicknesses are zero, and dividing by a would
    // fail.
    if (a <= 0) return i();
    double t = (-b + std::sqrt(std::max(b * b - 4 * a * c, 0.0))) / (2 * a);
    return i() + t * d;
  }
};

// The run from corner s to corner e (s == e: all the way round) as the area its stroke covers.
Shape outline_segment(std::size_t s, std::size_t e, const std::array<BoxCorner, 4>& corners, const FixedStroke& stroke) {
  CurvePath path;
  auto line = [&](const CornerOutline& c, Vec v) { curve_line_to(path, c.k.map(v)); };
  auto arc = [&](const CornerOutline& c, Vec from, Vec to, Vec around) { arc_to(path, c.k, from, to, around); };
  CornerOutline cs(corners[s]);
  // The path goes out along the outer edge clockwise, returns along the inner edge the other way
  // and closes here.
  curve_move_to(path, cs.k.map(cs.inner_end()));
  if (s == e) {
    // A full loop crosses to the outer edge at this point and comes back at the same place, so the
    // seam encloses no area.
    line(cs, cs.outer_end());
  } else {
    // First follows the inner arc back to the seam, then crosses to the outer edge. With m at 0
    // there is no inner arc and the path crosses directly.
    if (cs.m > 0) arc(cs, cs.inner_end(), cs.inner_split(), cs.i());
    if (cs.r <= 0) {
      line(cs, cs.p());
      line(cs, cs.outer_end());
    } else {
      line(cs, cs.outer_split());
      arc(cs, cs.outer_split(), cs.outer_end(), cs.o());
    }
  }
  for (std::size_t n = (s + 1) % 4; n != e; n = (n + 1) % 4) {
    CornerOutline c(corners[n]);
    if (c.r <= 0) {
      line(c, c.p());
    } else {
      line(c, c.outer_start());
      arc(c, c.outer_start(), c.outer_end(), c.o());
    }
  }
  CornerOutline ce(corners[e]);
  if (ce.r <= 0) {
    line(ce, ce.p());
    if (s == e) line(ce, ce.outer_end());
  } else {
    line(ce, ce.outer_start());
    if (s == e) arc(ce, ce.outer_start(), ce.outer_end(), ce.o());
    else arc(ce, ce.outer_start(), ce.outer_split(), ce.o());
  }
  // From here the path is on the inner edge. A sharp inner corner needs just one point.
  if (ce.m <= 0) {
    line(ce, ce.inner_corner());
  } else if (s == e) {
    line(ce, ce.inner_end());
    arc(ce, ce.inner_end(), ce.inner_start(), ce.i());
  } else {
    // Crosses along the seam that the next run will use as its start.
    line(ce, ce.inner_split());
    arc(ce, ce.inner_split(), ce.inner_start(), ce.i());
  }
  // Adding 3 modulo 4 steps back one corner, so the inner arcs are also drawn from end to start.
  for (std::size_t n = (e + 3) % 4; n != s; n = (n + 3) % 4) {
    CornerOutline c(corners[n]);
    if (c.m <= 0) {
      line(c, c.inner_corner());
    } else {
      line(c, c.inner_end());
      arc(c, c.inner_end(), c.inner_start(), c.i());
    }
  }
  curve_close(path);
  Shape shape;
  shape.geometry = std::move(path);
  // The stroke's paint becomes a fill, since the path already has the stroke's width; cap, join
  // and miter limit play no part.
  shape.fill = stroke.paint;
  return shape;
}

// Whether the run is drawn as a stroked path rather than as an outline.
bool run_is_stroked(std::size_t s, std::size_t e, const std::array<BoxCorner, 4>& corners, const FixedStroke& stroke) {
  // A dash pattern needs a real stroke, whatever the widths.
  if (stroke.dash && !stroke.dash->array.empty()) return true;
  // Counts both end corners: from 3 to 1 there are (1 + 4 - 3) % 4 + 1 = 3, namely 3, 0 and 1.
  std::size_t count = s == e ? 4 : (e + 4 - s) % 4 + 1;
  for (std::size_t k = 0; k < count; ++k) {
    const BoxCorner& c = corners[(s + k) % 4];
    // A single stroke needs equal widths at every corner and a centre radius of at least half the
    // width. A width of 4 with outer radius 3 gives 1 < 2, so the run is outlined.
    if (c.before != c.after || c.ri() < c.before) return false;
  }
  return true;
}

}  // namespace

// Returns the shapes in painting order: the fill, then stroked runs, then outlined runs. The
// shapes are placed relative to the box's top left corner.
std::vector<Shape> rect_shapes_with_radii(Size size, const Corners<Relative>& radius, const std::optional<Paint>& fill,
                                          const std::array<std::optional<FixedStroke>, 4>& stroke) {
  bool no_radius = true;
  for (const auto& r : radius)
    if (r && (r->rel.v.v != 0.0 || r->abs.abs.v != 0.0)) no_radius = false;
  std::vector<Shape> out;
  // All sides are equal here, so any of them could supply the stroke. One shape is returned even
  // without fill and stroke.
  if (no_radius && strokes_equal(stroke)) {
    Shape s;
    s.geometry = ShapeRect{size};
    s.fill = fill;
    s.stroke = stroke[1];
    out.push_back(std::move(s));
    return out;
  }
  double half[4];
  for (std::size_t i = 0; i < 4; ++i) half[i] = stroke[i] ? stroke[i]->thickness.v / 2 : 0.0;
  double w = size.x.v, h = size.y.v;
  // The largest outer radius: half the shorter side plus the thinnest half stroke. For 100 by 40
  // with halves of 2 it is 22, which leaves a centre radius of 20.
  double limit = std::min(w, h) / 2 + std::min({half[0], half[1], half[2], half[3]});
  std::array<BoxCorner, 4> corners;
  for (std::size_t c = 0; c < 4; ++c) {
    Relative r = radius[c] ? *radius[c] : Relative{};
    // A ratio of 50% gives the full limit. An unbounded box would make this infinite or NaN, so it
    // then counts as 0.
    double rel = r.rel.v.v * 2 * limit;
    if (!std::isfinite(rel)) rel = 0;
    BoxCorner& k = corners[c];
    k.w = w, k.h = h, k.corner = int(c);
    k.r = std::min(nz(r.abs.abs.v + rel), limit);
    // Corner c lies between side c and the next one: the top left corner has left before it and
    // top after it.
    k.before = half[c];
    k.after = half[(c + 1) % 4];
    k.joined = strokes_join(stroke[c], stroke[(c + 1) % 4]);
  }
  // The fill ends at the centre line of the border and is added first, so the border covers its
  // edge.
  if (fill) {
    CurvePath path;
    for (std::size_t c = 0; c < 4; ++c) {
      const BoxCorner& k = corners[c];
      double ri = std::max(k.r - std::min(k.before, k.after), 0.0);
      Vec a{0, ri}, cc{ri, 0}, b{ri, ri};
      if (ri > 0) {
        if (c == 0) curve_move_to(path, k.map(a));
        else curve_line_to(path, k.map(a));
        arc_to(path, k, a, cc, b);
      } else if (c == 0) {
        curve_move_to(path, k.map({0, 0}));
      } else {
        curve_line_to(path, k.map({0, 0}));
      }
    }
    curve_close(path);
    Shape s;
    s.geometry = std::move(path);
    s.fill = fill;
    out.push_back(std::move(s));
  }
  // Runs can start only where two sides do not join; 4 means there is no such corner and the
  // border is one loop.
  std::size_t first = 4;
  for (std::size_t c = 0; c < 4; ++c)
    if (!corners[c].joined) {
      first = c;
      break;
    }
  // Kept apart so that outlined runs come after all stroked ones.
  std::vector<Shape> outlines;
  auto segment = [&](std::size_t s, std::size_t e, const FixedStroke& side) {
    if (run_is_stroked(s, e, corners, side)) out.push_back(stroked_segment(s, e, corners, side));
    else outlines.push_back(outline_segment(s, e, corners, side));
  };
  if (first == 4) {
    // When all corners join, the sides are either all present or all missing, so testing one is
    // enough.
    if (stroke[1]) segment(0, 0, *stroke[1]);
  } else {
    // Each pass takes the run up to the next corner that does not join; first is such a corner, so
    // the inner loop ends. With left and top red, right and bottom blue, the runs are 1 to 3 and 3
    // to 1.
    std::size_t s = first;
    do {
      std::size_t e = (s + 1) % 4;
      while (corners[e].joined) e = (e + 1) % 4;
      // The first side of the run supplies the paint for all of it; runs of missing sides draw
      // nothing.
      if (const std::optional<FixedStroke>& side = stroke[(s + 1) % 4]) segment(s, e, *side);
      s = e;
    } while (s != first);
  }
  for (Shape& o : outlines) out.push_back(std::move(o));
  return out;
}

// The outset enlarges the painted box but not the frame: with 5 on the left and right, a frame 100
// wide gets a box 110 wide at x = -5. Percentages refer to the frame's size.
void frame_fill_and_stroke(Frame& f, const std::optional<Paint>& fill,
                           const std::array<std::optional<FixedStroke>, 4>& stroke, const Insets& outset,
                           const Corners<Relative>& radius, Span span) {
  AbsLength l = resolve_side(outset.left, f.size.x), r = resolve_side(outset.right, f.size.x);
  AbsLength t = resolve_side(outset.top, f.size.y), b = resolve_side(outset.bottom, f.size.y);
  Size box = add_vec2(f.size, Size{scalar_add(l, r), scalar_add(t, b)});
  AbsPoint origin{scalar_sub(Scalar(0.0), l), scalar_sub(Scalar(0.0), t)};
  frame_prepend_shapes(f, rect_shapes_with_radii(box, radius, fill, stroke), origin, span);
}

// Follows the inner edge of the border, so content is cut where the stroke begins. Radii and limit
// are worked out as in rect_shapes_with_radii and must stay in step with it.
CurvePath rounded_rect_clip_curve(Size size, const Corners<Relative>& radius,
                                  const std::array<std::optional<FixedStroke>, 4>& stroke, const Insets& outset) {
  AbsLength l = resolve_side(outset.left, size.x), r = resolve_side(outset.right, size.x);
  AbsLength t = resolve_side(outset.top, size.y), b = resolve_side(outset.bottom, size.y);
  double w = nz(size.x.v + l.v + r.v), h = nz(size.y.v + t.v + b.v);
  double half[4];
  for (std::size_t i = 0; i < 4; ++i) half[i] = stroke[i] ? stroke[i]->thickness.v / 2 : 0.0;
  double limit = std::min(w, h) / 2 + std::min({half[0], half[1], half[2], half[3]});
  CurvePath path;
  for (std::size_t c = 0; c < 4; ++c) {
    Relative rad = radius[c] ? *radius[c] : Relative{};
    double rel = rad.rel.v.v * 2 * limit;
    if (!std::isfinite(rel)) rel = 0;
    BoxCorner k;
    k.w = w, k.h = h, k.corner = int(c);
    double bw = half[c], aw = half[(c + 1) % 4];
    // The full width of the thicker side comes off the outer radius, the same inner radius as in
    // CornerOutline.
    double ri = std::max(std::min(nz(rad.abs.abs.v + rel), limit) - 2 * std::max(bw, aw), 0.0);
    Vec start{bw, aw + ri}, centre{bw + ri, aw + ri}, end{bw + ri, aw};
    // Without an inner radius, start, centre and end are the same point and no arc is needed.
    AbsPoint first = k.map(ri > 0 ? start : centre);
    if (c == 0) curve_move_to(path, first);
    else curve_line_to(path, first);
    if (ri > 0) arc_to(path, k, start, end, centre);
  }
  curve_close(path);
  // Corners were mapped in the enlarged box; this moves the path back to the frame's origin and
  // must come after the last corner.
  curve_translate(path, AbsPoint{Scalar(nz(-l.v)), Scalar(nz(-t.v))});
  return path;
}

BoxFinish read_box_finish(const BoxFinishFields& fields, const Content& element, const StyleCascade& styles,
                          TextSizeLookup text_size) {
  BoxFinish finish;
  finish.fill = fields.fill(element, styles);
  finish.stroke = sides_stroke_unwrap(fields.stroke(element, styles, text_size));
  finish.clip = fields.clip(element, styles);
  finish.paint = finish.fill || finish.stroke[0] || finish.stroke[1] || finish.stroke[2] || finish.stroke[3];
  // Outset and radius matter only to painting and clipping, so they are read only when one of the
  // two will happen.
  if (finish.paint || finish.clip) {
    finish.outset = insets_of(fields.outset(element, styles, text_size));
    finish.radius = fields.radius(element, styles, text_size);
  }
  return finish;
}

void box_finish_frame(Frame& f, const BoxFinish& finish, Span span, bool paint) {
  // Clipping comes before painting: the clip path runs inside the border and would cut the border
  // off if it were added first. Passing false for paint leaves just the clip.
  if (finish.clip) frame_clip(f, rounded_rect_clip_curve(f.size, finish.radius, finish.stroke, finish.outset));
  if (paint && finish.paint) frame_fill_and_stroke(f, finish.fill, finish.stroke, finish.outset, finish.radius, span);
}

}  // namespace setmark
