// Lines, paths, curves and polygons: geometry from points resolved against the region, the
// frame the bounding size of the geometry from the origin.
#include <cmath>

#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/visualize/stroke_casts.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// A variadic field as the element holds it.
ScriptValue own_list(const TableElementKind& k, const Content& e, std::string_view name) {
  // Read from the element alone, not through the style chain; an absent field becomes an empty
  // array, so callers simply loop zero times.
  const ScriptValue* v = k.get(e, name);
  return v ? *v : ScriptValue(Array{});
}

// Unset: 1pt black without a fill, nothing with one; none: nothing; a stroke: completed.
std::optional<FixedStroke> shared_stroke_rule(const ScriptValue& v, bool has_fill, const StyleCascade& styles) {
  // The unset case has to be answered before the cast, because only here does the fill decide
  // whether there is an outline.
  if (v.is<AutoValue>()) return has_fill ? std::nullopt : std::optional<FixedStroke>(FixedStroke{});
  auto s = cast_stroke_or_none(v);
  if (!s || !*s) return std::nullopt;
  return stroke_unwrap_or_default(resolve_stroke(**s, styles, &text_size_length));
}

// Offsets, handles and reflections below are all built from these three; scale(-1, p) mirrors p
// through the origin.
AbsPoint add(AbsPoint a, AbsPoint b) { return {scalar_add(a.x, b.x), scalar_add(a.y, b.y)}; }
AbsPoint sub(AbsPoint a, AbsPoint b) { return {scalar_sub(a.x, b.x), scalar_sub(a.y, b.y)}; }
AbsPoint scale(double k, AbsPoint a) { return {scalar_mul_b(k, a.x), scalar_mul_b(k, a.y)}; }

// The bounding box from the origin, grown by points and cubics.
struct Bounds {
  // Both sides start at 0, so the box includes the origin and is never negative: points (-5, 3)
  // and (10, -2) give 10 by 3. NaN counts as 0 and minus infinity vanishes, so callers check their
  // points for finiteness themselves.
  double x = 0, y = 0;
  void take(AbsPoint p) {
    x = std::max(x, std::isnan(p.x.v) ? 0.0 : p.x.v);
    y = std::max(y, std::isnan(p.y.v) ? 0.0 : p.y.v);
  }
  // The end point and the points at the parameters where dx or dy vanish.
  void take_cubic(AbsPoint p0, AbsPoint p1, AbsPoint p2, AbsPoint p3) {
    // p0 is not taken, so the caller must have counted it already. Control points are not taken
    // either, as a cubic usually stays short of them.
    take(p3);
    AbsPoint ext[4];
    for (std::size_t i = 0, n = cubic_extreme_points(p0, p1, p2, p3, ext); i < n; ++i) take(ext[i]);
  }
  Size size() const { return Size{Scalar(x), Scalar(y)}; }
};

// The shape's own origin lands at the given position. The size is used as it comes, so callers
// reject infinite sizes first.
Frame frame_with_shape(Size size, bool hard, Shape shape, AbsPoint at, Span span) {
  Frame f = hard ? frame_hard(size) : frame_soft(size);
  frame_push(f, at, FrameNode(ShapeItem{std::move(shape), span}));
  return f;
}

// Anything other than the string "even-odd", including a value that is no string, means non-zero.
FillRule fill_rule_of(const ScriptValue& v) {
  const Str* s = v.get_if<Str>();
  return s && s->view() == "even-odd" ? FillRule::EvenOdd : FillRule::NonZero;
}

}  // namespace

// Reduces both ways of giving a line to a start and an offset d. An end given as an array wins,
// and length and angle are then not read.
Result<Frame> layout_line(const Content& element, EngineContext&, Locator, const StyleCascade& styles,
                          const LayoutRegion& region) {
  TimedScope timing("layout_line", element.span);
  const TableElementKind& k = global_element_kind("line");
  AbsPoint start = resolve_point(element_field_in_chain(k, element, 0, styles), region.size, styles);
  ScriptValue end = element_field_in_chain(k, element, 1, styles);
  AbsPoint d;
  if (end.is<Array>()) {
    d = sub(resolve_point(end, region.size, styles), start);
  } else {
    // The length is resolved once per axis, so a relative length depends on direction: 50% in a
    // 200 by 100 region gives lw 100 and lh 50, hence d (100, 0) at 0 degrees but about (0, 50) at
    // 90.
    Relative length = value_as_relative(element_field_in_chain(k, element, 2, styles));
    double angle = value_as_angle(element_field_in_chain(k, element, 3, styles)).rad.v;
    AbsLength lw = resolve_relative_against(length, region.size.x, styles);
    AbsLength lh = resolve_relative_against(length, region.size.y, styles);
    d = AbsPoint{scalar_mul(lw, std::cos(angle)), scalar_mul(lh, std::sin(angle))};
  }
  // The frame reaches from the origin to the farther of start and tip, never below 0. Start (10,
  // 10) with d (-30, 5) has its tip at (-20, 15) and a 10 by 15 frame; the rest of the line sticks
  // out to the left.
  AbsPoint tip = add(start, d);
  Size size{scalar_max(scalar_max(start.x, tip.x), Scalar(0.0)), scalar_max(scalar_max(start.y, tip.y), Scalar(0.0))};
  if (!size_is_finite(size)) return fail(element.span, "cannot create line with infinite length");
  ScriptValue stroke_value = element_field_in_chain(k, element, 4, styles);
  const Stroke* stroke = value_as_stroke(stroke_value);
  Shape shape;
  // The geometry holds only the offset; the start enters as the position in the frame. Adding it
  // here too would shift the line twice.
  shape.geometry = ShapeLine{d};
  // With no stroke value an empty Stroke is filled from the defaults, so a line is always stroked,
  // unlike the shapes below that may have none.
  shape.stroke = stroke_unwrap_or_default(stroke ? resolve_stroke(*stroke, styles, &text_size_length) : Stroke{});
  return frame_with_shape(size, false, std::move(shape), start, element.span);
}

// Joins the resolved vertices with straight segments and closes the path. The frame is hard, where
// line, path and curve make soft ones.
Result<Frame> layout_polygon(const Content& element, EngineContext&, Locator, const StyleCascade& styles,
                             const LayoutRegion& region) {
  TimedScope timing("layout_polygon", element.span);
  const TableElementKind& k = global_element_kind("polygon");
  std::optional<Paint> fill = value_as_paint_or_none(element_field_in_chain(k, element, 0, styles));
  FillRule rule = fill_rule_of(element_field_in_chain(k, element, 1, styles));
  std::optional<FixedStroke> stroke = shared_stroke_rule(element_field_in_chain(k, element, 2, styles), bool(fill), styles);
  ScriptValue vertices = own_list(k, element, "vertices");
  std::vector<AbsPoint> points;
  if (const Array* a = vertices.get_if<Array>())
    for (const ScriptValue& v : *a) points.push_back(resolve_point(v, region.size, styles));
  Bounds bounds;
  for (AbsPoint p : points) bounds.take(p);
  Size size = bounds.size();
  // Bounds hides NaN and minus infinity behind its floor of 0, so each point is tested here and a
  // bad one forces the error below.
  for (AbsPoint p : points)
    if (!std::isfinite(p.x.v) || !std::isfinite(p.y.v)) size = Size{Scalar(INFINITY), Scalar(INFINITY)};
  if (!size_is_finite(size)) return fail(element.span, "cannot create polygon with infinite size");
  Frame f = frame_hard(size);
  // points[0] needs a vertex; without one the 0 by 0 frame goes back without a shape.
  if (points.empty()) return f;
  CurvePath path;
  curve_move_to(path, points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) curve_line_to(path, points[i]);
  curve_close(path);
  Shape shape{std::move(path), fill, rule, stroke};
  frame_push(f, AbsPoint{}, FrameNode(ShapeItem{std::move(shape), element.span}));
  return f;
}

// Turns each vertex into a point with two handles, then joins neighbours by cubics. Straight edges
// are cubics too, with zero handles.
Result<Frame> layout_path(const Content& element, EngineContext&, Locator, const StyleCascade& styles,
                          const LayoutRegion& region) {
  TimedScope timing("layout_path", element.span);
  const TableElementKind& k = global_element_kind("path");
  std::optional<Paint> fill = value_as_paint_or_none(element_field_in_chain(k, element, 0, styles));
  FillRule rule = fill_rule_of(element_field_in_chain(k, element, 1, styles));
  std::optional<FixedStroke> stroke = shared_stroke_rule(element_field_in_chain(k, element, 2, styles), bool(fill), styles);
  bool closed = value_as_bool(element_field_in_chain(k, element, 3, styles));
  ScriptValue vertices = own_list(k, element, "vertices");
  // point is a position in the region; in and out are offsets from it, added only when a segment
  // is built.
  struct Vertex {
    AbsPoint point, in, out;
  };
  std::vector<Vertex> vs;
  if (const Array* a = vertices.get_if<Array>()) {
    for (const ScriptValue& v : *a) {
      const Array* parts = v.get_if<Array>();
      Vertex x;
      // A plain point is an array as well, so the test is whether its first item is itself an
      // array: that marks a point followed by handles.
      if (parts && parts->size() >= 2 && (*parts)[0].is<Array>()) {
        x.point = resolve_point((*parts)[0], region.size, styles);
        AbsPoint c1 = resolve_point((*parts)[1], region.size, styles);
        if (parts->size() == 2) {
          // A single handle is the incoming one, and the outgoing one mirrors it for a smooth
          // joint: in (10, 5) gives out (-10, -5).
          x.in = c1;
          x.out = scale(-1, c1);
        } else {
          x.in = c1;
          x.out = resolve_point((*parts)[2], region.size, styles);
        }
      } else {
        x.point = resolve_point(v, region.size, styles);
      }
      vs.push_back(x);
    }
  }
  if (vs.empty()) return frame_soft(Size{});
  CurvePath path;
  Bounds bounds;
  curve_move_to(path, vs[0].point);
  // Leaves a along its out handle and reaches b along its in handle. a.point is taken here because
  // take_cubic counts only the end and the extremes.
  auto cubic = [&](const Vertex& a, const Vertex& b) {
    AbsPoint c1 = add(a.point, a.out), c2 = add(b.point, b.in);
    curve_cubic_to(path, c1, c2, b.point);
    bounds.take(a.point);
    bounds.take_cubic(a.point, c1, c2, b.point);
  };
  // One open vertex makes no segment, so the bounds stay 0 by 0 wherever it lies.
  for (std::size_t i = 0; i + 1 < vs.size(); ++i) cubic(vs[i], vs[i + 1]);
  if (closed) {
    // The way back to the first vertex is a real cubic, so the handles of both ends shape it;
    // curve_close alone would join them with a straight line.
    cubic(vs.back(), vs.front());
    curve_close(path);
  }
  Size size = bounds.size();
  // A point or control point at infinity takes the path there too.
  auto finite = [](AbsPoint p) { return std::isfinite(p.x.v) && std::isfinite(p.y.v); };
  for (const Vertex& v : vs)
    if (!finite(v.point) || !finite(v.in) || !finite(v.out)) size.x = Scalar(INFINITY);
  if (!size_is_finite(size)) return fail(element.span, "cannot create path with infinite length");
  return frame_with_shape(size, false, Shape{std::move(path), fill, rule, stroke}, AbsPoint{}, element.span);
}

// Runs the components in order as pen commands, carrying the pen state from one to the next, so
// reordering them changes the result.
Result<Frame> layout_curve(const Content& element, EngineContext&, Locator, const StyleCascade& styles,
                           const LayoutRegion& region) {
  TimedScope timing("layout_curve", element.span);
  const TableElementKind& k = global_element_kind("curve");
  std::optional<Paint> fill = value_as_paint_or_none(element_field_in_chain(k, element, 0, styles));
  FillRule rule = fill_rule_of(element_field_in_chain(k, element, 1, styles));
  std::optional<FixedStroke> stroke = shared_stroke_rule(element_field_in_chain(k, element, 2, styles), bool(fill), styles);
  ScriptValue components = own_list(k, element, "components");

  // Looked up on the first call and kept, so the table must hold all five kinds by then.
  static const TableElementKind& move = *table_element_kind("elem:curve", "move");
  static const TableElementKind& line = *table_element_kind("elem:curve", "line");
  static const TableElementKind& quad = *table_element_kind("elem:curve", "quad");
  static const TableElementKind& cubic = *table_element_kind("elem:curve", "cubic");
  static const TableElementKind& close = *table_element_kind("elem:curve", "close");

  // start is where the subpath begins and cursor where the pen is. mirror is the last control
  // point reflected about the cursor, closing the first one reflected about start. All begin at
  // the origin, so a curve without a leading move starts there.
  AbsPoint start, cursor, mirror, closing;
  // A move is written to the path only when a segment follows, so trailing or repeated moves leave
  // nothing in it.
  bool open = false, move_pending = true;
  CurvePath path;
  Bounds bounds;
  bool finite = true;
  // Relative points count from the cursor, so a component must read all its points before the
  // cursor moves on. Finiteness is noted here because Bounds would lose it.
  auto point = [&](const ScriptValue& v, bool relative) {
    AbsPoint p = resolve_point(v, region.size, styles);
    if (!std::isfinite(p.x.v) || !std::isfinite(p.y.v)) finite = false;
    return relative ? add(p, cursor) : p;
  };
  auto flag = [](const TableElementKind& kind, const Content& c, std::string_view name) {
    const ScriptValue* v = kind.get(c, name);
    return v && v->is<bool>() && v->as<bool>();
  };
  auto write_cubic = [&](AbsPoint c1, AbsPoint c2, AbsPoint end) {
    if (move_pending) {
      curve_move_to(path, start);
      open = true;
      move_pending = false;
      // Set only by the first segment of a subpath: start (0, 0) with c1 (10, 20) gives (-10,
      // -20), the control point a smooth close arrives through.
      closing = sub(scale(2, start), c1);
    }
    curve_cubic_to(path, c1, c2, end);
    // Needs the old cursor as the segment's beginning, so it comes before the update.
    bounds.take_cubic(cursor, c1, c2, end);
    cursor = end;
    // End (100, 0) with c2 (80, 30) gives (120, -30), which continues the tangent.
    mirror = sub(scale(2, end), c2);
  };

  if (const Array* list = components.get_if<Array>()) {
    for (const ScriptValue& item : *list) {
      const Content* c = item.get_if<Content>();
      if (!c) continue;
      if (move.is(*c)) {
        AbsPoint p = point(*move.get(*c, "start"), flag(move, *c, "relative"));
        start = cursor = mirror = closing = p;
        open = true;
        move_pending = true;
        // A move counts towards the frame size even if nothing is drawn from it.
        bounds.take(p);
      } else if (line.is(*c)) {
        AbsPoint end = point(*line.get(*c, "end"), flag(line, *c, "relative"));
        if (move_pending) {
          curve_move_to(path, start);
          open = true;
          move_pending = false;
          closing = start;
        }
        curve_line_to(path, end);
        bounds.take(end);
        // A line has no handle, so a following automatic control point falls on the cursor.
        cursor = mirror = end;
      } else if (quad.is(*c)) {
        bool rel = flag(quad, *c, "relative");
        AbsPoint end = point(*quad.get(*c, "end"), rel);
        const ScriptValue& cv = *quad.get(*c, "control");
        // mirror belongs to the raised cubic, whose handle is two thirds of the quadratic one, so
        // it is stretched by 1.5 from the cursor: cursor (30, 0) and mirror (40, -20) give (45,
        // -30).
        AbsPoint control = cv.is<NoneValue>()   ? end
                           : cv.is<AutoValue>() ? sub(scale(1.5, mirror), scale(0.5, cursor))
                                                : point(cv, rel);
        AbsPoint from = cursor;
        // Raises the quadratic to the same curve as a cubic: from (0, 0), control (15, 30), end
        // (30, 0) gives controls (10, 20) and (20, 20).
        write_cubic(scale(1.0 / 3, add(from, scale(2, control))), scale(1.0 / 3, add(end, scale(2, control))), end);
      } else if (cubic.is(*c)) {
        bool rel = flag(cubic, *c, "relative");
        AbsPoint end = point(*cubic.get(*c, "end"), rel);
        const ScriptValue& cs = *cubic.get(*c, "control-start");
        const ScriptValue& ce = *cubic.get(*c, "control-end");
        AbsPoint c1 = cs.is<AutoValue>() ? mirror : cs.is<NoneValue>() ? cursor : point(cs, rel);
        AbsPoint c2 = ce.is<NoneValue>() ? end : point(ce, rel);
        write_cubic(c1, c2, end);
      } else if (close.is(*c)) {
        // Closing does nothing unless a segment was drawn since the last move or close.
        if (open && !move_pending) {
          const ScriptValue* mode = close.get(*c, "mode");
          bool smooth = !mode || !mode->is<Str>() || mode->as<Str>().view() != "straight";
          // Leaves along mirror and arrives through closing, so both joints stay smooth.
          if (smooth) write_cubic(mirror, closing, start);
          curve_close(path);
          // start is kept, so a segment after a close without a move begins a new subpath at the
          // same point.
          cursor = mirror = start;
        }
        open = false;
        move_pending = true;
      }
    }
  }
  Size size = bounds.size();
  if (!finite) size.x = Scalar(INFINITY);
  if (!size_is_finite(size)) return fail(element.span, "cannot create curve with infinite size");
  // Moves alone give a frame with their size but no shape.
  if (path.segments.empty()) return frame_soft(size);
  return frame_with_shape(size, false, Shape{std::move(path), fill, rule, stroke}, AbsPoint{}, element.span);
}

}  // namespace setmark
