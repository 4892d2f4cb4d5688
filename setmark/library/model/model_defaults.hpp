// Defaults of model-element fields that are built rather than written as constants:
// each call builds a new value, and the parameter list and the style lookups share them.
#pragma once
#include "library/foundations/value.hpp"

namespace setmark {

// `list.marker`: three text contents, U+2022, U+2023 and U+2013.
ScriptValue default_list_marker();
// `terms.separator`: an `h` of 0.6em, weak.
ScriptValue default_terms_separator();
// `outline.entry.fill`: a `repeat` of the text "." with a gap of 0.15em.
ScriptValue default_outline_entry_fill();
// `footnote.entry.separator`: a `line` of length 30% with a stroke of thickness 0.5pt.
ScriptValue default_footnote_separator();
// `outline.target`: every heading (the selector once selectors exist, else the element).
ScriptValue default_outline_target();

}  // namespace setmark
