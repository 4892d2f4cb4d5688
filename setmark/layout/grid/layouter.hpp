// The working state of one grid layout and the steps of the grid layouter that its
// parts (rows, rowspans, repeated headers and footers, lines) share.
#pragma once
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "layout/flow/shared_log.hpp"
#include "layout/grid/resolved_grid.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/context.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "realize/memo_call.hpp"

namespace setmark {

// A row placed in the current region: a frame (maybe one piece of a row broken across
// regions) or a fractional row whose height is settled when the region is finished.
struct PlacedRow {
  bool fractional = false;
  Frame frame;
  std::size_t y = 0;
  bool is_last = true;
  Fraction fr{};
  std::size_t disambiguator = 0;
  // A kept repeated header row's frame with its footnotes left out, for a region after the
  // first that holds it.
  std::optional<Frame> without_notes;
};

struct RegionRowEntry {
  AbsLength height;
  std::size_t y = 0;
};

inline constexpr std::size_t kUnknownRegion = std::numeric_limits<std::size_t>::max();

struct PendingRowspan {
  std::size_t x = 0, y = 0;
  std::size_t disambiguator = 0;
  std::size_t rowspan = 0;  // tracks, gutters counted
  AbsLength column_offset;
  AbsLength row_offset;
  std::size_t start_region = kUnknownRegion;
  AbsLength start_region_full;
  std::vector<AbsLength> region_heights;
  std::optional<std::size_t> last_completed_row;
  bool unbreakable = false;
  // Laid out with the pieces of its last row: the frames drawn into their regions as those
  // were finished, and its frames once the row ended.
  std::size_t drawn = 0;
  std::shared_ptr<const std::vector<Frame>> laid;
};

// What the steps of a layout read of the regions beyond the one they were in: a resumable
// layout goes on from a state only over regions that answer these alike.
struct GridRegionReads {
  std::size_t far = 0;     // the furthest region whose height was read
  bool unbounded = false;  // a cell read later regions for another reason
  // A cell read the tallest of its regions from one on, which is known once the regions up
  // to `far` and the tallest of those after it are.
  bool beyond = false;
  std::vector<std::pair<std::size_t, AbsLength>> tallest;  // (region, the tallest from it on)
};

namespace flow {
class ResumableLayout;
}

// The resumable layouts of the cells of rows that span several regions, kept for the layouts
// of the same grid that go on from its earlier states: such a row measured and laid out again
// over other regions goes on from its cells' latest states that hold for them.
struct GridCellSessions {
  GridCellSessions() = default;
  GridCellSessions(const GridCellSessions&) = delete;
  GridCellSessions& operator=(const GridCellSessions&) = delete;
  ~GridCellSessions();
  // Puts `layout` first among the kept ones of cell (x, y), keeping `kKeptCellLayouts` at most.
  void keep(bool measuring, std::size_t y, std::size_t x, std::shared_ptr<flow::ResumableLayout> layout);

  // The rows found to span several regions, and whether their cells' layouts can go on from
  // a later state than their first: those that read later regions without telling which are
  // laid out whole again.
  std::map<std::size_t, bool> several;
  // The regions such a row took when it was first laid out whole, none once its cells laid out
  // grid rows of their own: a row over a few is laid out whole, through the memo, one over more
  // a region at a time in the layouts resumed after it.
  std::map<std::size_t, std::size_t> spans;
  // By measuring or laying out, row and column, the latest first: a rest compares the layout
  // it continues with one over other heights, region after region.
  std::map<std::tuple<bool, std::size_t, std::size_t>, std::vector<std::shared_ptr<flow::ResumableLayout>>> kept;
  // The earliest row any layout began each region with: the layouts of the rows before the
  // one `kCellSessionRegions` regions back are let go (a layout going back that far makes them
  // anew), so that what the grid keeps does not grow with its length.
  std::vector<std::size_t> region_rows;
  std::size_t held = 0;  // the layouts in `kept`
};
inline constexpr std::size_t kCellSessionRegions = 32;
// How many regions back the cells' layouts are kept (tests compare with all kept); gives the
// previous setting.
std::size_t grid_set_cell_session_regions(std::size_t regions);
// Notes that a layout of the grid began region `region` with row `y`.
void grid_cell_sessions_reached(GridCellSessions& sessions, std::size_t region, std::size_t y);
// The most cell layouts the grids held at once since the last reset (tests).
std::size_t grid_cell_sessions_peak();
void grid_cell_sessions_peak_reset();

// An auto row spanning several regions laid out a region at a time, through its cells' kept
// resumable layouts: measured only as far as the region being laid out needs, so that a
// layout resumed in the middle of the row goes on from there.
struct GridRowPieces {
  struct Cell {
    std::size_t x = 0;
    AbsLength width, dx;
    std::shared_ptr<flow::ResumableLayout> measure, layout;
    // In a kept state, the layouts it had while they live on elsewhere.
    std::weak_ptr<flow::ResumableLayout> measure_seen, layout_seen;
    // A cell without a resumable layout is measured and laid out whole: its frames, and how
    // far its layout read its regions (the largest value where it cannot tell).
    bool whole = false;
    std::shared_ptr<const std::vector<Frame>> measured, laid;
    std::size_t laid_far = 0;
    bool laid_beyond = false;
    // A cell spanning rows that ends in this one: its first row, and the height its rows
    // above take in the row's first region (its first region is as much taller).
    std::size_t origin_y = 0;
    bool spans_rows = false;
    AbsLength covered;
    // A rowspan whose rows began in earlier regions: its heights there and its first region's
    // full height. Its frames for them come first, before the row's own.
    std::vector<AbsLength> earlier;
    AbsLength earlier_full;
  };
  std::size_t y = 0;
  std::size_t begun = 0;  // the grid's region the row starts in
  std::size_t next = 0;   // the next piece to place
  // The grid's regions as the row began: the measurement's and the heights the pieces fill.
  std::shared_ptr<const RegionSequence> start;
  AbsLength taken;  // the repeated header and footer the regions after the first lose
  bool repeats = false;
  bool has_fr = false;
  bool warned = false;  // a later piece taller than its region was warned of
  // The tallest measured frame of each piece so far, the most frames a cell's measurement
  // gave, and whether all measurements are finished. Kept states share the heights the
  // row's layout adds after them.
  RegionHeights measured;
  bool ended = false;
  std::vector<Cell> cells;
  // The regions the cells were last laid out over and how many of their heights were final
  // then (those stay as the row goes on); none in a kept copy. `laid_stale` while the cells'
  // layouts are to be made again over them.
  std::shared_ptr<RegionSequence> laid;
  std::size_t laid_final = 0;
  bool laid_stale = true;
  // False in a copy whose layouts are another's.
  bool live = false;
};

// The hash of a row and disambiguator.
struct RowKeyHash {
  std::size_t operator()(const std::pair<std::size_t, std::size_t>& k) const {
    return std::hash<std::size_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
  }
};

// A repeated header's or footer's rows as laid out for one region.
struct GridKeptRows;

struct GridLayoutState {
  RegionSequence regions;
  std::vector<AbsLength> column_widths;
  std::vector<PlacedRow> region_rows;
  std::vector<Frame> finished_frames;
  std::vector<std::vector<RegionRowEntry>> finished_row_lists;
  std::vector<PendingRowspan> pending_rowspans;
  const ResolvedGrid* grid = nullptr;
  StyleCascade styles;
  Span span = Span::detached();
  AbsLength width;
  std::size_t unbreakable_rows_remaining = 0;
  Size initial_size;
  AbsLength header_height;
  AbsLength footer_height;
  bool right_to_left = false;
  bool footer_placed_at_finish = false;  // the footer rows being placed close this region
  bool wider_than_region = false;        // its columns could not be narrowed to the region
  bool cells_fit = true;                 // every cell measured took no more than its column, drawing inside it
  // The frames of the single-row cells of auto row `measured_row` as its measurement laid
  // them out (one region each), by column; a cell that filled the row's height is placed
  // as it was measured instead of being laid out again.
  std::size_t measured_row = std::numeric_limits<std::size_t>::max();
  std::vector<std::optional<Frame>> measured_cells;
  // The cells of that row measured over several regions through their kept layouts, by
  // column: a cell whose frames fill the row's heights is placed as measured, and the layout
  // it was measured by goes on as its own.
  struct MeasuredLayout {
    std::vector<Frame> frames;
    std::shared_ptr<flow::ResumableLayout> layout;
  };
  std::vector<std::optional<MeasuredLayout>> measured_layouts;
  // The heights of auto rows without rowspans measured kept together, by row and
  // disambiguator: their cells take their natural heights in their widths alone, and a
  // row group (a repeated header or footer) is measured first and then laid out.
  flow::SharedLog<std::pair<std::size_t, std::size_t>, std::vector<AbsLength>, RowKeyHash> kept_row_heights;
  // Whether a finished region holds the repeated header or footer: the footnotes of its
  // later repetitions are left out, each note being given where the rows first stand.
  bool header_shown = false;
  bool footer_shown = false;
  // Noted when a resumable layout runs this state.
  GridRegionReads* reads = nullptr;
  // Kept by a resumable layout and the layouts resumed from it.
  std::shared_ptr<GridCellSessions> cell_sessions;
  // The row being laid out a region at a time.
  std::optional<GridRowPieces> row_pieces;
  // What the repeated header's layouts in every region share: the key of its cells, tracks and
  // styles and their locators' resolution, once found.
  std::optional<std::pair<u128, u128>> header_keys, footer_keys;
  // The footer's rows as kept when the current region's footer was measured, for its
  // disambiguator: the region's finish lays them out.
  std::shared_ptr<const GridKeptRows> footer_rows;
  std::size_t footer_rows_for = 0;
};
// A state resumed over regions whose backlog from its current region on is the one it holds:
// the row it is laying out takes them for its own later regions.
void grid_row_pieces_resumed(GridLayoutState& s);
// Whether long auto rows of resumable layouts are laid out a region at a time (tests compare
// both ways); gives the previous setting.
bool set_grid_rows_by_region(bool on);
// Notes a row (or a cell spanning rows) laid out whole over `regions` regions.
void grid_note_row_regions(std::size_t regions);
// A state kept to go on from: the row it is laying out holds its cells' layouts no longer.
void grid_row_pieces_kept(GridLayoutState& s);
// Notes that region `region + count - 1` was read (its cells took `count` regions from
// `region`), or that later regions but the last (which a resumed layout has alike) were read
// for another reason.
void grid_note_region_reads(const GridLayoutState& s, std::size_t count, bool later);
// As `grid_note_region_reads`, for a cell whose reads of later regions `later` collected: one
// that read only the tallest of them is noted as such.
void grid_note_cell_reads(const GridLayoutState& s, std::size_t count, const LaterRegionReads& later);

GridLayoutState grid_layout_state_new(const ResolvedGrid& grid, const RegionSequence& regions,
                                      const StyleCascade& styles, Span span);
// Lays the whole grid out: one frame per region used.
Result<LayoutFragment> grid_layouter_run(GridLayoutState state, EngineContext& engine);

// Steps shared by the parts of the layouter.
using GridStep = Result<void>;

// A grid layout between its rows: the state, the grid it lays out (its own copy when an
// oversized header or footer is laid out once) and the next row. A copy continues alike.
struct GridRun {
  GridLayoutState s;
  std::shared_ptr<const ResolvedGrid> plain;
  std::size_t y = 0;
  bool header_repeated = false;
  bool footer_repeated = false;
  bool decorates = false;  // any cell or line draws
};
// Columns sized, repeated parts settled: the run stands before its first row.
GridStep grid_run_begin(GridRun& run, EngineContext& engine);
// Lays out row `run.y` (a repeated header or footer as a whole) and moves on.
GridStep grid_run_row(GridRun& run, EngineContext& engine);
inline bool grid_run_rows_done(const GridRun& run) {
  return run.y >= run.s.grid->rows.size() && !run.s.row_pieces;
}
// Finishes the last region and the rowspans still open.
GridStep grid_run_end(GridRun& run, EngineContext& engine);
// The lines and fills of finished region `i`, into `frame`.
void grid_run_decorate(const GridRun& run, Frame& frame, std::size_t i, bool last_region);

// Rows measured together: (row, height) and their sum.
struct RowGroup {
  std::vector<std::pair<std::size_t, AbsLength>> rows;
  AbsLength total;
};

// What measuring an auto row answers: its heights per region, or that it should start in
// the next region.
struct RowDefer {};
using AutoRowHeights = std::variant<std::vector<AbsLength>, RowDefer>;

// Sizes the columns and sets `width`; a grid whose cells, tracks, styles and region width and
// height were measured before takes the widths kept then.
GridStep grid_measure_columns(GridLayoutState& s, EngineContext& engine);
// The grid's columns alone, as a frame as wide as the grid that holds no rows, for a list in
// a cell measured for its width (`grid_lists_columns_alone`); none when a cell takes more
// than its column or draws past it, or the grid is wider than its region: what the rows draw
// might reach past the grid.
Result<std::optional<Frame>> grid_columns_alone_frame(GridLayoutState& s, EngineContext& engine);
// Tests: turns the kept column widths on or off (gives the previous setting), and counts the
// column measurements laid out anew rather than kept.
bool grid_keep_measured_columns(bool on);
std::uint64_t grid_columns_measured();
// Tests: counts the heights worked out for the regions the pieces of long rows are laid out over.
std::uint64_t grid_piece_heights_made();
// Whether cells whose measured frames fill their row over several regions are placed as
// measured (tests compare both ways; gives the previous setting), and how many were so far.
bool grid_place_measured_layouts(bool on);
std::uint64_t grid_measured_layouts_placed();
// How many cells' resumable layouts were begun from their start, for tests of their work.
std::uint64_t grid_cell_sessions_made();
GridStep grid_layout_row(GridLayoutState& s, std::size_t y, EngineContext& engine, std::size_t disambiguator);
Result<AutoRowHeights> grid_measure_auto_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                             std::size_t y, bool may_defer, std::size_t unbreakable_left,
                                             const RowGroup* context);
Result<Frame> grid_layout_single_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     AbsLength height, std::size_t y);
GridStep grid_finish_region(GridLayoutState& s, EngineContext& engine, bool last);
void grid_push_frame_row(GridLayoutState& s, Frame frame, std::size_t y, bool is_last);
void grid_push_finished_region(GridLayoutState& s, Frame frame, std::vector<RegionRowEntry> rows);
// Another region follows that differs from the current one as it would be when empty.
bool grid_may_progress(const GridLayoutState& s);

// Rowspans.
Result<RowGroup> grid_measure_row_group(GridLayoutState& s, std::size_t start, std::optional<std::size_t> fixed,
                                        AbsLength base, EngineContext& engine, std::size_t disambiguator);
// The heights a breakable rowspan still needs from an auto row that is not its last, over
// gutter rows: what the rows after it give is found by simulating them.
struct RowspanAside {
  std::vector<AbsLength> needed;  // per region from the current one
  std::size_t last_row = 0;
};
// The rowspan's part in the heights of auto row y: joined to `heights`, or put into `aside`.
GridStep grid_measure_rowspan_in_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     std::size_t px, std::size_t py, std::size_t y, bool may_defer,
                                     std::size_t unbreakable_left, const RowGroup* context,
                                     std::vector<AbsLength>& heights, std::vector<RowspanAside>& aside,
                                     bool& defer);
// Settles the heights of auto row y with the rowspans put aside for it: the rows after it up
// to the last of those rowspans are simulated over the regions to come, and the row grows by
// what they do not give.
GridStep grid_simulate_rowspans(GridLayoutState& s, EngineContext& engine, std::size_t y,
                                std::size_t unbreakable_left, const RowGroup* context,
                                std::vector<AbsLength>& heights, const std::vector<RowspanAside>& aside);
// The regions a rowspan simulation walks: the regions, the repeated header and footer of the
// current one, the height the simulated rows take, the latest gutter row's height and the
// region's index among the grid's regions.
struct RowspanSimulation {
  RegionSequence regions;
  AbsLength header, footer;
  AbsLength height;
  AbsLength gutter;
  std::size_t index = 0;
};
// Moves the simulation to the next region, its repeated header and footer measured there; a
// gutter row that ended the region leaves it.
GridStep grid_simulate_next_region(RowspanSimulation& sim, GridLayoutState& s, EngineContext& engine);
// Collects the heights of one placed row into the pending rowspans and lays out those that
// are complete, into the region frame being built.
GridStep grid_rowspans_on_row(GridLayoutState& s, EngineContext& engine, std::size_t u, AbsLength height,
                              AbsLength offset, bool is_last, Frame& building,
                              const std::vector<RegionRowEntry>& rows_so_far);
GridStep grid_layout_rowspan(GridLayoutState& s, const PendingRowspan& r, Frame* building,
                             const std::vector<RegionRowEntry>* rows_so_far, EngineContext& engine);
// Whether the cell spanning rows from (px, py) may go with the pieces of auto row y, its last:
// the only rowspan open, breakable, its rows in the current region, or all in earlier ones and none in it.
bool grid_rowspan_may_go_as_pieces(const GridLayoutState& s, std::size_t px, std::size_t py, std::size_t y);
// Tests: counts the frames of cells spanning rows measured or laid out over all their regions.
std::uint64_t grid_rowspan_frames_whole();
// Tests: counts the rowspan deferrals that read their regions only as far as they needed.
std::uint64_t grid_rowspan_deferral_reads_cut();
// The record of the rowspan starting at (x, y), none once it is laid out.
PendingRowspan* grid_find_rowspan(GridLayoutState& s, std::size_t x, std::size_t y);
// The height the rows from `py` to `end` placed in the current region take.
AbsLength grid_rowspan_covered(const GridLayoutState& s, std::size_t py, std::size_t end);
// Places frame `i` of rowspan `r` into `target`, the frame of its region whose rows are `rows`;
// gives where it went down.
AbsLength grid_rowspan_place(const GridLayoutState& s, const PendingRowspan& r, std::size_t i, Frame& target,
                             const std::vector<RegionRowEntry>* rows, Frame f);
// A rowspan whose rows took no room (auto rows with nothing of their own, as a cell of placed
// content alone) was given no region: it goes into `region`, where its first row would stand
// after `rows` (the rows placed there), so that nothing it holds is lost.
void grid_rowspan_into_region(PendingRowspan& p, std::size_t region, const std::vector<RegionRowEntry>& rows);
void heights_subtract_from_end(std::vector<AbsLength>& heights, AbsLength amount);
// Raises heights[i] to h; i one past the end appends h.
void heights_raise(std::vector<AbsLength>& heights, std::size_t i, AbsLength h);

// Repeated headers and footers.
GridStep grid_layout_header(GridLayoutState& s, std::size_t end, EngineContext& engine, std::size_t disambiguator);
GridStep grid_prepare_footer(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator);
// The repeated header's or footer's height for `disambiguator`, from its kept rows where they
// read no region, else measured with rows relative to the region resolved against `base`.
Result<AbsLength> grid_header_height(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     AbsLength base);
Result<AbsLength> grid_footer_height(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     AbsLength base);
// Lays the repeated footer out in the current region, whose room for it it takes back.
GridStep grid_layout_footer(GridLayoutState& s, EngineContext& engine);
// The orphan check and footer placement before a region is finished.
GridStep grid_finish_repeated(GridLayoutState& s, EngineContext& engine);
// Tests: turns the keeping of a repeated header's rows as laid out for a region on or off
// (gives the previous setting), and counts the headers whose rows were laid out anew.
bool grid_keep_header_rows(bool on);
std::uint64_t grid_header_layouts();
// As those, for a repeated footer (counted at its measurement and at its layout).
bool grid_keep_footer_rows(bool on);
std::uint64_t grid_footer_layouts();
// Leaves the footnotes of a repetition of the header or footer out of its row's frame.
void grid_drop_notes(Frame& frame);
// Feeds a track's sizing to a key.
void grid_hash_track(Hasher128& h, const TrackSize& t);
// Notes that `n` grid rows were laid out on this thread (rows kept from an earlier layout).
void grid_note_rows_laid(std::size_t n);
// Whether columns are being measured on this thread (warnings are left to the layout).
bool grid_measuring_columns();

// Lines and fills of a finished region, put in front of its items.
void grid_region_decorate(const GridLayoutState& s, Frame& frame, const std::vector<RegionRowEntry>& rows,
                          bool last_region);
// Whether any cell has a fill or a stroke, or any line a stroke: without, no region has
// anything to decorate.
bool grid_draws_decoration(const ResolvedGrid& g);

// Helpers.
AbsLength grid_track_resolve(const GridLayoutState& s, const TrackSize& t, AbsLength base);
// The width of a cell starting at column x spanning `colspan` content columns.
AbsLength grid_cell_width(const GridLayoutState& s, std::size_t x, std::size_t colspan);
// Columns in placement order with their offsets from the left edge.
std::vector<std::pair<std::size_t, AbsLength>> grid_column_offsets(const GridLayoutState& s);
bool grid_in_repeated_header(const GridLayoutState& s, std::size_t y);
// The full height of the tallest region to come, the current one included.
AbsLength grid_tallest_region(const GridLayoutState& s);
// The span of the first cell starting in rows [from, to) that has one, else the grid's.
Span grid_rows_span(const GridLayoutState& s, std::size_t from, std::size_t to);
// Rows placed in a region that cannot hold them and that no later region would hold better.
void grid_warn_overflow(const GridLayoutState& s, EngineContext& engine, std::size_t from, std::size_t to);
bool grid_in_repeated_footer(const GridLayoutState& s, std::size_t y);
inline AbsLength nan_zero(AbsLength a) { return std::isnan(a.v) ? AbsLength(0.0) : a; }

}  // namespace setmark
