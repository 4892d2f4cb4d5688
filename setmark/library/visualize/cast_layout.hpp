// Casts and folds of layout settings: per-side and per-corner values, strokes per side,
// alignments, directions, spacing, numberings, matrix augmentations and per-cell
// settings of grids and tables. Each typed cast has a `field_*` form that element
// tables use as their field cast: it checks the value and returns the value to store
// (per-side and per-corner values in their written-back form).
#pragma once
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/visualize/stroke.hpp"
#include "library/foundations/style_fold.hpp"
#include "library/foundations/value_cast.hpp"

namespace setmark {

// Four parts, each unset or set: sides in the order left, top, right, bottom; corners
// in the order top-left, top-right, bottom-right, bottom-left.
template <class T>
using Sides = std::array<std::optional<T>, 4>;
template <class T>
using Corners = std::array<std::optional<T>, 4>;

// A side's stroke: none (empty) or a stroke.
using OptStroke = std::optional<Stroke>;

// --- Relative lengths ------------------------------------------------------------

// A length, ratio or relative length; else the mismatch naming relative length
// (`cast_relative`).
// One relative length for all sides, or a dictionary of left, top, right, bottom, x, y, rest.
CastResult<Sides<Relative>> cast_rel_sides(ScriptValue v);
// One relative length for all corners, or a dictionary of the four corners, the four
// sides and rest.
CastResult<Corners<Relative>> cast_rel_corners(ScriptValue v);
// One value when the four are set and equal, else a dictionary of the set parts.
ScriptValue sides_rel_to_value(const Sides<Relative>& s);
ScriptValue corners_rel_to_value(const Corners<Relative>& c);

// --- Strokes -----------------------------------------------------------------------

// length, color, gradient, tiling, dictionary, stroke, none
AcceptedInput describe_stroke_input();
// length, color, gradient, tiling, dictionary, stroke, none, auto
AcceptedInput describe_smart_stroke_input();
// none, or a stroke (length, paint, dictionary, stroke).
CastResult<OptStroke> cast_stroke_or_none(ScriptValue v);
// One stroke (or none) for all sides, or a dictionary of sides.
CastResult<Sides<OptStroke>> cast_sides_stroke(ScriptValue v);
// (Strokes are held inline here, so the two holdings are one cast.)
inline CastResult<Sides<OptStroke>> cast_sides_stroke_inline(ScriptValue v) { return cast_sides_stroke(std::move(v)); }
inline CastResult<OptStroke> cast_stroke_variant(ScriptValue v) {
  return cast_stroke_or_none(std::move(v));
}
ScriptValue sides_stroke_to_value(const Sides<OptStroke>& s);
ScriptValue opt_stroke_to_value(const OptStroke& s);

// --- Spacing, numbering, augmentation ------------------------------------------------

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

// An int (one vertical line) or a dictionary of hline, vline and stroke; `stroke`
// empty is auto.
using MatrixAugment = Augment<Stroke>;
CastResult<MatrixAugment> cast_augment(ScriptValue v);
// none, or the above; else the mismatch naming integer, dictionary, none.
CastResult<std::optional<MatrixAugment>> cast_augment_or_none(ScriptValue v);
ScriptValue augment_to_value(const MatrixAugment& a);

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
CastResult<AutoOrValue<Stroke>> cast_auto_or_stroke(ScriptValue v);             // underline, strike, overline
CastResult<AutoOrValue<OptStroke>> cast_auto_stroke_or_none(ScriptValue v);     // curve, circle, polygon…
CastResult<AutoOrValue<Sides<OptStroke>>> cast_auto_or_sides_of_stroke(ScriptValue v);  // rect, square
CastResult<AutoOrValue<Sides<Relative>>> cast_auto_or_sides_of_relative(ScriptValue v); // cell inset
CastResult<AutoOrValue<HAlign>> cast_auto_or_horizontal_alignment(ScriptValue v);       // par.line number-align
CastResult<AutoOrValue<Spacing>> cast_auto_relative_or_fraction(ScriptValue v);       // block spacing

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

// (Sides and corners of plain values fold part by part with `fold_parts`, style_fold.hpp.)
// Side by side: unset takes the outer side; none stays; two strokes fold part by part.
Sides<OptStroke> fold_sides_stroke(Sides<OptStroke> inner, const Sides<OptStroke>& outer);
// none on either side keeps the inner value; two strokes fold.
OptStroke fold_optional_stroke(OptStroke inner, const OptStroke& outer);
// Alignment: a missing part is taken from the outer alignment.
Alignment fold_alignment(Alignment inner, const Alignment& outer);
// Per cell: two plain values fold with `fold`, else the inner setting stays.
template <class T, class Fold>
PerCell<T> fold_per_cell(PerCell<T> inner, const PerCell<T>& outer, Fold&& fold) {
  if (inner.index() == 0 && outer.index() == 0) return fold(std::move(std::get<0>(inner)), std::get<0>(outer));
  return inner;
}
MatrixAugment fold_matrix_augment(MatrixAugment inner, const MatrixAugment& outer);

// Folds of stored field values (the forms the `field_*` casts store), for the style
// chain: auto and none as the rules of each kind say.
ScriptValue fold_rel_sides_value(ScriptValue inner, ScriptValue outer);
ScriptValue fold_rel_corners_value(ScriptValue inner, ScriptValue outer);
ScriptValue fold_sides_stroke_value(ScriptValue inner, ScriptValue outer);
// Stroke values; auto or none on either side keeps the inner value.
ScriptValue fold_stroke_value(ScriptValue inner, ScriptValue outer);
ScriptValue fold_alignment_value(ScriptValue inner, ScriptValue outer);

// --- Field casts ----------------------------------------------------------------------

CastResult<ScriptValue> field_relative(ScriptValue v);           // relative
CastResult<ScriptValue> field_auto_relative(ScriptValue v);      // auto or relative
CastResult<ScriptValue> field_rel_sides(ScriptValue v);          // inset, outset
CastResult<ScriptValue> field_auto_rel_sides(ScriptValue v);     // auto or per-side (cell inset)
CastResult<ScriptValue> field_rel_corners(ScriptValue v);        // radius
CastResult<ScriptValue> field_stroke(ScriptValue v);             // a stroke value
CastResult<ScriptValue> field_stroke_or_none(ScriptValue v);     // none or a stroke
CastResult<ScriptValue> field_auto_stroke(ScriptValue v);        // auto or a stroke
CastResult<ScriptValue> field_smart_stroke(ScriptValue v);       // auto, none or a stroke
CastResult<ScriptValue> field_sides_stroke(ScriptValue v);       // box, block, highlight stroke
CastResult<ScriptValue> field_auto_sides_stroke(ScriptValue v);  // rect, square stroke
CastResult<ScriptValue> field_alignment(ScriptValue v);
CastResult<ScriptValue> field_auto_alignment(ScriptValue v);
CastResult<ScriptValue> field_auto_alignment_or_none(ScriptValue v);
CastResult<ScriptValue> field_h_alignment(ScriptValue v);
CastResult<ScriptValue> field_v_alignment(ScriptValue v);
CastResult<ScriptValue> field_auto_v_alignment_or_none(ScriptValue v);  // figure placement
CastResult<ScriptValue> field_alignment_outer_h(ScriptValue v);         // equation number-align
CastResult<ScriptValue> field_direction(ScriptValue v);
CastResult<ScriptValue> field_auto_direction(ScriptValue v);
CastResult<ScriptValue> field_spacing(ScriptValue v);  // relative or fraction
CastResult<ScriptValue> field_auto_spacing(ScriptValue v);      // auto, relative or fraction (block spacing)
CastResult<ScriptValue> field_auto_h_alignment(ScriptValue v);  // auto or horizontal (par.line number-align)
CastResult<ScriptValue> field_numbering(ScriptValue v);
CastResult<ScriptValue> field_numbering_or_none(ScriptValue v);
CastResult<ScriptValue> field_augment_or_none(ScriptValue v);
CastResult<ScriptValue> field_paint_or_none(ScriptValue v);
// Grid and table per-cell settings (the value, an array or a function).
CastResult<ScriptValue> field_celled_rel_sides(ScriptValue v);   // inset
CastResult<ScriptValue> field_celled_stroke(ScriptValue v);      // stroke
CastResult<ScriptValue> field_celled_alignment(ScriptValue v);   // align
CastResult<ScriptValue> field_celled_paint(ScriptValue v);       // fill

}  // namespace setmark
