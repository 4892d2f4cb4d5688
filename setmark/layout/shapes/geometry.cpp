/*
 * Supplies the small pieces that the shape layouts build on: an ellipse path, a way into body
 * layout, and the resolving of relative lengths and points. Body layout goes through the engine's
 * routine table when that has an entry, so callers need not know which implementation runs.
 * Relative lengths are resolved in one place from their ratio, absolute and em parts, and points
 * reuse that for both coordinates.
 */
#include "layout/shapes/geometry.hpp"

#include <cmath>

#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// NaN and negative zero become 0.
double nz(double v) { return std::isnan(v) || v == 0 ? 0.0 : v; }
AbsPoint pt_of(double x, double y) { return AbsPoint{Scalar(nz(x)), Scalar(nz(y))}; }

}  // namespace

// Starts at the middle of the left edge and runs over the top, right and bottom back to it. For
// 100 by 60 the joints are (0, 30), (50, 0), (100, 30), (50, 60) and (0, 30).
CurvePath curve_ellipse(Size size) {
  const double k = 0.551784;
  double rx = size.x.v / 2, ry = size.y.v / 2;
  CurvePath p;
  curve_move_to(p, pt_of(0, ry));
  curve_cubic_to(p, pt_of(0, ry - k * ry), pt_of(rx - k * rx, 0), pt_of(rx, 0));
  curve_cubic_to(p, pt_of(rx + k * rx, 0), pt_of(2 * rx, ry - k * ry), pt_of(2 * rx, ry));
  curve_cubic_to(p, pt_of(2 * rx, ry + k * ry), pt_of(rx + k * rx, 2 * ry), pt_of(rx, 2 * ry));
  curve_cubic_to(p, pt_of(rx - k * rx, 2 * ry), pt_of(0, ry + k * ry), pt_of(0, ry));
  return p;
}

// --- Body layout ------------------------------------------------------------------------------

Result<Frame> shapes_layout_frame(EngineContext& engine, const Content& content, Locator locator,
                                  const StyleCascade& styles, const LayoutRegion& region) {
  // An engine without a routine table, or with an empty entry, falls back to layout_frame.
  auto routine = engine.routines && engine.routines->layout_frame ? engine.routines->layout_frame : &layout_frame;
  return routine(engine, content, std::move(locator), styles, region);
}

// Returns a reference to one shared pointer, so a replacement stays in force until it is set back.
ShapesFlowEntry& shapes_flow_entry() {
  static ShapesFlowEntry entry = &layout_flow_entry;
  return entry;
}

Length text_size_length(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

const TableElementKind& global_element_kind(std::string_view name) { return layout_element_kind("global", name); }

AbsLength resolve_relative_against(const Relative& r, AbsLength whole, const StyleCascade& styles) {
  return scalar_add(scalar_add(ratio_of(r.rel, whole), r.abs.abs), resolve_em(r.abs.em.v, styles));
}

// Anything but a pair gives the origin. At 10pt text, 30% + 1em across a 200pt region is 60 + 10 =
// 70pt.
AbsPoint resolve_point(const ScriptValue& v, Size region, const StyleCascade& styles) {
  const Array* a = v.get_if<Array>();
  if (!a || a->size() != 2) return AbsPoint{};
  return AbsPoint{resolve_relative_against(value_as_relative((*a)[0]), region.x, styles),
                  resolve_relative_against(value_as_relative((*a)[1]), region.y, styles)};
}

}  // namespace setmark
