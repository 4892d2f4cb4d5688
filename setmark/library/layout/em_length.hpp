// Font-relative lengths resolved against the text size of a style chain.
#pragma once
#include <utility>

#include "library/foundations/cascade.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// The text size of a chain; the text library supplies it.
using TextSizeLookup = Length (*)(const StyleCascade& chain);

// A relative length with its em part turned into absolute units (text size × em; a
// product or sum that is not finite counts as 0); the ratio passes through. The text size
// is read only for a non-zero em part.
Relative resolve_em_relative(const Relative& r, const StyleCascade& chain, TextSizeLookup text_size);
// A length with its em part made absolute (em part 0 afterwards), by the same rule.
Length resolve_em(const Length& l, const StyleCascade& chain, TextSizeLookup text_size);
// Both of a pair.
std::pair<Relative, Relative> resolve_em_length(const std::pair<Relative, Relative>& xy, const StyleCascade& chain,
                                                TextSizeLookup text_size);

}  // namespace setmark
