// Casts of strokes as element settings: none or a stroke, strokes per side, auto or a
// stroke, with their stored forms, folds and field casts; paints as optional settings.
#pragma once
#include <optional>

#include "library/foundations/arg_casts.hpp"
#include "library/visualize/paint.hpp"
#include "library/foundations/sides.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

// A side's stroke: none (empty) or a stroke.
using OptStroke = std::optional<Stroke>;

// Whether a value is one a stroke setting takes (none, length, paint, dictionary, stroke).
bool is_stroke_input(const ScriptValue& v);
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
inline CastResult<OptStroke> cast_stroke_variant(ScriptValue v) { return cast_stroke_or_none(std::move(v)); }
ScriptValue sides_stroke_to_value(const Sides<OptStroke>& s);
ScriptValue opt_stroke_to_value(const OptStroke& s);

// Auto or X, listed with auto last (the cast family of arg_casts.hpp).
CastResult<AutoOrValue<Stroke>> cast_auto_or_stroke(ScriptValue v);                    // underline, strike, overline
CastResult<AutoOrValue<OptStroke>> cast_auto_stroke_or_none(ScriptValue v);            // curve, circle, polygon…
CastResult<AutoOrValue<Sides<OptStroke>>> cast_auto_or_sides_of_stroke(ScriptValue v);  // rect, square

// none or a paint; else the mismatch naming color, gradient, tiling and none.
CastResult<std::optional<Paint>> cast_paint_or_none(const ScriptValue& v);

// Side by side: unset takes the outer side; none stays; two strokes fold part by part.
Sides<OptStroke> fold_sides_stroke(Sides<OptStroke> inner, const Sides<OptStroke>& outer);
// none on either side keeps the inner value; two strokes fold.
OptStroke fold_optional_stroke(OptStroke inner, const OptStroke& outer);
// Folds of the stored forms; auto or none on either side keeps the inner value.
ScriptValue fold_sides_stroke_value(ScriptValue inner, ScriptValue outer);
ScriptValue fold_stroke_value(ScriptValue inner, ScriptValue outer);

CastResult<ScriptValue> field_stroke(ScriptValue v);             // a stroke value
CastResult<ScriptValue> field_stroke_or_none(ScriptValue v);     // none or a stroke
CastResult<ScriptValue> field_auto_stroke(ScriptValue v);        // auto or a stroke
CastResult<ScriptValue> field_smart_stroke(ScriptValue v);       // auto, none or a stroke
CastResult<ScriptValue> field_sides_stroke(ScriptValue v);       // box, block, highlight stroke
CastResult<ScriptValue> field_auto_sides_stroke(ScriptValue v);  // rect, square stroke
CastResult<ScriptValue> field_paint_or_none(ScriptValue v);

}  // namespace setmark
