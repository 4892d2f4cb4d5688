// Inline boxes: sized, inset, filled, stroked, clipped and shifted hard frames around a
// body laid out as a flow.
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/finite.hpp"
#include "layout/outline/box_outline.hpp"
#include "library/layout/container.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

Length text_size_length(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

// ratio × whole (0 when not finite) plus the absolute part.
double resolve_rel(const Relative& r, double whole) {
  return finite_or_zero(finite_or_zero(r.rel.v.v * whole) + r.abs.abs.v);
}

}  // namespace

bool box_reads_region_height(const Content& box, const StyleCascade& styles) {
  if (const std::optional<Relative> height = box_height(box, styles); height && height->rel.v.v != 0) return true;
  const Sides<Relative> inset = box_inset(box, styles, &text_size_length);
  return (inset[1] && inset[1]->rel.v.v != 0) || (inset[3] && inset[3]->rel.v.v != 0);
}

Result<Frame> layout_box(const Content& box, EngineContext& engine, Locator locator, const StyleCascade& styles,
                         Size region) {
  TimedScope timed("box", box.span);
  const Sizing width = box_width(box, styles);
  const std::optional<Relative> height = box_height(box, styles);
  Sides<Relative> inset = box_inset(box, styles, &text_size_length);
  for (auto& side : inset)
    if (!side) side = Relative{};

  Size body{region.x, region.y};
  if (width && std::holds_alternative<Relative>(*width))
    body.x = Scalar(resolve_rel(resolve_em_relative(std::get<Relative>(*width), styles, &text_size_length), region.x.v));
  if (height) body.y = Scalar(resolve_rel(resolve_em_relative(*height, styles, &text_size_length), region.y.v));
  const bool expand_x = width.has_value() && std::isfinite(body.x.v);
  const bool expand_y = height.has_value() && std::isfinite(body.y.v);
  bool inset_zero = true;
  for (const auto& side : inset)
    if (side->rel.v.v != 0 || side->abs.abs.v != 0) inset_zero = false;
  if (!inset_zero) {
    body.x = Scalar(body.x.v - resolve_rel(*inset[0], body.x.v) - resolve_rel(*inset[2], body.x.v));
    body.y = Scalar(body.y.v - resolve_rel(*inset[1], body.y.v) - resolve_rel(*inset[3], body.y.v));
  }

  Frame frame = frame_hard(Size{Scalar(0.0), Scalar(0.0)});
  if (auto content = box_body(box, styles)) {
    if (!engine.routines || !engine.routines->layout_frame)
      return fail(content->span, "block layout is not available");
    LayoutRegion inner{body, Axes<bool>{expand_x, expand_y}};
    auto laid = engine.routines->layout_frame(engine, *content, locator, styles, inner);
    if (!laid) return std::unexpected(laid.error());
    // A box of auto height is as tall as its body. The body's frame is cut to the region it
    // was given, which for a paragraph laid out at the start of a flow can be a sliver left
    // on a page, or less than none: a body that fills it is measured again without a bound,
    // and kept so when it needs more.
    if (!height && std::isfinite(body.y.v) && abs_fits(laid->size.y, body.y)) {
      LayoutRegion unbounded{Size{body.x, Scalar(INFINITY)}, Axes<bool>{expand_x, false}};
      auto whole = engine.routines->layout_frame(engine, *content, locator, styles, unbounded);
      if (!whole) return std::unexpected(whole.error());
      if (!abs_fits(body.y, whole->size.y)) laid = std::move(whole);
    }
    frame = std::move(*laid);
    frame.kind = FrameKind::Hard;
  }
  if (expand_x) frame.size.x = std::isfinite(body.x.v) ? body.x : Scalar(0.0);
  if (expand_y) frame.size.y = std::isfinite(body.y.v) ? body.y : Scalar(0.0);

  if (!inset_zero) {
    const double l = inset[0]->abs.abs.v, t = inset[1]->abs.abs.v, r = inset[2]->abs.abs.v, b = inset[3]->abs.abs.v;
    const double rx = inset[0]->rel.v.v + inset[2]->rel.v.v, ry = inset[1]->rel.v.v + inset[3]->rel.v.v;
    const double w = finite_or_zero((frame.size.x.v + l + r) / (1 - rx));
    const double h = finite_or_zero((frame.size.y.v + t + b) / (1 - ry));
    const double dx = finite_or_zero(l + inset[0]->rel.v.v * w), dy = finite_or_zero(t + inset[1]->rel.v.v * h);
    frame_translate(frame, AbsPoint{Scalar(dx), Scalar(dy)});
    frame.size = Size{Scalar(w), Scalar(h)};
  }

  static constexpr BoxFinishFields fields{box_fill, box_stroke, box_clip, box_outset, box_radius};
  box_finish_frame(frame, read_box_finish(fields, box, styles, &text_size_length), box.span);

  if (auto label = content_label(box)) frame_label(frame, *label);
  box_apply_baseline(frame, box_baseline(box, styles, &text_size_length));
  return frame;
}

}  // namespace setmark
