// Values with four parts: sides (left, top, right, bottom) and corners (top-left,
// top-right, bottom-right, bottom-left), each part unset or set; the per-side casts of
// relative lengths with their stored forms and folds.
#pragma once
#include <array>
#include <optional>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// Four parts, each unset or set: sides in the order left, top, right, bottom; corners
// in the order top-left, top-right, bottom-right, bottom-left.
template <class T>
using Sides = std::array<std::optional<T>, 4>;
template <class T>
using Corners = std::array<std::optional<T>, 4>;

// One relative length for all sides, or a dictionary of left, top, right, bottom, x, y, rest.
CastResult<Sides<Relative>> cast_rel_sides(ScriptValue v);
// One relative length for all corners, or a dictionary of the four corners, the four
// sides and rest.
CastResult<Corners<Relative>> cast_rel_corners(ScriptValue v);
// One value when the four are set and equal, else a dictionary of the set parts.
ScriptValue sides_rel_to_value(const Sides<Relative>& s);
ScriptValue corners_rel_to_value(const Corners<Relative>& c);
// auto, or the per-side relative lengths (cell inset).
CastResult<AutoOrValue<Sides<Relative>>> cast_auto_or_sides_of_relative(ScriptValue v);

// Folds of the stored forms: part by part.
ScriptValue fold_rel_sides_value(ScriptValue inner, ScriptValue outer);
ScriptValue fold_rel_corners_value(ScriptValue inner, ScriptValue outer);

// Field casts: check the value, return what the element stores.
CastResult<ScriptValue> field_relative(ScriptValue v);        // relative
CastResult<ScriptValue> field_auto_relative(ScriptValue v);   // auto or relative
CastResult<ScriptValue> field_rel_sides(ScriptValue v);       // inset, outset
CastResult<ScriptValue> field_auto_rel_sides(ScriptValue v);  // auto or per-side (cell inset)
CastResult<ScriptValue> field_rel_corners(ScriptValue v);     // radius

}  // namespace setmark
