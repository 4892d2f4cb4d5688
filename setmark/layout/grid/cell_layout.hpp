// How the grid layouter lays one cell out: through the flow layout, with the cell's own
// locator split by the disambiguator of repeated rows. Tests put their own layouter here.
#pragma once
#include <cstddef>
#include <vector>

#include "layout/flow/drawn.hpp"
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

// What sizing a column reads of each frame of a cell laid out in a measuring region: its width
// and how far across what it draws reaches (its top and bottom are left at 0).
struct CellMeasure {
  AbsLength width;
  DrawnReach reach;
};

// The cell laid out in `regions` to size its column (disambiguator 0): the sizes are kept, not
// the layouts they were read from, nor the layouts inside them, but for those that asked the
// introspector nothing inside a measurement that did (`MemoProvisional`): the next pass measures
// it again and finds them.
Result<std::vector<CellMeasure>> grid_measure_cell_frames(const ResolvedCell& cell, EngineContext& engine,
                                                          const StyleCascade& styles, const RegionSequence& regions);
// In one region that neither expands nor breaks (as columns are measured), a measurement whose
// layout read nothing of the region's height (`MemoNote::ReadsRegionHeight`) is kept under the
// width alone and serves every height.
// Tests: turns the keeping of such nested layouts on or off (gives the previous setting).
bool grid_keep_measured_nested(bool on);
// Tests: turns the measurements kept for any height on or off (gives the previous setting), and
// counts the cells laid out to be measured so.
bool grid_keep_measures_of_any_height(bool on);
std::uint64_t grid_cell_frames_measured();

// A cell measured in a width needs of a list inside it only its width, its columns', when its
// rows draw inside them: the list is given its columns alone (`grid_columns_alone_frame`),
// unless the cell's layout reads a region's height beside sizing its lists' columns (what
// follows a list is placed in the room it leaves): the cell is then laid out again whole, the
// warnings of the first layout dropped.
// Whether a list laid out now may be given its columns alone, and the note that one was, with
// the reads of a height noted in sizing its columns.
bool grid_lists_columns_alone();
void grid_list_given_columns_alone(std::uint64_t sizing_reads);
// Tests: turns the lists given their columns alone on or off (gives the previous setting),
// and counts them and the measurements laid out again whole.
bool grid_keep_lists_columns_alone(bool on);
std::uint64_t grid_lists_given_columns_alone();
std::uint64_t grid_measures_laid_again();

// A cell measured in `regions` (an auto row's height): like `layout_grid_cell`, except that a
// measurement of n frames, with more regions to follow, is kept under the first n regions alone
// and found again when only the regions after them differ (a breakable structure is laid out
// again from its start for every page, and the pages further on change their heights). A
// layout that ends within its first n regions depends on the regions after them only through
// their being there and the height they repeat (a line kept with the next ones looks at it; the
// key holds it), unless it read their heights for another reason
// (`memo_note_reads_later_regions`). One that read the regions right after those it filled (a
// line kept with the next ones) or the tallest of the regions after them (a grid's) is kept
// under the regions it read, with that tallest height, when more regions follow them.
Result<LayoutFragment> grid_measure_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                         const StyleCascade& styles, const RegionSequence& regions);

// Tests: turns the first-regions measurements on or off (gives the previous setting), and counts
// the measurements found under their first region, and those of several frames found under
// their first regions.
bool grid_keep_first_region_measures(bool on);
// Tests: whether a measurement that looked at the repeated height is kept (gives the previous).
bool grid_keep_repeated_height_measures(bool on);
// Tests: whether a measurement that read regions after those it filled is kept under the
// regions it read (gives the previous).
bool grid_keep_read_ahead_measures(bool on);
std::uint64_t grid_first_region_measure_hits();
std::uint64_t grid_several_region_measure_hits();

// Whether cells are laid out by the flow layout (no test put its own layouter here).
bool grid_cells_laid_out_by_flow();

// Replaces the cell layouter; null restores the flow layout. Returns the previous one.
GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter);

}  // namespace setmark
