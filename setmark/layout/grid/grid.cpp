// The grid and table entries: the element resolved into its cell grid, then laid out.
#include "layout/grid/grid.hpp"

#include "layout/grid/cellgrid.hpp"
#include "layout/grid/layouter.hpp"
#include "layout/grid/resume.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {
// The rests of blocks holding a grid lay it out resumably.
const bool g_resumable_registered = (flow::add_resumable_body(&grid_resumable_body), true);
}  // namespace

Result<LayoutFragment> layout_grid(const Content& element, EngineContext& engine, Locator locator,
                                   const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_grid", element.span);
  auto grid = grid_to_cellgrid(element, engine, locator, styles, false);
  if (!grid) return std::unexpected(std::move(grid.error()));
  return grid_layouter_run(grid_layout_state_new(*grid, regions, styles, element.span), engine);
}

Result<LayoutFragment> layout_table(const Content& element, EngineContext& engine, Locator locator,
                                    const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_table", element.span);
  auto grid = grid_to_cellgrid(element, engine, locator, styles, true);
  if (!grid) return std::unexpected(std::move(grid.error()));
  return grid_layouter_run(grid_layout_state_new(*grid, regions, styles, element.span), engine);
}

}  // namespace setmark
