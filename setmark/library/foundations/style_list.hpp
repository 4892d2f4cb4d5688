// A chain's inner links as one style list.
#pragma once
#include <cstddef>

#include "library/foundations/cascade.hpp"

namespace setmark {

// A clone of every entry of the chain's links but the `skip_outer` outermost ones, the
// outermost kept link first and each link's entries in their order.
Styles clone_style_list(const StyleCascade& chain, std::size_t skip_outer);

}  // namespace setmark
