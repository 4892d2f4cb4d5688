// What layout and the show routines read of footnotes and their listing entries: the
// counter step of a footnote, its numbering, and the entry settings of a page run with
// lengths resolved against the text size.
#pragma once
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/length.hpp"

namespace setmark {

// Whether a footnote steps the footnote counter: one whose body is content does, one
// whose body is a label (a reference to another footnote) does not.
bool footnote_count_update(const Content& footnote);
// The label a footnote refers to, when its body is one.
std::optional<Label> footnote_referenced_label(const Content& footnote);
// The footnote's numbering (own value, else the chain's, else "1").
ScriptValue footnote_numbering(const Content& footnote, const StyleCascade& chain);

// The entry fields through the chain (set rules on `footnote.entry`), else the defaults.
Content footnote_entry_separator(const StyleCascade& chain);
// Lengths with their em part at the text size; a total that is not finite counts as 0.
AbsLength footnote_entry_clearance(const StyleCascade& chain, TextSizeLookup text_size);
AbsLength footnote_entry_gap(const StyleCascade& chain, TextSizeLookup text_size);
AbsLength footnote_entry_indent(const StyleCascade& chain, TextSizeLookup text_size);

// Registers the footnote's counter change (a step of one, or nothing for a reference to
// another footnote) with its kind. Called once at start.
void install_footnote();

}  // namespace setmark
