// The children of a grid or table element resolved into a cell grid.
#pragma once
#include "layout/grid/resolved_grid.hpp"
#include "library/foundations/context.hpp"

namespace setmark {

// Places the cells (automatically in row-major order, or at their given column and row),
// fills every free position with an empty cell, and takes lines, header and footer.
Result<ResolvedGrid> grid_to_cellgrid(const Content& element, EngineContext& engine, const Locator& locator,
                                      const StyleCascade& styles, bool table);

}  // namespace setmark
