// Box backgrounds and borders shared by boxes, blocks and the closed shapes: curve building,
// stroke defaults, insets, the fill and per-side border shapes of a rounded box, and the
// outline a rounded box clips its content to.
#pragma once
#include <array>
#include <optional>
#include <vector>

#include "library/foundations/content.hpp"
#include "library/foundations/sides.hpp"
#include "library/layout/curve_path.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/visualize/stroke.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

void curve_move_to(CurvePath& p, AbsPoint to);
void curve_line_to(CurvePath& p, AbsPoint to);
void curve_cubic_to(CurvePath& p, AbsPoint c1, AbsPoint c2, AbsPoint to);
void curve_close(CurvePath& p);
void curve_translate(CurvePath& p, AbsPoint by);

// Every unset part of the stroke by the defaults: black, 1pt, butt cap, miter join, miter
// limit 4, no dash. Em parts must already be absolute.
FixedStroke stroke_unwrap_or_default(const Stroke& s);
// Every unset part of the stroke from `base`.
FixedStroke stroke_unwrap_or(const Stroke& s, FixedStroke base);
// The set sides completed by the defaults (left, top, right, bottom).
std::array<std::optional<FixedStroke>, 4> sides_stroke_unwrap(const Sides<std::optional<Stroke>>& sides);

// Resolved insets per side (left, top, right, bottom); em parts already absolute.
struct Insets {
  Relative left{}, top{}, right{}, bottom{};
};
Insets insets_of(const Sides<Relative>& sides);
bool insets_zero(const Insets& i);

// The regions shrunk by the insets, each height by the vertical insets resolved against it.
RegionSequence pad_shrink_regions(const RegionSequence& regions, const Insets& insets);
void block_inner_regions(Size& size, AbsLength& full, RegionHeights& backlog,
                         std::optional<AbsLength>& last, const Insets& insets);
// Grows the frame to the outer size of the insets and moves its content by the left and top
// insets. Relative insets of 100% or more on one axis have no outer size: an error at `span`.
Result<void> frame_grow_by_inset(Frame& f, const Insets& insets, Span span);

// Background and border shapes of a box of this size.
std::vector<Shape> rect_shapes_with_radii(Size size, const Corners<Relative>& radius, const std::optional<Paint>& fill,
                                          const std::array<std::optional<FixedStroke>, 4>& stroke);
// The shapes behind the frame's content, enlarged by the outset; the frame keeps its size.
void frame_fill_and_stroke(Frame& f, const std::optional<Paint>& fill,
                           const std::array<std::optional<FixedStroke>, 4>& stroke, const Insets& outset,
                           const Corners<Relative>& radius, Span span);
// The outline a box of this size clips to: enlarged by the outset, its corners rounded
// inside the border strokes, in the frame's own coordinates.
CurvePath rounded_rect_clip_curve(Size size, const Corners<Relative>& radius,
                                  const std::array<std::optional<FixedStroke>, 4>& stroke, const Insets& outset);

// A box's or block's background, border and clip, read once; outset and radius only when
// a clip or paint needs them.
struct BoxFinish {
  std::optional<Paint> fill;
  std::array<std::optional<FixedStroke>, 4> stroke;
  Insets outset;
  Corners<Relative> radius;
  bool clip = false;
  bool paint = false;  // a fill or at least one side's stroke
};
// The getters of one element kind (`box_fill` …, `block_fill` …).
struct BoxFinishFields {
  std::optional<Paint> (*fill)(const Content&, const StyleCascade&);
  Sides<OptStroke> (*stroke)(const Content&, const StyleCascade&, TextSizeLookup);
  bool (*clip)(const Content&, const StyleCascade&);
  Sides<Relative> (*outset)(const Content&, const StyleCascade&, TextSizeLookup);
  Corners<Relative> (*radius)(const Content&, const StyleCascade&, TextSizeLookup);
};
BoxFinish read_box_finish(const BoxFinishFields& fields, const Content& element, const StyleCascade& styles,
                          TextSizeLookup text_size);
// Clips the content to the rounded outline, then, when `paint`, draws the background and
// border beneath it.
void box_finish_frame(Frame& f, const BoxFinish& finish, Span span, bool paint = true);

}  // namespace setmark
