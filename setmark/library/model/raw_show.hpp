// Show routines of raw text: the default styles of raw (monospace, smaller, no
// hyphenation), its lines joined into inline content or a block, and the line's body.
#pragma once

namespace setmark {

void install_raw_show();

}  // namespace setmark
