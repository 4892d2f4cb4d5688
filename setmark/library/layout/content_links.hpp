// Content styled to link somewhere or to sit at an alignment: a set rule for everything
// inside it, read back through the style cascade by the link show rule and by layout.
#pragma once
#include "library/foundations/content.hpp"
#include "library/foundations/layout_values.hpp"

namespace setmark {

// The link element's `current` set to `destination` (a URL, a position or a location).
Content content_linked(Content c, ScriptValue destination);
// The align element's `alignment` set to `alignment`.
Content content_aligned(Content c, Alignment alignment);

}  // namespace setmark
