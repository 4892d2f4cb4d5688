// The show routines of the outline and its entries: the title and one entry per listed
// element; each entry a block of the numbers hanging before the title, the fill and the
// page number, linked to the listed element.
#pragma once

namespace setmark {

void install_outline_show();

}  // namespace setmark
