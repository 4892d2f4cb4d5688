// Grids, tables and lists laid out resumably, for the rests of the blocks that hold them.
#pragma once
#include <memory>

#include "layout/flow/flow_internal.hpp"

namespace setmark {

// The grid, table, bullet or numbered list `element` over the regions as a resumable layout;
// null for other elements.
Result<std::unique_ptr<flow::ResumableLayout>> grid_resumable_body(const Content& element, EngineContext& engine,
                                                                   const Locator& locator, const StyleCascade& styles,
                                                                   const RegionSequence& regions);

}  // namespace setmark
