#include "layout/grid/cell_layout.hpp"

#include <atomic>

#include "layout/flow/flow.hpp"
#include "library/introspection/split_locator.hpp"

namespace setmark {

namespace {

Result<LayoutFragment> flow_cell_layouter(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                          const StyleCascade& styles, const RegionSequence& regions) {
  if (disambiguator == 0) return layout_flow_entry(engine, cell.body, cell.locator, styles, regions);
  // A repeated row's cell: the next location of a fresh split of its locator.
  SplitLocator split = locator_new(cell.locator);
  return layout_flow_entry(engine, cell.body, split.next_key(u128(disambiguator)), styles, regions);
}

std::atomic<GridCellLayouter> g_layouter{flow_cell_layouter};

}  // namespace

Result<LayoutFragment> layout_grid_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                        const StyleCascade& styles, const RegionSequence& regions) {
  return g_layouter.load(std::memory_order_relaxed)(cell, engine, disambiguator, styles, regions);
}

GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter) {
  return g_layouter.exchange(layouter ? layouter : flow_cell_layouter);
}

}  // namespace setmark
