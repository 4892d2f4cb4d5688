// Grid layout: grids, tables, bullet lists and numbered lists, all through the one grid
// layouter. The four routines fill their slots of the engine's routines table.
#pragma once
#include <cstdint>
#include <memory>

#include "layout/grid/resolved_grid.hpp"
#include "library/foundations/context.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

// Slots 6 to 9.
Result<LayoutFragment> layout_list(const Content& element, EngineContext& engine, Locator locator,
                                   const StyleCascade& styles, const RegionSequence& regions);
Result<LayoutFragment> layout_enum(const Content& element, EngineContext& engine, Locator locator,
                                   const StyleCascade& styles, const RegionSequence& regions);
Result<LayoutFragment> layout_grid(const Content& element, EngineContext& engine, Locator locator,
                                   const StyleCascade& styles, const RegionSequence& regions);
Result<LayoutFragment> layout_table(const Content& element, EngineContext& engine, Locator locator,
                                    const StyleCascade& styles, const RegionSequence& regions);
// The four-column grids that bullet and numbered lists are laid out as.
Result<ResolvedGrid> list_to_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                  const StyleCascade& styles);
Result<ResolvedGrid> enum_to_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                  const StyleCascade& styles);
// The grid of a bullet or numbered list, kept by the list, its styles and its locator.
Result<std::shared_ptr<const ResolvedGrid>> list_grid_of(const Content& element, EngineContext& engine,
                                                         const Locator& locator, const StyleCascade& styles);
// Tests: whether a list laid out inside a cell measured for its columns keeps its layout
// (gives the previous setting), and how many list layouts were made so far.
bool list_keep_measured_layouts(bool on);
std::uint64_t lists_laid_out();
// Tests: whether lists' grids are kept (gives the previous setting), and how many were made.
bool list_keep_grids(bool on);
std::uint64_t list_grids_made();

}  // namespace setmark
