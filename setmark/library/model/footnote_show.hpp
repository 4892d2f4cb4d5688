// Show routines of footnotes: the marker in the text (a superscript number linked to the
// note) and the note line flow layout sets at the foot of the page (its number linked back).
#pragma once

namespace setmark {

void install_footnote_show();

}  // namespace setmark
