// Grids, tables and lists laid out resumably, for the rests of the blocks that hold them.
#pragma once
#include <cstdint>
#include <memory>

#include "layout/flow/flow_internal.hpp"

namespace setmark {

// The grid, table, bullet or numbered list `element` over the regions as a resumable layout;
// null for other elements.
Result<std::unique_ptr<flow::ResumableLayout>> grid_resumable_body(const Content& element, EngineContext& engine,
                                                                   const Locator& locator, const StyleCascade& styles,
                                                                   const RegionSequence& regions);
// Tests: the places of finished regions that the checkpoints of resumable grids have copied.
std::uint64_t grid_checkpoint_regions_copied();
// Tests: the rows (a repeated header or footer as one) that resumable grids have laid out.
std::uint64_t grid_session_rows_run();
// Tests: whether grids keep their state at the last row of their latest regions (gives the
// previous setting).
bool grid_keep_row_states(bool on);

}  // namespace setmark
