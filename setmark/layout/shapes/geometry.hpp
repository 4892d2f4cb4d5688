// What the shape layouts share: path building, the ellipse curve, strokes with their
// defaults, insets (shrinking regions, growing frames back) and box backgrounds and borders.
#pragma once
#include <optional>
#include <vector>

#include "layout/flow/flow.hpp"
#include "library/foundations/sides.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

void curve_move_to(CurvePath& p, AbsPoint to);
void curve_line_to(CurvePath& p, AbsPoint to);
void curve_cubic_to(CurvePath& p, AbsPoint c1, AbsPoint c2, AbsPoint to);
void curve_close(CurvePath& p);
// The ellipse inscribed in a box of this size, from four cubics.
CurvePath curve_ellipse(Size size);

// Every unset part of the stroke by the defaults: black, 1pt, butt cap, miter join, miter
// limit 4, no dash. Em parts must already be absolute.
FixedStroke stroke_unwrap_or_default(const Stroke& s);

// Resolved insets per side (left, top, right, bottom); em parts already absolute.
struct Insets {
  Relative left{}, top{}, right{}, bottom{};
};
Insets insets_of(const Sides<Relative>& sides);
bool insets_zero(const Insets& i);

// The regions shrunk by the insets, each height by the vertical insets resolved against it.
RegionSequence pad_shrink_regions(const RegionSequence& regions, const Insets& insets);
void block_inner_regions(Size& size, AbsLength& full, std::vector<AbsLength>& backlog,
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

// Body layout: the table's layout-frame routine, and block-level content through the flow
// (replaceable by tests).
Result<Frame> shapes_layout_frame(EngineContext& engine, const Content& content, Locator locator,
                                  const StyleCascade& styles, const LayoutRegion& region);
using ShapesFlowEntry = Result<LayoutFragment> (*)(EngineContext& engine, const Content& content, Locator locator,
                                                   const StyleCascade& styles, const RegionSequence& regions);
ShapesFlowEntry& shapes_flow_entry();

// A point field: a pair of relative lengths resolved against the region, em at the text size.
AbsPoint resolve_point(const ScriptValue& v, Size region, const StyleCascade& styles);
// The length of an em length at the chain's text size, as getters take it.
Length text_size_length(const StyleCascade& chain);

}  // namespace setmark
