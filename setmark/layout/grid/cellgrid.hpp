// The children of a grid or table element resolved into a cell grid.
#pragma once
#include "layout/grid/resolved_grid.hpp"
#include "library/foundations/context.hpp"

namespace setmark {

// At most this many cell positions and tracks per axis; beyond them resolution fails
// with a clear error instead of exhausting memory.
inline constexpr std::size_t kGridMaxCells = std::size_t(1) << 20;
inline constexpr std::size_t kGridMaxTracks = std::size_t(1) << 16;

// Places the cells (automatically in row-major order, or at their given column and row),
// fills every free position with an empty cell, and takes lines, header and footer.
// Each resolved cell's body is the cell element with its final position, fill,
// alignment, inset, stroke and breakability written into its fields.
Result<ResolvedGrid> grid_to_resolved_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                           const StyleCascade& styles);
Result<ResolvedGrid> table_to_resolved_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                            const StyleCascade& styles);
// Either of the two, by `table`.
Result<ResolvedGrid> grid_to_cellgrid(const Content& element, EngineContext& engine, const Locator& locator,
                                      const StyleCascade& styles, bool table);

}  // namespace setmark
