// The show routine of term lists: a stack of one block per item (the term in bold, the
// separator, the description) padded on the start side, each item hanging by its indent;
// an HTML description list under HTML export.
#pragma once

#include "library/foundations/capability_show.hpp"

namespace setmark {

void install_terms_show();

// The weak spacing of one paragraph leading, attached to what follows, that goes in front of
// a tight list, numbered list or term list.
Content tight_list_leading(const StyleCascade& styles, Span span);

// Whether the chain lies inside a term list's output (its `within` setting, false when
// absent): paragraphs there take no first-line indent.
bool terms_within(const StyleCascade& chain);

}  // namespace setmark
