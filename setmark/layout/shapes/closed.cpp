// Rectangles, squares, ellipses and circles: sized from the body, the region or defaults,
// the body inside the inset, fill and stroke behind it.
#include <cmath>

#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/visualize/stroke_casts.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

enum class ShapeKind { Square, Rect, Circle, Ellipse };
// These two shapes need equal sides, so their layout settles on one side length before the body is
// laid out for good.
bool quadratic(ShapeKind k) { return k == ShapeKind::Square || k == ShapeKind::Circle; }
// These two are drawn as one ellipse curve with a single stroke; the other kinds go through
// frame_fill_and_stroke with four strokes and corner radii.
bool round(ShapeKind k) { return k == ShapeKind::Circle || k == ShapeKind::Ellipse; }

// The element's fields after style lookup, with em lengths already resolved at the text size.
// read_rect and read_ellipse fill it, and layout_closed_shape works from it without going back to
// the element.
struct ClosedShape {
  ShapeKind kind = ShapeKind::Rect;
  std::optional<Content> body;
  std::optional<Paint> fill;
  std::optional<Sides<OptStroke>> stroke;  // nothing: unset
  Sides<Relative> inset, outset;
  Corners<Relative> radius;
  Span span;
};

// Sizes the shape first and paints it last. With a body, the region is shrunk by the inset, the
// body is laid out in what remains, and the resulting frame is grown back. Without one, the size
// comes from the region and the defaults. Fill and stroke then go behind whatever the frame holds.
Result<Frame> layout_closed_shape(EngineContext& engine, const Locator& locator, const StyleCascade& styles,
                                  const LayoutRegion& region, const ClosedShape& s) {
  Frame frame;
  if (s.body) {
    Insets inset = insets_of(s.inset);
    // A ratio of 0.1464 on both sides leaves 1 - 0.2929 = 0.7071 of the width, which is the side
    // of the square inscribed in a circle of that width. The body's corners therefore meet the
    // curve instead of crossing it. The ratio is added to the user's own inset, so a circle
    // without one still takes the inset path below.
    if (round(s.kind))
      for (Relative* r : {&inset.left, &inset.top, &inset.right, &inset.bottom})
        r->rel.v = Scalar(r->rel.v.v + 0.1464466094067262);
    bool has_inset = !insets_zero(inset);
    LayoutRegion inner = region;
    if (has_inset) {
      // The helper also adjusts a full height, a backlog and a last height for content that spans
      // regions. A shape has a single region, so just the shrunken size is kept.
      AbsLength full = inner.size.y;
      RegionHeights backlog;
      std::optional<AbsLength> last;
      block_inner_regions(inner.size, full, backlog, last, inset);
    }
    if (quadratic(s.kind)) {
      // The side follows the axes that expand: the smaller extent if both do, else the one that
      // does. If neither does, the body is measured and its larger extent is taken, capped by the
      // region's smaller one. In a 100 by 60 region a 40 by 25 body gives 40, and an 80 by 25 body
      // gives 60.
      AbsLength side;
      if (inner.expand.x && inner.expand.y) side = scalar_min(inner.size.x, inner.size.y);
      else if (inner.expand.x) side = inner.size.x;
      else if (inner.expand.y) side = inner.size.y;
      else {
        auto measured = shapes_layout_frame(engine, *s.body, locator, styles, inner);
        if (!measured) return std::unexpected(std::move(measured.error()));
        side = scalar_min(scalar_max(measured->size.x, measured->size.y), scalar_min(inner.size.x, inner.size.y));
      }
      // Both axes now expand, so the layout below fills the square even where the body is smaller,
      // and a measured body is laid out a second time at the final side.
      inner = LayoutRegion{Size{side, side}, Axes<bool>{true, true}};
    }
    auto body = shapes_layout_frame(engine, *s.body, locator, styles, inner);
    if (!body) return std::unexpected(std::move(body.error()));
    frame = std::move(*body);
    if (has_inset) {
      // The body was laid out in the shrunken region, so the inset has to be added back before the
      // frame has the shape's outer size.
      auto grown = frame_grow_by_inset(frame, inset, s.span);
      if (!grown) return std::unexpected(std::move(grown.error()));
    }
  } else {
    AbsLength w = region.size.x, h = region.size.y;
    // The defaults of 45pt by 30pt apply on axes that do not expand and are capped by the region.
    // An unexpanded square takes the smaller, so it is 30pt wide, or 20pt in a region 20pt high.
    AbsLength w2 = scalar_min(w, abs_pt(45)), h2 = scalar_min(h, abs_pt(30));
    Size size;
    if (quadratic(s.kind)) {
      AbsLength side = region.expand.x && region.expand.y ? scalar_min(w, h)
                       : region.expand.x                  ? w
                       : region.expand.y                  ? h
                                                          : scalar_min(w2, h2);
      size = Size{side, side};
    } else {
      size = Size{region.expand.x ? w : w2, region.expand.y ? h : h2};
    }
    // A default extent is capped at 45pt or 30pt, but an expanding axis takes the region's extent,
    // which may be infinite.
    if (!size_is_finite(size)) return fail(s.span, "cannot create a shape of infinite size");
    frame = frame_soft(size);
  }

  std::array<std::optional<FixedStroke>, 4> strokes;
  if (!s.stroke) {
    // An unset stroke means the default stroke, and that just when there is no fill, so a bare
    // shape stays visible. A stroke explicitly set to none arrives as four empty sides and goes to
    // the other branch, so it draws nothing.
    if (!s.fill) strokes.fill(FixedStroke{});
  } else {
    strokes = sides_stroke_unwrap(*s.stroke);
  }
  bool any_stroke = strokes[0] || strokes[1] || strokes[2] || strokes[3];
  if (!s.fill && !any_stroke) return frame;

  Insets outset = insets_of(s.outset);
  if (!round(s.kind)) {
    frame_fill_and_stroke(frame, s.fill, strokes, outset, s.radius, s.span);
    return frame;
  }
  // The outset enlarges the painted ellipse but not the frame. A 100 by 60 frame with 5pt on all
  // sides gets a 110 by 70 ellipse placed at (-5, -5), and the layout around it still sees 100 by
  // 60.
  AbsLength l = scalar_add(ratio_of(outset.left.rel, frame.size.x), outset.left.abs.abs);
  AbsLength r = scalar_add(ratio_of(outset.right.rel, frame.size.x), outset.right.abs.abs);
  AbsLength t = scalar_add(ratio_of(outset.top.rel, frame.size.y), outset.top.abs.abs);
  AbsLength b = scalar_add(ratio_of(outset.bottom.rel, frame.size.y), outset.bottom.abs.abs);
  Shape shape;
  shape.geometry = curve_ellipse(add_vec2(frame.size, Size{scalar_add(l, r), scalar_add(t, b)}));
  shape.fill = s.fill;
  // One closed curve takes one stroke; read_ellipse gives all four sides the same value, so the
  // first stands for them all.
  shape.stroke = strokes[0];
  // Prepending puts the shape behind the body that is already in the frame.
  frame_prepend(frame, AbsPoint{scalar_sub(Scalar(0.0), l), scalar_sub(Scalar(0.0), t)}, FrameNode(ShapeItem{std::move(shape), s.span}));
  return frame;
}

// Reads the body from the element itself, without the style chain. A missing or non-content value,
// such as none, gives nothing, which selects the default sizing.
std::optional<Content> own_body(const TableElementKind& k, const Content& e) {
  const ScriptValue* v = k.get(e, "body");
  if (!v || !v->is<Content>()) return std::nullopt;
  return v->as<Content>();
}

// The numbers passed to element_field_in_chain are field positions in the element's table, so they
// have to move with the table. Rect and square share one field order here.
ClosedShape read_rect(const Content& e, const StyleCascade& styles, std::string_view name) {
  const TableElementKind& k = global_element_kind(name);
  ClosedShape s;
  s.kind = name == "square" ? ShapeKind::Square : ShapeKind::Rect;
  s.span = e.span;
  s.fill = value_as_paint_or_none(element_field_in_chain(k, e, 2, styles));
  ScriptValue stroke = element_field_in_chain(k, e, 3, styles);
  // Auto leaves the stroke unset, so the default can depend on the fill.
  if (!stroke.is<AutoValue>())
    s.stroke = resolve_sides_stroke(value_as_sides_stroke(std::move(stroke)), styles, &text_size_length);
  s.radius = value_as_rel_corners(element_field_in_chain(k, e, 4, styles));
  for (auto& c : s.radius)
    if (c) *c = resolve_em_relative(*c, styles, &text_size_length);
  s.inset = resolve_rel_sides(value_as_rel_sides(element_field_in_chain(k, e, 5, styles)), styles, &text_size_length);
  s.outset = resolve_rel_sides(value_as_rel_sides(element_field_in_chain(k, e, 6, styles)), styles, &text_size_length);
  s.body = own_body(k, e);
  return s;
}

// Without a radius field the inset and outset sit at positions 4 and 5, one lower than in
// read_rect.
ClosedShape read_ellipse(const Content& e, const StyleCascade& styles, std::string_view name) {
  const TableElementKind& k = global_element_kind(name);
  ClosedShape s;
  s.kind = name == "circle" ? ShapeKind::Circle : ShapeKind::Ellipse;
  s.span = e.span;
  s.fill = value_as_paint_or_none(element_field_in_chain(k, e, 2, styles));
  ScriptValue stroke = element_field_in_chain(k, e, 3, styles);
  if (!stroke.is<AutoValue>()) {
    auto one = cast_stroke_or_none(std::move(stroke));
    // None becomes an empty side that is still copied to all four, which keeps it distinct from
    // auto.
    OptStroke side = one ? *one : OptStroke{};
    if (side) side = resolve_stroke(*side, styles, &text_size_length);
    s.stroke = Sides<OptStroke>{side, side, side, side};
  }
  s.inset = resolve_rel_sides(value_as_rel_sides(element_field_in_chain(k, e, 4, styles)), styles, &text_size_length);
  s.outset = resolve_rel_sides(value_as_rel_sides(element_field_in_chain(k, e, 5, styles)), styles, &text_size_length);
  s.body = own_body(k, e);
  return s;
}

}  // namespace

Result<Frame> layout_rect(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region) {
  TimedScope timing("layout_rect", element.span);
  return layout_closed_shape(engine, locator, styles, region, read_rect(element, styles, "rect"));
}
Result<Frame> layout_square(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("layout_square", element.span);
  return layout_closed_shape(engine, locator, styles, region, read_rect(element, styles, "square"));
}
Result<Frame> layout_ellipse(const Content& element, EngineContext& engine, Locator locator,
                             const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("layout_ellipse", element.span);
  return layout_closed_shape(engine, locator, styles, region, read_ellipse(element, styles, "ellipse"));
}
Result<Frame> layout_circle(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("layout_circle", element.span);
  return layout_closed_shape(engine, locator, styles, region, read_ellipse(element, styles, "circle"));
}

}  // namespace setmark
