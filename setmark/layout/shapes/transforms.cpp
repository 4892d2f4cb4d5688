// Move, rotate, scale and skew: the body laid out as one frame, its content drawn moved or
// transformed; with reflow the frame takes the bounding box of the transformed content.
#include <cmath>
#include <limits>

#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/transform_elements.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Lays out an element's body and then applies a matrix or an offset to the finished frame, so the
// body itself never knows it is transformed. Rotate, skew and scale each build a matrix and a
// region for the body, then share one routine that either keeps the body's frame size or, with
// reflow, replaces it by the transformed bounding box. Move needs no matrix and only translates.
// Errors from laying out the body are passed up unchanged.
constexpr double kInf = std::numeric_limits<double>::infinity();

Content body_of(const Content& element, std::string_view name) {
  const ScriptValue* v = layout_element_kind("global", name).get(element, "body");
  const Content* c = v ? v->get_if<Content>() : nullptr;
  return c ? *c : Content();
}

struct BoundingBox {
  AbsPoint offset;
  Size size;
};

// The four corners of (0, 0, w, h) mapped; the offset that moves the box to the origin.
BoundingBox transformed_bounding_box(Size s, const Transform& t) {
  // Starting from opposite infinities lets the first corner set all four limits. For a 40 by 20
  // box and a matrix sending (x, y) to (-y, x), x runs from -20 to 0 and y from 0 to 40, giving
  // the offset (20, 0) and the size 20 by 40.
  double minx = kInf, miny = kInf, maxx = -kInf, maxy = -kInf;
  for (AbsPoint p : {AbsPoint{Scalar(0.0), Scalar(0.0)}, AbsPoint{s.x, Scalar(0.0)}, AbsPoint{Scalar(0.0), s.y},
                     AbsPoint{s.x, s.y}}) {
    AbsPoint q = transform_apply(t, p);
    minx = std::min(minx, q.x.v), miny = std::min(miny, q.y.v);
    maxx = std::max(maxx, q.x.v), maxy = std::max(maxy, q.y.v);
  }
  return BoundingBox{AbsPoint{Scalar(-minx), Scalar(-miny)}, Size{Scalar(maxx - minx), Scalar(maxy - miny)}};
}

AbsPoint origin_point(Axes<AxisAlignment> origin, Size size) {
  return AbsPoint{Scalar(align_position(origin.x, size.x.v)), Scalar(align_position(origin.y, size.y.v))};
}

Result<Frame> layout_transformed(EngineContext& engine, const Locator& locator, const StyleCascade& styles,
                                 const LayoutRegion& region, Size reflow_size, const Content& body,
                                 const Transform& transform, const Alignment& origin, bool reflow) {
  Axes<AxisAlignment> o = resolve_alignment_dir(origin, text_dir(styles));
  if (!reflow) {
    auto frame = shapes_layout_frame(engine, body, locator, styles, region);
    if (!frame) return frame;
    AbsPoint at = origin_point(o, frame->size);
    frame_transform(*frame, transform_around(transform, at));
    return frame;
  }
  // The body is laid out twice: first to learn its natural size within the reflow region, then at
  // exactly that size with both flags set. Origin and bounding box are taken from the second
  // frame.
  auto measured = shapes_layout_frame(engine, body, locator, styles, LayoutRegion{reflow_size, {false, false}});
  if (!measured) return measured;
  auto frame = shapes_layout_frame(engine, body, locator, styles, LayoutRegion{measured->size, {true, true}});
  if (!frame) return frame;
  AbsPoint at = origin_point(o, frame->size);
  Transform around = transform_around(transform, at);
  frame_transform(*frame, around);
  // The box must come from the same matrix the frame was given, origin shift included, or the
  // offset would not bring the content back to the frame's corner.
  BoundingBox box = transformed_bounding_box(frame->size, around);
  frame_translate(*frame, box.offset);
  frame->size = box.size;
  return frame;
}

Size reflow_region(const LayoutRegion& region, const Transform& t) {
  // An unbounded side cannot go through the corner mapping, since infinity times a zero
  // coefficient is NaN, so the body then gets unlimited room.
  if (!size_is_finite(region.size)) return Size{Scalar(kInf), Scalar(kInf)};
  return transformed_bounding_box(region.size, t).size;
}

}  // namespace

Result<Frame> layout_move(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region) {
  TimedScope timing("layout_move", element.span);
  auto frame = shapes_layout_frame(engine, body_of(element, "move"), locator, styles, region);
  if (!frame) return frame;
  Relative dx = move_dx(element, styles), dy = move_dy(element, styles);
  // Each offset is the sum of an absolute part, an em part resolved in the current styles and a
  // ratio of the region's side, not of the body's own size.
  AbsLength x = scalar_add(scalar_add(dx.abs.abs, resolve_em(dx.abs.em.v, styles)), ratio_of(dx.rel, region.size.x));
  AbsLength y = scalar_add(scalar_add(dy.abs.abs, resolve_em(dy.abs.em.v, styles)), ratio_of(dy.rel, region.size.y));
  frame_translate(*frame, AbsPoint{x, y});
  return frame;
}

Result<Frame> layout_rotate(const Content& element, EngineContext& engine, Locator locator,
                            const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("layout_rotate", element.span);
  Angle a = rotate_angle(element, styles);
  Size reflow = reflow_region(region, transform_rotate(Angle{Scalar(-a.rad.v)}));
  return layout_transformed(engine, locator, styles, region, reflow, body_of(element, "rotate"), transform_rotate(a),
                            rotate_origin(element, styles), rotate_reflow(element, styles));
}

Result<Frame> layout_skew(const Content& element, EngineContext& engine, Locator locator, const StyleCascade& styles,
                          const LayoutRegion& region) {
  TimedScope timing("layout_skew", element.span);
  Transform t = transform_skew(skew_ax(element, styles), skew_ay(element, styles));
  return layout_transformed(engine, locator, styles, region, reflow_region(region, t), body_of(element, "skew"), t,
                            skew_origin(element, styles), skew_reflow(element, styles));
}

Result<Frame> layout_scale(const Content& element, EngineContext& engine, Locator locator,
                           const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("layout_scale", element.span);
  Content body = body_of(element, "scale");
  std::optional<ScaleFactor> sx = scale_x(element, styles), sy = scale_y(element, styles);
  if (!sx && !sy) return fail(element.span, "x and y cannot both be auto");
  std::optional<Size> measured;
  // Turns one axis setting into a plain factor: a ratio is used as it is, a length is divided by
  // the body's natural side, and auto stays empty for the caller to fill in.
  auto factor = [&](const std::optional<ScaleFactor>& f, bool horizontal) -> Result<std::optional<double>> {
    if (!f) return std::optional<double>();
    if (auto* r = std::get_if<Ratio>(&*f)) return std::optional<double>(r->v.v);
    // Measured at most once and only if a length asks for it; the second axis reuses the size.
    if (!measured) {
      auto m = shapes_layout_frame(engine, body, locator, styles, LayoutRegion{region.size, {false, false}});
      if (!m) return std::unexpected(std::move(m.error()));
      measured = m->size;
    }
    double target = resolve_length(std::get<Length>(*f), styles).v;
    double q = target / (horizontal ? measured->x.v : measured->y.v);
    // Zero divided by zero, a zero length on an empty body, counts as a factor of 0.
    return std::optional<double>(std::isnan(q) ? 0.0 : q);
  };
  auto fx = factor(sx, true);
  if (!fx) return std::unexpected(std::move(fx.error()));
  auto fy = factor(sy, false);
  if (!fy) return std::unexpected(std::move(fy.error()));
  // An auto axis copies the other one, so auto and 50% scale both by 0.5. The check above ensures
  // that at least one is given.
  double x = fx->value_or(fy->value_or(1.0)), y = fy->value_or(x);
  // Undoes the scale to find the room the body has before it: a side of 200 at factor 2 leaves
  // 100. A zero factor would divide to infinity or NaN and gives 0, the sign of a mirroring factor
  // is dropped, and an unbounded side stays unbounded.
  auto axis = [](AbsLength side, double f) {
    if (!std::isfinite(side.v)) return side;
    double q = side.v / f;
    return Scalar(std::abs(std::isfinite(q) ? q : 0.0));
  };
  Size reflow{axis(region.size.x, x), axis(region.size.y, y)};
  return layout_transformed(engine, locator, styles, region, reflow, body,
                            transform_scale(Ratio{Scalar(x)}, Ratio{Scalar(y)}), scale_origin(element, styles),
                            scale_reflow(element, styles));
}

}  // namespace setmark
