// The show routine of term lists: a stack of one block per item (the term in bold, the
// separator, the description) padded on the start side, each item hanging by its indent;
// an HTML description list under HTML export.
#pragma once

namespace setmark {

void install_terms_show();

}  // namespace setmark
