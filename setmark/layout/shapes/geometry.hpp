// What the shape layouts share: the ellipse curve, body layout and points; path building,
// strokes, insets and box backgrounds and borders come from the flow's box outline.
#pragma once
#include <optional>
#include <vector>

#include "layout/outline/box_outline.hpp"
#include "layout/flow/flow.hpp"
#include "library/foundations/sides.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

struct TableElementKind;

// The ellipse inscribed in a box of this size, from four cubics.
CurvePath curve_ellipse(Size size);

// Body layout: the table's layout-frame routine, and block-level content through the flow
// (replaceable by tests).
Result<Frame> shapes_layout_frame(EngineContext& engine, const Content& content, Locator locator,
                                  const StyleCascade& styles, const LayoutRegion& region);
using ShapesFlowEntry = Result<LayoutFragment> (*)(EngineContext& engine, const Content& content, Locator locator,
                                                   const StyleCascade& styles, const RegionSequence& regions);
ShapesFlowEntry& shapes_flow_entry();

// ratio × whole (0 when not finite) + absolute part + em part at the text size; an
// infinite length stays infinite.
AbsLength resolve_relative_against(const Relative& r, AbsLength whole, const StyleCascade& styles);
// A point field: a pair of relative lengths resolved against the region, em at the text size.
AbsPoint resolve_point(const ScriptValue& v, Size region, const StyleCascade& styles);
// The length of an em length at the chain's text size, as getters take it.
Length text_size_length(const StyleCascade& chain);
// The element kind of that name in the global scope.
const TableElementKind& global_element_kind(std::string_view name);

}  // namespace setmark
