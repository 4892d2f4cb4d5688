// The bindings of the alignment and direction types: their scopes (named values and the
// methods `inv`, `axis`, `start`, `end`), the global constants, the `+` of alignments
// and the fields `x` and `y` of an alignment.
#pragma once

namespace setmark {

// Called once, from the layout library's install.
void install_alignment_bindings();

}  // namespace setmark
