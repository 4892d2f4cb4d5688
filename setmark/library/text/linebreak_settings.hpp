// The line break's justify flag as inline layout reads it for every line break.
#pragma once
#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

// The line break's own justify when set, else the chain's, else false.
bool linebreak_justify(const Content& linebreak, const StyleCascade& chain);

}  // namespace setmark
