// The settings of the align, hide and repeat elements as layout reads them from a style
// chain.
#pragma once
#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// The alignment folded along the chain, innermost first (a one-axis value takes the
// other axis from further out; nothing set gives `start` with `top`): always two-axis.
Alignment style_alignment(const StyleCascade& chain);
// The same fold with an align element's own alignment (when set) innermost.
Alignment align_alignment_in(const Content& align, const StyleCascade& chain);
// The align element's alignment as a style property (detached span, no flags).
StyleProperty align_property(Alignment a);
// The hide element's `hidden` set to true, the property its show rule applies.
StyleProperty hidden_property();
// Whether content under the chain is hidden (the hide element's internal field).
bool style_hidden(const StyleCascade& chain);
// A repeat element's gap (own value, else the chain, else 0pt), not resolved.
Length repeat_gap(const Content& repeat, const StyleCascade& chain);
// A repeat element's justify flag (own value, else the chain, else true).
bool repeat_justify(const Content& repeat, const StyleCascade& chain);

}  // namespace setmark
