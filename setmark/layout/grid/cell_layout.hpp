// How the grid layouter lays one cell out: through the flow layout, with the cell's own
// locator split by the disambiguator of repeated rows. Tests put their own layouter here.
#pragma once
#include <cstddef>

#include "layout/grid/resolved_grid.hpp"
#include "library/foundations/context.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

using GridCellLayouter = Result<LayoutFragment> (*)(const ResolvedCell& cell, EngineContext& engine,
                                                    std::size_t disambiguator, const StyleCascade& styles,
                                                    const RegionSequence& regions);

Result<LayoutFragment> layout_grid_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                        const StyleCascade& styles, const RegionSequence& regions);

// Replaces the cell layouter; null restores the flow layout. Returns the previous one.
GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter);

}  // namespace setmark
