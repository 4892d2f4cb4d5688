/*
 * Builds accepted inputs from the stroke descriptions and makes each default value afresh on every
 * call.
 */
#include "library/visualize/visualize_rows.hpp"

#include "library/visualize/color.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

AcceptedInput in_stroke_none() { return describe_stroke_input(); }
AcceptedInput in_stroke_none_auto() { return describe_smart_stroke_input(); }
AcceptedInput in_cell_stroke() { return accepted_union({in_stroke_none(), in_array(), in_function()}); }
ScriptValue default_highlight_fill() { return ScriptValue(make_rgb(1.0f, 253.0f / 255, 17.0f / 255, 161.0f / 255)); }
ScriptValue default_unset_stroke() { return stroke_to_value(Stroke{}); }
// Half a point is converted to internal units; the em part is zero, so the thickness does not
// follow the font size.
ScriptValue default_cancel_stroke() { return stroke_to_value(Stroke{.thickness = Length{0.5 * kUnitsPerPt, 0.0}}); }

}  // namespace setmark
