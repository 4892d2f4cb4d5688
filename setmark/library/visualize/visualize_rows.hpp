// The accepted inputs and defaults of drawing values that the element tables of the
// libraries above share, beside the row builders of foundations.
#pragma once
#include "library/foundations/element_row_values.hpp"
#include "library/foundations/sides.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

AcceptedInput in_stroke_none();           // … none
AcceptedInput in_stroke_none_auto();      // … none, auto
AcceptedInput in_cell_stroke();           // the stroke sides, array, function
ScriptValue default_highlight_fill();       // #fffd11a1
ScriptValue default_unset_stroke();         // a stroke with every part unset
ScriptValue default_cancel_stroke();        // a stroke of 0.5pt, the other parts unset

}  // namespace setmark
