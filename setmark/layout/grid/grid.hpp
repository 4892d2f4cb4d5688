// Grid layout: grids, tables, bullet lists and numbered lists, all through the one grid
// layouter. The four routines fill their slots of the engine's routines table.
#pragma once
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

}  // namespace setmark
