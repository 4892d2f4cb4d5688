// Casts and folds of layout settings: alignments, directions, spacing, numberings, points
// and per-cell settings of grids and tables. Each typed cast has a `field_*` form that
// element tables use as their field cast: it checks the value and returns the value to
// store. (Per-side values: foundations' sides.hpp; strokes: visualize's stroke_casts.hpp.)
#pragma once
#include <optional>
#include <variant>
#include <vector>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/sides.hpp"
#include "library/foundations/style_fold.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

using Spacing = std::variant<Relative, Fraction>;
// A length, ratio or relative length, or a fraction.
CastResult<Spacing> cast_spacing(ScriptValue v);

// A numbering: a pattern text (checked) or a function.
using Numbering = std::variant<Str, Function>;
// Whether the text holds at least one counting symbol.
bool is_numbering_pattern(std::string_view text);
CastResult<Numbering> cast_numbering(ScriptValue v);
// The stored form: the pattern text or the function.
ScriptValue numbering_to_value(const Numbering& n);

// --- Smart and optional values ---------------------------------------------------------

// auto or an alignment (cell and grid alignment); listed "alignment or auto".
CastResult<AutoOrValue<Alignment>> cast_smart_alignment(ScriptValue v);
// auto or a vertical alignment (figure placement).
CastResult<AutoOrValue<VAlign>> cast_smart_v_alignment(ScriptValue v);
CastResult<AutoOrValue<Direction>> cast_auto_or_direction(ScriptValue v);
// auto stays auto; an alignment becomes its value.
ScriptValue smart_alignment_into_value(const AutoOrValue<Alignment>& a);
// none, auto or an alignment.
CastResult<std::optional<AutoOrValue<Alignment>>> cast_auto_alignment_or_none(ScriptValue v);
// (Points: `cast_point`, value_cast.hpp.)
CastResult<AutoOrValue<Point>> cast_smart_point(ScriptValue v);
CastResult<std::optional<AutoOrValue<Point>>> cast_auto_array_or_none(ScriptValue v);
CastResult<std::optional<Spacing>> cast_spacing_or_none(ScriptValue v);
CastResult<std::optional<Numbering>> cast_numbering_or_none(ScriptValue v);
// none, auto, or a vertical alignment.
CastResult<std::optional<AutoOrValue<VAlign>>> cast_auto_v_alignment_or_none(ScriptValue v);

// Auto or X, listed with auto last (the cast family of arg_casts.hpp).
CastResult<AutoOrValue<HAlign>> cast_auto_or_horizontal_alignment(ScriptValue v);  // par.line number-align
CastResult<AutoOrValue<Spacing>> cast_auto_relative_or_fraction(ScriptValue v);    // block spacing

// --- Per-cell settings of grids and tables -----------------------------------------

// One setting for every cell, one per column (an array), or a function of the cell.
template <class T>
using PerCell = std::variant<T, std::vector<T>, Function>;
CastResult<PerCell<Sides<Relative>>> cast_celled_rel_sides(ScriptValue v);
CastResult<PerCell<Sides<OptStroke>>> cast_celled_stroke_sides(ScriptValue v);
// auto or an alignment per cell.
CastResult<PerCell<std::optional<Alignment>>> cast_celled_alignment(ScriptValue v);
// none or a paint per cell.
CastResult<PerCell<std::optional<Paint>>> cast_celled_paint(ScriptValue v);

// --- Folds ---------------------------------------------------------------------------

// Alignment: a missing part is taken from the outer alignment.
Alignment fold_alignment(Alignment inner, const Alignment& outer);
// Per cell: two plain values fold with `fold`, else the inner setting stays.
template <class T, class Fold>
PerCell<T> fold_per_cell(PerCell<T> inner, const PerCell<T>& outer, Fold&& fold) {
  if (inner.index() == 0 && outer.index() == 0) return fold(std::move(std::get<0>(inner)), std::get<0>(outer));
  return inner;
}
ScriptValue fold_alignment_value(ScriptValue inner, ScriptValue outer);

// --- Field casts ----------------------------------------------------------------------

CastResult<ScriptValue> field_alignment(ScriptValue v);
CastResult<ScriptValue> field_auto_alignment(ScriptValue v);
CastResult<ScriptValue> field_auto_alignment_or_none(ScriptValue v);
CastResult<ScriptValue> field_h_alignment(ScriptValue v);
CastResult<ScriptValue> field_v_alignment(ScriptValue v);
CastResult<ScriptValue> field_auto_v_alignment_or_none(ScriptValue v);  // figure placement
CastResult<ScriptValue> field_alignment_outer_h(ScriptValue v);         // equation number-align
CastResult<ScriptValue> field_direction(ScriptValue v);
CastResult<ScriptValue> field_auto_direction(ScriptValue v);
CastResult<ScriptValue> field_spacing(ScriptValue v);           // relative (read back as a length or ratio alone) or fraction
CastResult<ScriptValue> field_auto_spacing(ScriptValue v);      // auto, relative or fraction (block spacing)
CastResult<ScriptValue> field_auto_h_alignment(ScriptValue v);  // auto or horizontal (par.line number-align)
CastResult<ScriptValue> field_numbering(ScriptValue v);
CastResult<ScriptValue> field_numbering_or_none(ScriptValue v);
// Grid and table per-cell settings (the value, an array or a function).
CastResult<ScriptValue> field_celled_rel_sides(ScriptValue v);   // inset
CastResult<ScriptValue> field_celled_stroke(ScriptValue v);      // stroke
CastResult<ScriptValue> field_celled_alignment(ScriptValue v);   // align
CastResult<ScriptValue> field_celled_paint(ScriptValue v);       // fill

}  // namespace setmark
