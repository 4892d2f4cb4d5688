// Math layout: equations laid out in the math font, block equations as frames of the flow
// and inline equations as pieces a paragraph can break between.
#pragma once
#include <vector>

#include "library/foundations/context.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/inline_item.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

// Slot 28: a block equation, one frame per region used.
Result<LayoutFragment> layout_equation_block(const Content& element, EngineContext& engine, Locator locator,
                                             const StyleCascade& styles, const RegionSequence& regions);
// Slot 27: an inline equation as frames and weak spacing.
Result<std::vector<InlineItem>> layout_equation_inline(const Content& element, EngineContext& engine,
                                                       Locator locator, const StyleCascade& styles, Scalar width,
                                                       Scalar height);

}  // namespace setmark
