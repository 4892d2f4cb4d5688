#include "layout/grid/layouter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "layout/flow/drawn.hpp"
#include "layout/flow/flow_internal.hpp"
#include "layout/grid/cell_layout.hpp"
#include "realize/memo_call.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/text/text_style.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

bool is_footnote(const Content& element) { return flow::footnote_kind().is(element); }

bool is_gutter_row(const GridLayoutState& s, std::size_t y) { return resolved_grid_is_gutter(*s.grid, y); }

AbsLength sum(const std::vector<AbsLength>& v) {
  AbsLength t(0.0);
  for (AbsLength a : v) t = scalar_add(t, a);
  return nan_zero(t);
}

// The cell starting at (x, y) whose origin column is x, with its origin row.
const ResolvedCell* cell_starting_in_column(const GridLayoutState& s, std::size_t x, std::size_t y,
                                            std::size_t& origin_y) {
  auto parent = resolved_grid_parent_cell(*s.grid, x, y);
  if (!parent || parent->first != x) return nullptr;
  origin_y = parent->second;
  return resolved_grid_entry(*s.grid, parent->first, parent->second);
}

RegionSequence measure_regions(const GridLayoutState& s, AbsLength width, std::size_t unbreakable_left) {
  // Kept together, or in the only region there is: a cell takes its natural height, and a
  // row taller than the region overflows it instead of being cut to the region.
  if (unbreakable_left != 0 || (s.regions.backlog.empty() && !s.regions.last)) {
    AbsLength inf(std::numeric_limits<double>::infinity());
    RegionSequence r = region_single({width, inf}, s.regions.expand);
    r.full = inf;
    return r;
  }
  RegionSequence r = s.regions;
  r.size.x = width;
  bool repeats = (s.grid->header && s.grid->header->repeated) || (s.grid->footer && s.grid->footer->repeated);
  if (repeats) {
    AbsLength hf = scalar_add(s.header_height, s.footer_height);
    r.backlog = r.backlog.changed(heights_less(hf));
    if (r.last) r.last = scalar_sub(*r.last, hf);
  }
  return r;
}

bool frame_has_items(const Frame& f) { return frame_entry_count(f) != 0; }

// How many layouts over other regions each cell of a row keeps.
constexpr std::size_t kKeptCellLayouts = 3;

// The cells' resumable layouts begun from their start.
std::atomic<std::uint64_t> g_cell_sessions_made{0};
// Whether cells are placed as measured over several regions, and how many were.
std::atomic<bool> g_place_measured_layouts{true};
std::atomic<std::uint64_t> g_measured_layouts_placed{0};
// The cells' layouts the grids' sessions hold, and the most at once.
std::atomic<std::size_t> g_cell_sessions_held{0}, g_cell_sessions_peak{0};
std::atomic<std::size_t> g_cell_session_regions{kCellSessionRegions};

void cell_sessions_held_add(std::size_t n) {
  const std::size_t held = g_cell_sessions_held.fetch_add(n, std::memory_order_relaxed) + n;
  std::size_t peak = g_cell_sessions_peak.load(std::memory_order_relaxed);
  while (peak < held && !g_cell_sessions_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}

// Rows being measured or laid out whole on this thread: a grid in their cells is laid out to its
// end at each of their layouts, so its own long rows gain nothing by going a region at a time.
thread_local std::size_t t_whole_rows = 0;

// The regions a row must span to be laid out a region at a time: over fewer, its pieces' sessions
// and states cost more than laying it out whole again.
constexpr std::size_t kPiecesAtLeast = 8;

// The regions a row whose cells lay out short grid rows of their own (a noted list in a long
// cell) must span to be laid out a region at a time: each piece lays out again the rows of those
// grids in its region, which costs more than laying out a shorter row whole.
constexpr std::size_t kPiecesWithGridsAtLeast = 64;

// The grid rows laid out on this thread so far, and the long ones among them (laid out whole
// over `kPiecesAtLeast` regions or more, or as pieces). A row whose cells lay out long rows of
// grids of their own (a long item of a nested list) is laid out whole, since those rows would be
// laid out again from their starts for each of its pieces; one whose cells lay out only short
// ones is laid out whole unless it spans `kPiecesWithGridsAtLeast` regions.
thread_local std::size_t t_grid_rows_laid = 0;
thread_local std::size_t t_long_rows_laid = 0;

// Counts itself into a thread's count of layouts under way while it lives.
class ScopeCount {
 public:
  explicit ScopeCount(std::size_t& count) : count_(count) { ++count_; }
  ~ScopeCount() { --count_; }
  ScopeCount(const ScopeCount&) = delete;
  ScopeCount& operator=(const ScopeCount&) = delete;

 private:
  std::size_t& count_;
};

// A fresh resumable layout of the cell over `regions`, counted; of inline content alone only
// where `inline_too`.
Result<std::unique_ptr<flow::ResumableLayout>> fresh_cell_layout(EngineContext& engine, const ResolvedCell& cell,
                                                                 const StyleCascade& styles,
                                                                 const RegionSequence& regions, bool inline_too) {
  g_cell_sessions_made.fetch_add(1, std::memory_order_relaxed);
  flow::InlineFlowSessionsHere here(inline_too);
  return flow::flow_resumable_entry(engine, cell.body, cell.locator, styles, regions);
}

// Cell (x, y) over `regions`, measured or laid out, through its kept resumable layout gone on
// from its latest state that holds for them, or a fresh one; nothing where the grid keeps
// none or the cell cannot be laid out so. What it read is noted in the grid's reads.
Result<std::optional<LayoutFragment>> cell_through_session(GridLayoutState& s, EngineContext& engine,
                                                           const ResolvedCell& cell, std::size_t x, std::size_t y,
                                                           bool measuring, const RegionSequence& regions) {
  using None = std::optional<LayoutFragment>;
  if (!s.cell_sessions || !s.reads || !grid_cells_laid_out_by_flow()) return None{};
  auto row = s.cell_sessions->several.find(y);
  if (row == s.cell_sessions->several.end() || !row->second) return None{};
  const std::tuple<bool, std::size_t, std::size_t> key{measuring, y, x};
  auto& kept = s.cell_sessions->kept;
  std::unique_ptr<flow::ResumableLayout> layout;
  std::vector<std::shared_ptr<flow::ResumableLayout>>& variants = kept[key];
  // The one that goes on from the furthest state; a measurement kept as the cell's layout goes
  // on over regions it filled.
  for (const auto& v : variants) {
    auto resumed = v->resume(regions);
    if (!resumed && !measuring) resumed = v->resume_filling(regions);
    if (resumed && (!layout || resumed->shared() > layout->shared())) layout = std::move(resumed);
  }
  if (!layout) {
    // Inside rows laid out whole, a cell of inline content alone goes on from its states too.
    auto fresh = fresh_cell_layout(engine, cell, s.styles, regions, t_whole_rows > 0);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (!*fresh) return None{};
    layout = std::move(*fresh);
  }
  if (auto r = layout->extend(engine, std::numeric_limits<std::size_t>::max()); !r)
    return std::unexpected(std::move(r.error()));
  const std::size_t far = layout->reads_far();
  if (far == std::numeric_limits<std::size_t>::max()) {
    grid_note_region_reads(s, 0, true);
    // It can go on from its first state only: the row's cells are laid out whole again.
    row->second = false;
  } else {
    grid_note_region_reads(s, far + 1, false);
    // The measuring regions after those read are the grid's, each less the same height.
    if (measuring && layout->reads_beyond()) s.reads->beyond = true;
  }
  LayoutFragment out;
  out.frames = layout->frames();
  s.cell_sessions->keep(measuring, y, x, std::shared_ptr<flow::ResumableLayout>(std::move(layout)));
  return None{std::move(out)};
}

}  // namespace

namespace {

// Auto columns wider than their fair share of `available` are set to it.
void shrink_by_fair_shares(GridLayoutState& s, const std::vector<std::size_t>& auto_columns, AbsLength available) {
  double last_fair = -std::numeric_limits<double>::infinity();
  AbsLength redistributable = available;
  std::size_t n = auto_columns.size();
  std::vector<bool> kept(s.column_widths.size(), false);
  AbsLength fair(0.0);
  while (n > 0) {
    fair = scalar_div(redistributable, double(n));
    bool taken = false;
    for (std::size_t x : auto_columns) {
      AbsLength w = s.column_widths[x];
      if (!kept[x] && last_fair < w.v && w.v <= fair.v) {
        kept[x] = true;
        redistributable = scalar_sub(redistributable, w);
        --n;
        taken = true;
      }
    }
    if (!taken || n == 0) break;
    last_fair = fair.v;
  }
  for (std::size_t x : auto_columns)
    if (s.column_widths[x].v > fair.v) s.column_widths[x] = fair;
}

// Grids laid out while another grid measures its columns (in no width, or in one region of
// the page's height): they are laid out again at their final width and in their own
// regions, and only that layout warns.
thread_local std::size_t t_measuring_columns = 0;

// The cell's horizontal inset: the sum of its left and right absolute parts and of their
// ratios; none when it is not a cell of its own (a list's or a test's).
std::pair<AbsLength, double> cell_inset(const ResolvedCell& cell, const StyleCascade& styles) {
  const TableElementKind* kind = table_element_kind_of(cell.body);
  std::optional<std::uint8_t> id = kind ? kind->field("inset") : std::nullopt;
  if (!id) return {AbsLength(0.0), 0.0};
  ScriptValue inset = element_field_in_chain(*kind, cell.body, *id, styles);
  if (inset.is<AutoValue>()) return {AbsLength(0.0), 0.0};
  Sides<Relative> sides = value_as_rel_sides(std::move(inset));
  AbsLength abs(0.0);
  double ratio = 0;
  for (std::size_t i : {0u, 2u}) {
    if (!sides[i]) continue;
    abs = scalar_add(abs, nan_zero(resolve_length(sides[i]->abs, styles)));
    ratio += sides[i]->rel.v.v;
  }
  return {abs, ratio};
}

// How wide the cell laid out in no width at all, as `f`, must be to hold what it draws: a
// frame never reports what runs past its region, so the drawn reach counts, with the
// cell's inset around it.
AbsLength cell_floor(const ResolvedCell& cell, const StyleCascade& styles, const CellMeasure& f) {
  const DrawnReach& reach = f.reach;
  if (!reach.any || reach.right <= reach.left) return f.width;
  auto [abs, ratio] = cell_inset(cell, styles);
  double held = (reach.right - reach.left + abs.v) / (ratio < 1 ? 1 - ratio : 1);
  return nan_zero(scalar_max(f.width, AbsLength(held)));
}

// A cell as its column was measured: the column it counts in and its span, the height it
// is measured in, the width it took beyond the other columns of its span, whether it drew
// past its frame, and its floor once asked for: what it draws when laid out in no width at
// all (its longest word, its widest picture), with its inset, beyond the floors of the
// other columns of its span.
struct MeasuredCell {
  const ResolvedCell* cell = nullptr;
  std::size_t x = 0, px = 0, end = 0;
  AbsLength height;
  AbsLength took;
  bool spills = false;
  std::optional<AbsLength> floor;
};

// The narrowest column x is known to be: a relative column its width, another the largest
// floor known of its cells.
AbsLength known_floor(const GridLayoutState& s, const std::vector<MeasuredCell>& cells, std::size_t x) {
  if (s.grid->cols[x].kind == TrackSize::Kind::Relative) return s.column_widths[x];
  AbsLength w(0.0);
  for (const MeasuredCell& m : cells)
    if (m.x == x && m.floor) scalar_max_assign(w, *m.floor);
  return w;
}

// Sets the floor of `m` from `f`, the cell laid out in no width.
void set_floor(const GridLayoutState& s, const std::vector<MeasuredCell>& cells, MeasuredCell& m,
               const CellMeasure& f) {
  AbsLength others(0.0);
  for (std::size_t c = m.px; c < m.end; ++c)
    if (c != m.x) others = scalar_add(others, known_floor(s, cells, c));
  m.floor = nan_zero(scalar_sub(cell_floor(*m.cell, s.styles, f), others));
}

// Lays `m` out in no width and sets its floor.
GridStep measure_floor(const GridLayoutState& s, EngineContext& engine, std::vector<MeasuredCell>& cells,
                       MeasuredCell& m) {
  ScopeCount measuring(t_measuring_columns);
  RegionSequence rs = region_single({AbsLength(0.0), m.height}, {false, false});
  auto frames = grid_measure_cell_frames(*m.cell, engine, s.styles, rs);
  if (!frames) return std::unexpected(std::move(frames.error()));
  AbsLength least(0.0);
  for (const CellMeasure& f : *frames) {
    set_floor(s, cells, m, f);
    scalar_max_assign(least, *m.floor);
  }
  m.floor = least;
  return {};
}

// One measured cell laid out `width` wide, as `f`: what it takes of column x beyond the
// other columns of its span (their widths in `widths`), and its floor too when `width` is 0.
void take_measured(const GridLayoutState& s, std::vector<MeasuredCell>& cells, MeasuredCell m, const CellMeasure& f,
                   const std::vector<AbsLength>& widths, AbsLength width) {
  AbsLength others(0.0);
  for (std::size_t c = m.px; c < m.end; ++c)
    if (c != m.x) others = scalar_add(others, widths[c]);
  m.took = nan_zero(scalar_sub(f.width, nan_zero(others)));
  const DrawnReach& reach = f.reach;
  m.spills = reach.any && (reach.left < -1e-6 || reach.right > f.width.v + 1e-6);
  if (width.v == 0) set_floor(s, cells, m, f);
  cells.push_back(m);
}

// The column a cell spanning `px` to `end` counts in when its span holds fraction columns and
// no auto column: the last fraction column of its span. Other spanning cells count in an
// auto column, single cells in their own.
std::optional<std::size_t> spanning_fraction_column(const ResolvedGrid& g, std::size_t px, std::size_t end) {
  if (end - px < 2) return std::nullopt;
  std::optional<std::size_t> last;
  for (std::size_t c = px; c < end; ++c) {
    if (g.cols[c].kind == TrackSize::Kind::Auto) return std::nullopt;
    if (g.cols[c].kind == TrackSize::Kind::Fraction) last = c;
  }
  return last;
}

// Calls `f(cell, px, end, x)` for each cell that spans fraction columns and no auto column,
// x being the column it counts in.
template <class F>
GridStep for_spanning_fraction_cells(const ResolvedGrid& g, F&& f) {
  for (std::size_t y = 0; y < g.rows.size(); ++y)
    for (std::size_t px = 0; px < g.cols.size(); ++px) {
      const ResolvedCell* cell = resolved_grid_entry(g, px, y);
      if (!cell) continue;
      std::size_t end = std::min(px + resolved_grid_effective_span(g, cell->colspan), g.cols.size());
      if (auto x = spanning_fraction_column(g, px, end))
        if (auto r = f(*cell, px, end, *x); !r) return r;
    }
  return {};
}

// Lays the cell out `width` wide and measures its widest frame into `cells` as column x of
// its span from `px` to `end` (`take_measured`); false when it gave no frame.
Result<bool> measure_widest(const GridLayoutState& s, EngineContext& engine, const ResolvedCell& cell,
                            std::size_t x, std::size_t px, std::size_t end, AbsLength width,
                            const std::vector<AbsLength>& widths, std::vector<MeasuredCell>& cells) {
  RegionSequence rs = region_single({width, s.regions.full}, {false, false});
  auto frames = grid_measure_cell_frames(cell, engine, s.styles, rs);
  if (!frames) return std::unexpected(std::move(frames.error()));
  if (frames->empty()) return false;
  const CellMeasure* widest = &frames->front();
  for (const CellMeasure& f : *frames)
    if (f.width.v > widest->width.v) widest = &f;
  MeasuredCell m;
  m.cell = &cell;
  m.x = x;
  m.px = px;
  m.end = end;
  m.height = s.regions.full;
  take_measured(s, cells, m, *widest, widths, width);
  return true;
}

// Sets `widths[x]` of each fraction column to the width its cells take when laid out
// `width` wide (the widest of them; in no width, their floors), as auto columns are
// measured; the cells join `cells`. A cell spanning fraction columns counts in the last of
// them, beyond what the other columns of its span take.
GridStep measure_fraction_columns(const GridLayoutState& s, EngineContext& engine,
                                  const std::vector<std::size_t>& columns, AbsLength width,
                                  std::vector<AbsLength>& widths, std::vector<MeasuredCell>& cells) {
  auto taken = [&] { return width.v == 0 ? *cells.back().floor : cells.back().took; };
  const ResolvedGrid& g = *s.grid;
  ScopeCount measuring(t_measuring_columns);
  for (std::size_t x : columns) {
    AbsLength w(0.0);
    for (std::size_t y = 0; y < g.rows.size(); ++y) {
      const ResolvedCell* cell = resolved_grid_entry(g, x, y);
      if (!cell || resolved_grid_effective_span(g, cell->colspan) != 1) continue;
      auto measured = measure_widest(s, engine, *cell, x, x, x + 1, width, widths, cells);
      if (!measured) return std::unexpected(std::move(measured.error()));
      if (*measured) scalar_max_assign(w, taken());
    }
    widths[x] = nan_zero(w);
  }
  return for_spanning_fraction_cells(g, [&](const ResolvedCell& cell, std::size_t px, std::size_t end,
                                            std::size_t x) -> GridStep {
    auto measured = measure_widest(s, engine, cell, x, px, end, width, widths, cells);
    if (!measured) return std::unexpected(std::move(measured.error()));
    if (*measured) scalar_max_assign(widths[x], taken());
    return {};
  });
}

// Sets `widths[x]` of each auto column, in order, to what its cells take when laid out
// `width` wide beyond the widths the other columns of their span already have in `widths`;
// the cells join `cells`. A spanning cell counts in its rightmost auto column only and, in
// a region of finite width, not at all when it spans every fraction column.
GridStep measure_auto_columns(const GridLayoutState& s, EngineContext& engine,
                              const std::vector<std::size_t>& auto_columns,
                              const std::vector<std::size_t>& fr_columns, AbsLength width,
                              std::vector<AbsLength>& widths, std::vector<MeasuredCell>& cells) {
  const ResolvedGrid& g = *s.grid;
  ScopeCount measuring(t_measuring_columns);
  for (std::size_t x : auto_columns) {
    AbsLength w(0.0);
    for (std::size_t y = 0; y < g.rows.size(); ++y) {
      auto parent = resolved_grid_parent_cell(g, x, y);
      if (!parent || parent->second != y) continue;
      const ResolvedCell* cell = resolved_grid_entry(g, parent->first, y);
      if (!cell) continue;
      std::size_t px = parent->first;
      std::size_t span = resolved_grid_effective_span(g, cell->colspan);
      std::size_t end = std::min(px + span, g.cols.size());
      if (span > 1) {
        std::size_t last_auto = px;
        for (std::size_t c = px; c < end; ++c)
          if (g.cols[c].kind == TrackSize::Kind::Auto) last_auto = c;
        if (last_auto != x) continue;
        if (std::isfinite(s.regions.size.x.v) && !fr_columns.empty()) {
          bool all_inside = true;
          for (std::size_t f : fr_columns)
            if (f < px || f >= end) all_inside = false;
          if (all_inside) continue;
        }
      }
      std::size_t rspan = resolved_grid_effective_span(g, cell->rowspan);
      std::size_t rend = std::min(y + rspan, g.rows.size());
      AbsLength height(0.0);
      bool all_relative = true;
      for (std::size_t r = y; r < rend; ++r) {
        if (g.rows[r].kind != TrackSize::Kind::Relative) {
          all_relative = false;
          break;
        }
        height = scalar_add(height, grid_track_resolve(s, g.rows[r], s.regions.full));
      }
      if (!all_relative) height = s.regions.full;
      RegionSequence rs = region_single({width, height}, {false, false});
      auto frames = grid_measure_cell_frames(*cell, engine, s.styles, rs);
      if (!frames) return std::unexpected(std::move(frames.error()));
      if (frames->size() != 1)
        fatal("expected exactly one frame of a measured cell (found " + std::to_string(frames->size()) + ")");
      take_measured(s, cells, MeasuredCell{.cell = cell, .x = x, .px = px, .end = end, .height = height},
                    frames->front(), widths, width);
      scalar_max_assign(w, cells.back().took);
    }
    widths[x] = w;
  }
  return {};
}

// Shrinks `columns` by fair shares of `available`, none below its floor: a column whose
// share falls short of its floor keeps the floor, and the others share what is left. When
// the floors alone take more than `available`, the columns are as wide as their floors.
// A cell's floor is asked for only when it took more than its column's share or drew past
// its frame: any other cell fits the share.
GridStep shrink_to_floors(GridLayoutState& s, EngineContext& engine, std::vector<std::size_t> columns,
                          AbsLength available, std::vector<MeasuredCell>& cells) {
  while (!columns.empty()) {
    shrink_by_fair_shares(s, columns, available);
    for (MeasuredCell& m : cells) {
      bool shrinking = std::find(columns.begin(), columns.end(), m.x) != columns.end();
      if (shrinking && !m.floor && (m.spills || m.took.v > s.column_widths[m.x].v))
        if (auto r = measure_floor(s, engine, cells, m); !r) return r;
    }
    std::vector<std::size_t> rest;
    for (std::size_t x : columns) {
      AbsLength least = known_floor(s, cells, x);
      if (s.column_widths[x].v < least.v) {
        s.column_widths[x] = least;
        available = scalar_sub(available, least);
      } else {
        rest.push_back(x);
      }
    }
    if (rest.size() == columns.size()) break;
    columns = std::move(rest);
  }
  return {};
}

// Raises `needed[x]` of each fraction column to the floor of its cells: what they draw laid
// out in no width (their longest word, their widest picture); a cell spanning fraction
// columns counts in the last of them, beyond what the other columns of its span need.
GridStep fraction_floors(const GridLayoutState& s, EngineContext& engine, const std::vector<std::size_t>& columns,
                         std::vector<AbsLength>& needed) {
  const ResolvedGrid& g = *s.grid;
  ScopeCount measuring(t_measuring_columns);
  for (std::size_t x : columns) {
    for (std::size_t y = 0; y < g.rows.size(); ++y) {
      const ResolvedCell* cell = resolved_grid_entry(g, x, y);
      if (!cell || resolved_grid_effective_span(g, cell->colspan) != 1) continue;
      RegionSequence rs = region_single({AbsLength(0.0), s.regions.full}, {false, false});
      auto frames = grid_measure_cell_frames(*cell, engine, s.styles, rs);
      if (!frames) return std::unexpected(std::move(frames.error()));
      for (const CellMeasure& f : *frames) scalar_max_assign(needed[x], cell_floor(*cell, s.styles, f));
    }
  }
  return for_spanning_fraction_cells(g, [&](const ResolvedCell& cell, std::size_t px, std::size_t end,
                                            std::size_t x) -> GridStep {
    RegionSequence rs = region_single({AbsLength(0.0), s.regions.full}, {false, false});
    auto frames = grid_measure_cell_frames(cell, engine, s.styles, rs);
    if (!frames) return std::unexpected(std::move(frames.error()));
    AbsLength others(0.0);
    for (std::size_t c = px; c < end; ++c)
      if (c != x)
        others = scalar_add(others, g.cols[c].kind == TrackSize::Kind::Fraction ? needed[c] : s.column_widths[c]);
    for (const CellMeasure& f : *frames)
      scalar_max_assign(needed[x], nan_zero(scalar_sub(cell_floor(cell, s.styles, f), others)));
    return {};
  });
}

// Divides `remaining` among the fraction columns by their fractions; a column whose share is
// narrower than its content (`needed`) keeps that width, the others divide the rest, as long
// as the kept widths fit; when they do not, each column takes the larger of its share and
// its content, and the answer is true (the columns overflow `remaining`).
bool share_fractions(GridLayoutState& s, const std::vector<std::size_t>& columns, const std::vector<AbsLength>& needed,
                     AbsLength remaining) {
  const ResolvedGrid& g = *s.grid;
  std::vector<bool> kept(s.column_widths.size(), false);
  for (;;) {
    AbsLength rest = remaining;
    double fr = 0;
    for (std::size_t x : columns) {
      if (kept[x])
        rest = scalar_sub(rest, needed[x]);
      else
        fr += g.cols[x].fr;
    }
    if (rest.v < 0 || fr == 0) break;
    bool grew = false;
    for (std::size_t x : columns) {
      if (kept[x]) continue;
      AbsLength share = fraction_share(Fraction{Scalar(g.cols[x].fr)}, Fraction{Scalar(fr)}, rest);
      if (share.v + 1e-6 < needed[x].v) {
        kept[x] = true;
        grew = true;
      }
    }
    if (grew) continue;
    for (std::size_t x : columns) s.column_widths[x] = kept[x] ? needed[x] : fraction_share(Fraction{Scalar(g.cols[x].fr)}, Fraction{Scalar(fr)}, rest);
    return false;
  }
  double total = 0;
  for (std::size_t x : columns) total += g.cols[x].fr;
  bool overflow = false;
  for (std::size_t x : columns) {
    AbsLength share = fraction_share(Fraction{Scalar(g.cols[x].fr)}, Fraction{Scalar(total)}, remaining);
    overflow = overflow || share.v + 1e-6 < needed[x].v;
    s.column_widths[x] = scalar_max(share, needed[x]);
  }
  return overflow;
}

std::atomic<std::uint64_t> g_columns_measured{0};
std::atomic<std::uint64_t> g_piece_heights_made{0};

// Sizes the columns and sets `width` by laying the cells out.
GridStep measure_columns_now(GridLayoutState& s, EngineContext& engine) {
  g_columns_measured.fetch_add(1, std::memory_order_relaxed);
  const ResolvedGrid& g = *s.grid;
  AbsLength region_width = s.regions.size.x;
  AbsLength rel_total(0.0);
  double fr_total = 0;
  std::vector<std::size_t> fr_columns, auto_columns;
  for (std::size_t x = 0; x < g.cols.size(); ++x) {
    const TrackSize& t = g.cols[x];
    if (t.kind == TrackSize::Kind::Relative) {
      s.column_widths[x] = grid_track_resolve(s, t, region_width);
      rel_total = scalar_add(rel_total, s.column_widths[x]);
    } else if (t.kind == TrackSize::Kind::Fraction) {
      fr_total += t.fr;
      fr_columns.push_back(x);
    } else {
      auto_columns.push_back(x);
    }
  }
  AbsLength available = scalar_sub(region_width, rel_total);
  // Relative columns that take more than the region leave the others no width, but never
  // less than their cells need.
  if (std::isnan(available.v) || available.v < 0) available = AbsLength(0.0);
  // Cells that draw past their frames, or that take more than their column's share, may
  // need more than their frames tell: their floors are asked for when shrinking.
  std::vector<MeasuredCell> cells;
  if (auto r = measure_auto_columns(s, engine, auto_columns, fr_columns, available, s.column_widths, cells); !r)
    return r;
  AbsLength auto_total(0.0);
  for (std::size_t x : auto_columns) auto_total = scalar_add(auto_total, s.column_widths[x]);
  AbsLength remaining = scalar_sub(available, auto_total);
  std::vector<AbsLength> needed(g.cols.size(), AbsLength(0.0));
  // Columns are shrunk no narrower than their cells can be laid out; what the floors need
  // beyond the region widens the grid past it.
  bool floors_overflow = false;
  auto shrink = [&](const std::vector<std::size_t>& columns) -> GridStep {
    if (auto r = shrink_to_floors(s, engine, columns, available, cells); !r) return r;
    AbsLength taken(0.0);
    for (std::size_t x : columns) taken = scalar_add(taken, s.column_widths[x]);
    floors_overflow = taken.v > available.v + 1e-6;
    auto_total = AbsLength(0.0);
    for (std::size_t x : auto_columns) auto_total = scalar_add(auto_total, s.column_widths[x]);
    remaining = scalar_sub(available, auto_total);
    return {};
  };
  bool shrunk = false;
  if (!fr_columns.empty() && auto_total.v > 0 && std::isfinite(region_width.v)) {
    // Fraction columns keep room for their content: autos that leave them their floors keep
    // their widths; when they leave less, autos and fractions share the width by fair
    // shares of what the fractions take laid out in it, and the fractions then divide what
    // the autos leave.
    auto wanted_beside = [&](AbsLength width) -> Result<AbsLength> {
      if (auto r = measure_fraction_columns(s, engine, fr_columns, width, s.column_widths, cells); !r)
        return std::unexpected(std::move(r.error()));
      AbsLength wanted = auto_total;
      for (std::size_t x : fr_columns) wanted = scalar_add(wanted, s.column_widths[x]);
      return wanted;
    };
    const std::size_t measured = cells.size();
    auto floors = wanted_beside(AbsLength(0.0));
    if (!floors) return std::unexpected(std::move(floors.error()));
    AbsLength wanted = *floors;
    if (wanted.v > available.v) {
      cells.resize(measured);
      auto full = wanted_beside(available);
      if (!full) return std::unexpected(std::move(full.error()));
      wanted = *full;
    }
    if (wanted.v > available.v) {
      std::vector<std::size_t> sharing = auto_columns;
      sharing.insert(sharing.end(), fr_columns.begin(), fr_columns.end());
      if (auto r = shrink(sharing); !r) return r;
      shrunk = true;
    }
    for (std::size_t x : fr_columns) {
      needed[x] = s.column_widths[x];
      s.column_widths[x] = AbsLength(0.0);
    }
  }
  bool spilled = std::any_of(cells.begin(), cells.end(), [](const MeasuredCell& m) { return m.spills; });
  if (remaining.v < 0 || (spilled && !shrunk))
    if (auto r = shrink(auto_columns); !r) return r;
  if (remaining.v >= 0 && fr_total != 0) {
    if (std::isfinite(region_width.v))
      if (auto r = fraction_floors(s, engine, fr_columns, needed); !r) return r;
    if (share_fractions(s, fr_columns, needed, remaining)) floors_overflow = true;
  }
  s.width = sum(s.column_widths);
  // A cell laid out narrower than it was measured fits when what it draws in no width does.
  s.cells_fit = std::none_of(cells.begin(), cells.end(), [&](const MeasuredCell& m) {
    const double w = s.column_widths[m.x].v + 1e-6;
    return m.spills || (m.took.v > w && !(m.floor && m.floor->v <= w));
  });
  if (floors_overflow) {
    s.wider_than_region = true;
    if (engine.sink && t_measuring_columns == 0)
      emit_warning(*engine.sink, s.span, "columns that cannot be narrowed are wider than the space available and overflow it",
                   {"let their content break into shorter pieces or give the grid more room"});
  }
  return {};
}

// The columns as measured: their widths, the grid's width and whether it overflows.
struct MeasuredColumns {
  std::vector<AbsLength> widths;
  AbsLength width;
  bool wider_than_region = false;
  bool cells_fit = true;
};

// What the measurement of the columns reads: the tracks, the cells and their spans, the
// styles, the width and full height of the regions, and whether it may warn. The regions
// after the first are never read: every cell is measured in one region of its own.
u128 measured_columns_key(const GridLayoutState& s) {
  const ResolvedGrid& g = *s.grid;
  Hasher128 h;
  h.write_u64(0x636f6c756d6e730aULL);  // a key of its own kind
  h.write_u64(std::uint64_t(s.span.raw()));
  hash_style_cascade(s.styles, h);
  h.write_f64(s.regions.size.x.v);
  h.write_f64(s.regions.full.v);
  h.write_bool(t_measuring_columns == 0);
  h.write_u128(g.measured_part.get_or_compute([&] {
    Hasher128 part;
    part.write_bool(g.has_gutter);
    part.write_length_prefix(g.cols.size());
    for (const TrackSize& t : g.cols) grid_hash_track(part, t);
    part.write_length_prefix(g.rows.size());
    for (const TrackSize& t : g.rows) grid_hash_track(part, t);
    part.write_length_prefix(g.entries.size());
    for (const GridEntry& e : g.entries) {
      if (const GridMerged* m = std::get_if<GridMerged>(&e)) {
        part.write_u8(0);
        part.write_size(m->parent);
        continue;
      }
      const ResolvedCell& cell = std::get<ResolvedCell>(e);
      part.write_u8(1);
      hash_content(cell.body, part, true);
      part.write_size(cell.colspan);
      part.write_size(cell.rowspan);
    }
    return part.finish();
  }));
  return h.finish();
}

// The cells' locators, a question of the measurements that drew a location from them.
u128 cells_locator_resolution(const ResolvedGrid& g) {
  return g.cells_locators.get_or_compute([&] {
    Hasher128 h;
    for (const GridEntry& e : g.entries)
      if (const ResolvedCell* cell = std::get_if<ResolvedCell>(&e)) h.write_u128(locator_resolution(cell->locator));
    return h.finish();
  });
}

std::atomic<bool> g_keep_measured_columns{true};

LayoutMemoCache<Result<MeasuredColumns>>& measured_columns() {
  static LayoutMemoCache<Result<MeasuredColumns>> cache;
  return cache;
}

}  // namespace

bool grid_keep_measured_columns(bool on) { return g_keep_measured_columns.exchange(on); }
std::uint64_t grid_columns_measured() { return g_columns_measured.load(std::memory_order_relaxed); }
std::uint64_t grid_piece_heights_made() { return g_piece_heights_made.load(std::memory_order_relaxed); }
bool grid_place_measured_layouts(bool on) { return g_place_measured_layouts.exchange(on); }
std::uint64_t grid_measured_layouts_placed() { return g_measured_layouts_placed.load(std::memory_order_relaxed); }
std::uint64_t grid_cell_sessions_made() { return g_cell_sessions_made.load(std::memory_order_relaxed); }
std::size_t grid_cell_sessions_peak() { return g_cell_sessions_peak.load(std::memory_order_relaxed); }
void grid_cell_sessions_peak_reset() {
  g_cell_sessions_peak.store(g_cell_sessions_held.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::size_t grid_set_cell_session_regions(std::size_t regions) { return g_cell_session_regions.exchange(regions); }

GridCellSessions::~GridCellSessions() { g_cell_sessions_held.fetch_sub(held, std::memory_order_relaxed); }

void GridCellSessions::keep(bool measuring, std::size_t y, std::size_t x,
                            std::shared_ptr<flow::ResumableLayout> layout) {
  auto& variants = kept[{measuring, y, x}];
  variants.insert(variants.begin(), std::move(layout));
  ++held;
  cell_sessions_held_add(1);
  if (variants.size() > kKeptCellLayouts) {
    variants.pop_back();
    --held;
    g_cell_sessions_held.fetch_sub(1, std::memory_order_relaxed);
  }
}

void grid_cell_sessions_reached(GridCellSessions& sessions, std::size_t region, std::size_t y) {
  std::vector<std::size_t>& rows = sessions.region_rows;
  if (rows.size() <= region) rows.resize(region + 1, std::numeric_limits<std::size_t>::max());
  rows[region] = std::min(rows[region], y);
  const std::size_t back = g_cell_session_regions.load(std::memory_order_relaxed);
  if (region < back) return;
  const std::size_t before = rows[region - back];
  if (before == std::numeric_limits<std::size_t>::max()) return;
  for (bool measuring : {false, true}) {
    auto from = sessions.kept.lower_bound({measuring, 0, 0});
    auto to = sessions.kept.lower_bound({measuring, before, 0});
    std::size_t dropped = 0;
    for (auto it = from; it != to; ++it) dropped += it->second.size();
    sessions.kept.erase(from, to);
    sessions.held -= dropped;
    g_cell_sessions_held.fetch_sub(dropped, std::memory_order_relaxed);
  }
}

GridStep grid_measure_columns(GridLayoutState& s, EngineContext& engine) {
  if (!grid_cells_laid_out_by_flow() || !memo_usable(engine) || !g_keep_measured_columns.load(std::memory_order_relaxed))
    return measure_columns_now(s, engine);
  // A grid laid out again from its start (a list or table resumed at a later region) sizes
  // its columns as before: the widths are kept under what the measurement read.
  const u128 key = measured_columns_key(s);
  LocatorQuestion locator{cells_locator_resolution(*s.grid), false};
  MemoResultsKept kept;
  auto measured = memo_call_rekeyed(
      measured_columns(), engine, std::span<const u128>(&key, 1),
      [&](EngineContext& e) -> Result<MeasuredColumns> {
        MemoNotes inner;
        GridStep r = measure_columns_now(s, e);
        locator.drew = inner.has(MemoNote::DrawsLocation);
        if (!r) return std::unexpected(std::move(r.error()));
        return MeasuredColumns{s.column_widths, s.width, s.wider_than_region, s.cells_fit};
      },
      [&](const Result<MeasuredColumns>& r, bool) -> std::optional<u128> {
        if (!r) return std::nullopt;
        return key;
      },
      AcceptAnyResult{}, &locator);
  if (!measured) return std::unexpected(std::move(measured.error()));
  s.column_widths = measured->widths;
  s.width = measured->width;
  s.wider_than_region = s.wider_than_region || measured->wider_than_region;
  s.cells_fit = measured->cells_fit;
  return {};
}

Result<std::optional<Frame>> grid_columns_alone_frame(GridLayoutState& s, EngineContext& engine) {
  if (auto r = grid_measure_columns(s, engine); !r) return std::unexpected(std::move(r.error()));
  if (!s.cells_fit || s.wider_than_region || !(s.width.v <= s.regions.size.x.v + 1e-6)) return std::nullopt;
  for (const TrackSize& t : s.grid->rows)
    if (t.kind == TrackSize::Kind::Fraction) return std::nullopt;
  return frame_soft({scalar_min(s.initial_size.x, s.width), AbsLength(0.0)});
}

namespace {

// A body row squeezed into the room a repeated header and footer leave, in a region no later
// one would better: what its cells draw past the row lies over them.
// `later_last`: the last piece of a row begun in an earlier region.
void warn_if_over_repeated(const GridLayoutState& s, EngineContext& engine, const Frame& row, std::size_t y,
                           bool later_last = false) {
  if (!engine.sink || t_measuring_columns != 0 || s.unbreakable_rows_remaining != 0) return;
  if (!(scalar_add(s.header_height, s.footer_height).v > 0.0) || grid_may_progress(s)) return;
  // A row with room to spare draws over them only where it is a last piece shorter than what
  // its cell moved on into it, drawn past that room into the footer placed after it.
  const bool spare = !abs_fits(row.size.y, s.regions.size.y);
  if (spare && (!later_last || !(s.footer_height.v > 0.0))) return;
  if (grid_in_repeated_header(s, y) || grid_in_repeated_footer(s, y)) return;
  DrawnReach reach = frame_drawn_reach(row);
  if (!reach.any || abs_fits(row.size.y, AbsLength(reach.bottom))) return;
  if (spare && abs_fits(s.regions.size.y, AbsLength(reach.bottom))) return;
  emit_warning(*engine.sink, grid_rows_span(s, y, y + 1),
               "row that cannot fit beside the repeated header and footer overflows them",
               {"make the header or footer shorter, or do not repeat it (`repeat: false`)"});
}

// Cell (x, y) as its row's measurement laid it out, where its frames fill the row's heights
// in its width (`regions`): laid out again in them it would give the same frames. The layout
// it was measured by goes on as the cell's own.
std::optional<LayoutFragment> take_measured_layout(GridLayoutState& s, std::size_t x, std::size_t y,
                                                   const RegionSequence& regions, const std::vector<AbsLength>& heights) {
  if (!g_place_measured_layouts.load(std::memory_order_relaxed) || s.measured_row != y ||
      x >= s.measured_layouts.size() || !s.measured_layouts[x] ||
      s.unbreakable_rows_remaining != 0 || !s.cell_sessions)
    return std::nullopt;
  auto row = s.cell_sessions->several.find(y);
  if (row == s.cell_sessions->several.end() || !row->second) return std::nullopt;
  GridLayoutState::MeasuredLayout& m = *s.measured_layouts[x];
  // Its next layout goes on from the measurement's states, which must hold over the row's
  // filled regions: else a layout gone back to an earlier state would begin anew the blocks
  // under way there.
  if (m.frames.size() != heights.size()) return std::nullopt;
  for (std::size_t i = 0; i < heights.size(); ++i)
    if (!abs_approx_eq(frame_height(m.frames[i]), heights[i]) ||
        !abs_approx_eq(frame_width(m.frames[i]), regions.size.x))
      return std::nullopt;
  if (!m.layout->resumes_filling(regions)) return std::nullopt;
  LayoutFragment out;
  out.frames = std::move(m.frames);
  s.cell_sessions->keep(false, y, x, std::move(m.layout));
  s.measured_layouts[x].reset();
  g_measured_layouts_placed.fetch_add(1, std::memory_order_relaxed);
  return out;
}

// Rows that break across regions: one frame per height.
GridStep layout_multi_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                          std::vector<AbsLength> heights, std::size_t y) {
  ScopeCount whole(t_whole_rows);
  bool has_fr = false;
  for (const PlacedRow& r : s.region_rows) has_fr |= r.fractional;
  {
    RegionSizes sizes = region_sizes_iter(s.regions);
    AbsLength hf = scalar_add(s.header_height, s.footer_height);
    bool overflows = false;  // a later piece taller than its region (the first is checked before)
    for (std::size_t i = 0; i < heights.size(); ++i) {
      auto size = sizes.next();
      if (!size) break;
      if (i == 0 && has_fr) continue;
      AbsLength region_h = i == 0 ? size->y : scalar_sub(size->y, hf);
      if (i > 0 && !abs_fits(region_h, heights[i])) overflows = true;
      if (i + 1 < heights.size()) scalar_max_assign(heights[i], region_h);
    }
    if (overflows && s.unbreakable_rows_remaining == 0) grid_warn_overflow(s, engine, y, y + 1);
  }
  if (!std::isfinite(s.width.v)) return fail(s.span, "cannot create grid with infinite width");
  for (AbsLength h : heights)
    if (!std::isfinite(h.v)) return fail(s.span, "cannot create grid with infinite height");
  const ResolvedGrid& g = *s.grid;
  std::vector<std::pair<AbsLength, LayoutFragment>> laid;  // each cell's offset and frames
  for (auto [x, offset] : grid_column_offsets(s)) {
    const ResolvedCell* cell = resolved_grid_entry(g, x, y);
    if (!cell || resolved_grid_effective_span(g, cell->rowspan) != 1) continue;
    AbsLength w = grid_cell_width(s, x, cell->colspan);
    RegionSequence rs;
    rs.size = {w, heights[0]};
    rs.full = s.regions.full;
    rs.backlog.assign(heights.begin() + 1, heights.end());
    rs.expand = {true, true};
    // What the cell reads of its regions, and there are none beyond them, is known from the
    // heights the row was measured in and the regions they pass.
    auto frag = [&]() -> Result<LayoutFragment> {
      OwnRegionReads own;
      if (auto m = take_measured_layout(s, x, y, rs, heights)) return std::move(*m);
      if (disambiguator == 0) {
        auto kept = cell_through_session(s, engine, *cell, x, y, false, rs);
        if (!kept) return std::unexpected(std::move(kept.error()));
        if (*kept) return std::move(**kept);
      }
      return layout_grid_cell(*cell, engine, disambiguator, s.styles, rs);
    }();
    if (!frag) return std::unexpected(std::move(frag.error()));
    if (s.reads) grid_note_region_reads(s, std::max(frag->frames.size(), heights.size()), false);
    AbsLength dx = s.right_to_left ? scalar_add(offset, scalar_sub(s.column_widths[x], w)) : offset;
    laid.emplace_back(dx, std::move(*frag));
  }
  s.measured_layouts.clear();
  // A cell laid out in the row's heights may take more regions than its measure did (a
  // float or a note moved it on): the row goes on into them, as tall as those frames.
  std::vector<AbsLength> row_heights = heights;
  for (const auto& [dx, frag] : laid)
    for (std::size_t i = heights.size(); i < frag.frames.size(); ++i)
      heights_raise(row_heights, i, frame_height(frag.frames[i]));
  std::vector<Frame> frames;
  for (AbsLength h : row_heights) frames.push_back(frame_soft({s.width, h}));
  for (auto& [dx, frag] : laid)
    for (std::size_t i = 0; i < frag.frames.size(); ++i)
      frame_push_frame(frames[i], {dx, AbsLength(0.0)}, std::move(frag.frames[i]));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    bool last = i + 1 == frames.size();
    warn_if_over_repeated(s, engine, frames[i], y, last && i > 0);
    grid_push_frame_row(s, std::move(frames[i]), y, last);
    if (last) break;
    std::size_t before = s.finished_frames.size();
    if (auto r = grid_finish_region(s, engine, false); !r) return r;
    // Regions too small for the header and footer are left empty as the next one begins;
    // the pieces laid out for them that hold nothing go with them, so that each later
    // piece lands in the region it was laid out for.
    for (std::size_t skipped = s.finished_frames.size() - before - 1;
         skipped > 0 && i + 2 < frames.size() && !frame_has_items(frames[i + 1]); --skipped)
      ++i;
  }
  return {};
}

// On by default; tests lay rows out both ways.
std::atomic<bool> g_rows_by_region{true};

// The height region `i` of the row's regions gives a piece: the first what is left of it, the
// later ones less the repeated header and footer; none past the regions.
std::optional<AbsLength> piece_room(const GridRowPieces& p, std::size_t i) {
  auto h = flow::regions_height_at(*p.start, i);
  if (!h || i == 0) return h;
  return scalar_sub(*h, p.taken);
}

// The pieces whose heights are final: all once every measurement ended, else all but the
// last measured, which may still be the row's last.
std::size_t pieces_final(const GridRowPieces& p) {
  if (p.ended) return p.measured.size();
  return p.measured.empty() ? 0 : p.measured.size() - 1;
}

// The height of piece `i` (one of `pieces_final`): its tallest measured frame, a piece but the
// last raised to its region.
AbsLength piece_height(const GridRowPieces& p, std::size_t i) {
  AbsLength h = p.measured[i];
  if ((p.ended && i + 1 == p.measured.size()) || (i == 0 && p.has_fr)) return h;
  if (auto room = piece_room(p, i)) scalar_max_assign(h, *room);
  return h;
}

// The regions a cell `width` wide is measured over, as the whole row's measurement.
RegionSequence pieces_measure_regions(const GridRowPieces& p, AbsLength width) {
  RegionSequence r = *p.start;
  r.size.x = width;
  if (p.repeats) {
    r.backlog = r.backlog.changed(heights_less(p.taken));
    if (r.last) r.last = scalar_sub(*r.last, p.taken);
  }
  return r;
}

// Brings the regions the cells are laid out over up to date: the pieces' final heights, then
// while the measurements go on the regions' own; once they ended, no region after the last
// piece. The heights final when they were last laid out stay; only those after them are worked
// out again. Gives whether they changed.
bool pieces_update_layout_regions(GridRowPieces& p) {
  const std::size_t known = pieces_final(p);
  auto at = [&](std::size_t i) { return i < known ? std::optional<AbsLength>(piece_height(p, i)) : piece_room(p, i); };
  std::optional<AbsLength> last;
  if (!p.ended && p.start->last) last = scalar_sub(*p.start->last, p.taken);
  const std::size_t end = p.ended ? known : std::max(known, p.start->backlog.size() + 1);
  bool changed = false;
  std::size_t from = 0;
  if (!p.laid) {
    p.laid = std::make_shared<RegionSequence>();
    p.laid->full = p.start->full;
    p.laid->expand = {true, true};
    changed = true;
  } else {
    // A copy of the state that still shares them changes its own.
    if (p.laid.use_count() > 1) p.laid = std::make_shared<RegionSequence>(*p.laid);
    from = std::min(p.laid_final, known);
  }
  RegionSequence& r = *p.laid;
  std::size_t made = 0;
  if (from == 0) {
    const AbsLength h = *at(0);
    changed |= r.size.y.v != h.v;
    r.size = {AbsLength(0.0), h};
    from = 1;
    ++made;
  }
  // The backlog's heights before `from` stay; those from it on are worked out again.
  const std::size_t keep = from - 1;
  std::vector<AbsLength> tail;
  for (std::size_t i = from; i < end; ++i) {
    auto h = at(i);
    ++made;
    if (!h) break;
    tail.push_back(*h);
  }
  bool same_tail = r.backlog.size() == keep + tail.size();
  for (std::size_t j = 0; same_tail && j < tail.size(); ++j) same_tail = r.backlog[keep + j].v == tail[j].v;
  if (!same_tail) {
    changed = true;
    RegionHeights heights = r.backlog;
    while (heights.size() > keep) heights.pop_back();
    for (AbsLength h : tail) heights.push_back(h);
    r.backlog = std::move(heights);
  }
  changed |= !flow::same_height(r.last, last);
  r.last = last;
  p.laid_final = known;
  g_piece_heights_made.fetch_add(made, std::memory_order_relaxed);
  return changed;
}

// The cell's layout over `regions`: the one of `own` and the kept ones that goes on from the
// furthest state, or a fresh one; null where the cell has none. It joins the kept ones. A
// fresh one of inline content alone is laid out resumably where `inline_too` (a cell measured
// through a kept layout of its rows laid out whole is laid out through one as well).
Result<std::shared_ptr<flow::ResumableLayout>> pieces_session(GridLayoutState& s, EngineContext& engine,
                                                              const ResolvedCell& cell, std::size_t x,
                                                              std::size_t y, bool measuring,
                                                              const flow::ResumableLayout* own,
                                                              const RegionSequence& regions, bool inline_too) {
  auto& variants = s.cell_sessions->kept[{measuring, y, x}];
  std::unique_ptr<flow::ResumableLayout> layout;
  auto consider = [&](const flow::ResumableLayout& v) {
    if (auto resumed = v.resume(regions); resumed && (!layout || resumed->shared() > layout->shared()))
      layout = std::move(resumed);
  };
  if (own) consider(*own);
  for (const auto& v : variants) consider(*v);
  if (!layout) {
    auto fresh = fresh_cell_layout(engine, cell, s.styles, regions, inline_too);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (!*fresh) return std::shared_ptr<flow::ResumableLayout>{};
    layout = std::move(*fresh);
  }
  std::shared_ptr<flow::ResumableLayout> shared(std::move(layout));
  s.cell_sessions->keep(measuring, y, x, shared);
  return shared;
}

const std::vector<Frame>& measured_frames(const GridRowPieces::Cell& c) {
  return c.whole ? *c.measured : c.measure->frames();
}
const std::vector<Frame>& laid_frames(const GridRowPieces::Cell& c) { return c.whole ? *c.laid : c.layout->frames(); }

const ResolvedCell& piece_cell(const GridLayoutState& s, const GridRowPieces::Cell& c) {
  return *resolved_grid_entry(*s.grid, c.x, c.spans_rows ? c.origin_y : s.row_pieces->y);
}

// The height frame `i` of a cell needs of the row: a rowspan's first less its rows above.
AbsLength piece_need(const GridRowPieces::Cell& c, const std::vector<Frame>& frames, std::size_t i) {
  AbsLength h = frame_height(frames[i + c.earlier.size()]);
  if (i == 0 && c.spans_rows) h = scalar_max(AbsLength(0.0), scalar_sub(h, c.covered));
  return h;
}

// The regions of a cell: a rowspan's first is taller by its rows above, and one begun in
// earlier regions has their heights before the row's.
RegionSequence piece_cell_regions(const GridRowPieces::Cell& c, RegionSequence regions) {
  regions.size.x = c.width;
  if (c.spans_rows) regions.size.y = scalar_add(regions.size.y, c.covered);
  if (c.earlier.empty()) return regions;
  RegionHeights backlog;
  for (std::size_t i = 1; i < c.earlier.size(); ++i) backlog.push_back(c.earlier[i]);
  backlog.push_back(regions.size.y);
  for (std::size_t i = 0; i < regions.backlog.size(); ++i) backlog.push_back(regions.backlog[i]);
  regions.backlog = std::move(backlog);
  regions.size.y = c.earlier.front();
  regions.full = c.earlier_full;
  return regions;
}

// The regions of the cell's own before the row's first.
std::size_t piece_skip(const GridRowPieces::Cell& c) { return c.earlier.size(); }

// The furthest of the row's regions a cell's layout read, from the furthest of its own.
std::size_t piece_far(const GridRowPieces::Cell& c, std::size_t far) {
  if (far == std::numeric_limits<std::size_t>::max()) return far;
  return far > piece_skip(c) ? far - piece_skip(c) : 0;
}

// The frames a cell's layout is asked for, for `count` of the row's regions.
std::size_t piece_count(const GridRowPieces::Cell& c, std::size_t count) {
  constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  return count > kAll - piece_skip(c) ? kAll : count + piece_skip(c);
}

// The frames a cell's layout has for the row's regions.
std::size_t piece_frames(const GridRowPieces::Cell& c, std::size_t frames) {
  return frames > piece_skip(c) ? frames - piece_skip(c) : 0;
}

// The rowspan going with the row's pieces, none without.
const GridRowPieces::Cell* pieces_rowspan(const GridLayoutState& s) {
  if (!s.row_pieces) return nullptr;
  for (const GridRowPieces::Cell& c : s.row_pieces->cells)
    if (c.spans_rows) return &c;
  return nullptr;
}

// The rowspan's frame for the region being finished, as the pieces laid it out, goes into it
// now, so that the region is final before the row ends.
void pieces_draw_rowspan(GridLayoutState& s, Frame& building, const std::vector<RegionRowEntry>& rows) {
  const GridRowPieces::Cell* c = pieces_rowspan(s);
  if (!c) return;
  PendingRowspan* r = grid_find_rowspan(s, c->x, c->origin_y);
  if (!r || r->start_region == kUnknownRegion) return;
  const std::size_t i = s.finished_frames.size() - r->start_region;
  const auto& frames = laid_frames(*c);
  // Its frames for the regions before the row's go into them, held until now.
  for (; r->drawn < piece_skip(*c) && r->drawn < i && r->drawn < frames.size(); ++r->drawn) {
    const std::size_t at = r->start_region + r->drawn;
    grid_rowspan_place(s, *r, r->drawn, s.finished_frames[at], &s.finished_row_lists[at], frames[r->drawn]);
  }
  if (i != r->drawn || i >= frames.size()) return;
  grid_rowspan_place(s, *r, i, building, &rows, frames[i]);
  r->drawn = i + 1;
}

// The cell over the row's measuring regions: through its kept resumable layout, or measured
// whole where it has none.
GridStep pieces_measure_cell(GridLayoutState& s, EngineContext& engine, GridRowPieces::Cell& c) {
  GridRowPieces& p = *s.row_pieces;
  const ResolvedCell& cell = piece_cell(s, c);
  RegionSequence regions = piece_cell_regions(c, pieces_measure_regions(p, c.width));
  if (!c.whole) {
    std::shared_ptr<flow::ResumableLayout> own = c.measure ? c.measure : c.measure_seen.lock();
    auto session = pieces_session(s, engine, cell, c.x, p.y, true, own.get(), regions, false);
    if (!session) return std::unexpected(std::move(session.error()));
    if (*session) {
      c.measure = std::move(*session);
      return {};
    }
    c.whole = true;
  }
  LaterRegionReads later;
  auto frag = grid_measure_cell(cell, engine, 0, s.styles, regions);
  if (!frag) return std::unexpected(std::move(frag.error()));
  grid_note_cell_reads(s, frag->frames.size(), later);
  c.measured = std::make_shared<const std::vector<Frame>>(std::move(frag->frames));
  return {};
}

// Notes a cell's read of the row's regions up to `far` (counted from the row's first), and
// whether it read the tallest of those after it.
void pieces_note_reads(GridLayoutState& s, std::size_t far, bool beyond, bool measuring) {
  GridRowPieces& p = *s.row_pieces;
  if (far == std::numeric_limits<std::size_t>::max()) {
    s.reads->unbounded = true;
    // It can go on from its first state only: the row is laid out whole again next time.
    s.cell_sessions->several[p.y] = false;
    return;
  }
  s.reads->far = std::max(s.reads->far, p.begun + far);
  if (measuring && beyond) s.reads->beyond = true;
}

// Measures the cells until `count` pieces are known or the measurements end; what they read
// is noted, and a later piece that overflows its region is warned of once.
GridStep pieces_measure(GridLayoutState& s, EngineContext& engine, std::size_t count) {
  GridRowPieces& p = *s.row_pieces;
  if (!p.live) {
    for (GridRowPieces::Cell& c : p.cells)
      if (auto r = pieces_measure_cell(s, engine, c); !r) return r;
    // The layouts are made again over their heights too.
    p.laid_stale = true;
    p.live = true;
  }
  if (p.ended || p.measured.size() >= count) return {};
  bool ended = true;
  std::size_t sure = std::numeric_limits<std::size_t>::max(), most = 0;
  for (GridRowPieces::Cell& c : p.cells) {
    if (c.whole) {
      most = std::max(most, c.measured->size());
      continue;
    }
    if (auto r = c.measure->extend(engine, piece_count(c, count)); !r) return r;
    pieces_note_reads(s, piece_far(c, c.measure->reads_far()), c.measure->reads_beyond(), true);
    const std::size_t n = piece_frames(c, c.measure->frames().size());
    most = std::max(most, n);
    if (!c.measure->done()) {
      ended = false;
      sure = std::min(sure, n);
    }
  }
  const std::size_t upto = ended ? most : std::min(sure, most);
  const std::size_t from = p.measured.size();
  for (std::size_t i = from; i < upto; ++i) {
    AbsLength h(0.0);
    bool any = false;
    for (const GridRowPieces::Cell& c : p.cells) {
      const auto& frames = measured_frames(c);
      if (i >= piece_frames(c, frames.size())) continue;
      h = any ? scalar_max(h, piece_need(c, frames, i)) : piece_need(c, frames, i);
      any = true;
    }
    p.measured.push_back(h);
    if (i == 0 || p.warned) continue;
    auto room = piece_room(p, i);
    if (room && !abs_fits(*room, h)) {
      p.warned = true;
      grid_warn_overflow(s, engine, p.y, p.y + 1);
    }
  }
  p.ended = ended;
  return {};
}

// Lays the cells out until `count` pieces are final over the heights known so far; `far` the
// furthest region they read, `beyond` whether they read the tallest of those after it.
GridStep pieces_lay_out(GridLayoutState& s, EngineContext& engine, std::size_t count, std::size_t& far,
                        bool& beyond) {
  GridRowPieces& p = *s.row_pieces;
  if (pieces_update_layout_regions(p) || p.laid_stale) {
    for (GridRowPieces::Cell& c : p.cells) {
      const RegionSequence regions = piece_cell_regions(c, *p.laid);
      const ResolvedCell& cell = piece_cell(s, c);
      if (!c.whole) {
        std::shared_ptr<flow::ResumableLayout> own = c.layout ? c.layout : c.layout_seen.lock();
        auto session = pieces_session(s, engine, cell, c.x, p.y, false, own.get(), regions, true);
        if (!session) return std::unexpected(std::move(session.error()));
        if (!*session) return fail(s.span, "a grid cell lost its resumable layout");
        c.layout = std::move(*session);
        continue;
      }
      OwnRegionReads own;
      LaterRegionReads later;
      auto frag = layout_grid_cell(cell, engine, 0, s.styles, regions);
      if (!frag) return std::unexpected(std::move(frag.error()));
      c.laid = std::make_shared<const std::vector<Frame>>(std::move(frag->frames));
      // The regions it took, and those after them that it read.
      c.laid_far = c.laid->empty() ? 0 : c.laid->size() - 1;
      c.laid_beyond = later.read_tallest();
      if (later.read_other() || (later.read_backlog() && later.read_next() == 0))
        c.laid_far = std::numeric_limits<std::size_t>::max();
      else if (later.read_backlog())
        c.laid_far += later.read_next();
    }
    p.laid_stale = false;
  }
  far = 0;
  beyond = false;
  for (GridRowPieces::Cell& c : p.cells) {
    if (c.whole) {
      // Laid out whole: until the measurements end, only what it read of the regions counts.
      if (c.laid_far == std::numeric_limits<std::size_t>::max())
        beyond = true;
      else if (far != std::numeric_limits<std::size_t>::max())
        far = std::max(far, c.laid_far);
      beyond |= c.laid_beyond;
      continue;
    }
    {
      // What the cell reads of its regions the measurements tell.
      OwnRegionReads own;
      if (auto r = c.layout->extend(engine, piece_count(c, count)); !r) return r;
    }
    const std::size_t f = piece_far(c, c.layout->reads_far());
    if (f == std::numeric_limits<std::size_t>::max()) {
      pieces_note_reads(s, f, false, false);
      far = f;
    } else if (far != std::numeric_limits<std::size_t>::max()) {
      const std::size_t n = piece_frames(c, c.layout->frames().size());
      far = std::max(far, std::max(f, n > 0 ? n - 1 : 0));
    }
    beyond |= c.layout->reads_beyond();
  }
  if (far != std::numeric_limits<std::size_t>::max()) pieces_note_reads(s, far, false, false);
  return {};
}

struct RowPiece {
  Frame frame;
  bool last = false;
};

// Piece `i` of the row with its cells' frames, and whether it is the row's last: the cells
// measured and laid out as far as it needs.
Result<RowPiece> pieces_piece(GridLayoutState& s, EngineContext& engine, std::size_t i) {
  GridRowPieces& p = *s.row_pieces;
  std::size_t want = i + 2;
  for (;;) {
    if (auto r = pieces_measure(s, engine, want); !r) return std::unexpected(std::move(r.error()));
    // At the measured end, whether the layouts take more regions tells the row's last piece.
    const bool near_end = p.ended && i + 1 >= p.measured.size();
    std::size_t far = 0;
    bool beyond = false;
    if (auto r = pieces_lay_out(s, engine, near_end ? i + 2 : i + 1, far, beyond); !r)
      return std::unexpected(std::move(r.error()));
    // Laid out over heights all final, the frames are those of the whole row's layout.
    if (p.ended || (!beyond && far < pieces_final(p))) break;
    want = beyond || far == std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                                    : std::max(want + 1, far + 2);
  }
  const std::size_t n = p.measured.size();
  RowPiece out;
  AbsLength h(0.0);
  if (i < pieces_final(p)) {
    h = piece_height(p, i);
  } else {
    // A cell laid out in the row's heights took more regions than its measure did: the row
    // goes on into them, as tall as those frames.
    // A rowspan's frames past its rows go into its last region instead.
    bool any = false;
    for (const GridRowPieces::Cell& c : p.cells) {
      const auto& frames = laid_frames(c);
      if (i >= frames.size() || c.spans_rows) continue;
      h = any ? scalar_max(h, frame_height(frames[i])) : frame_height(frames[i]);
      any = true;
    }
  }
  if (!std::isfinite(h.v)) return fail(s.span, "cannot create grid with infinite height");
  out.last = p.ended && i + 1 >= n;
  for (const GridRowPieces::Cell& c : p.cells)
    if (!c.spans_rows && laid_frames(c).size() > i + 1) out.last = false;
  out.frame = frame_soft({s.width, h});
  for (const GridRowPieces::Cell& c : p.cells)
    if (!c.spans_rows && i < laid_frames(c).size())
      frame_push_frame(out.frame, {c.dx, AbsLength(0.0)}, laid_frames(c)[i]);
  return out;
}

// Notes the regions a layout of row y spanned, none where its cells laid out grid rows of their
// own: such a row is laid out whole from then on.
void pieces_note_spans(GridLayoutState& s, std::size_t y, std::size_t spans) {
  auto [at, fresh] = s.cell_sessions->spans.emplace(y, spans);
  if (!fresh && spans == 0) at->second = 0;
}

// Whether row y, whose cells lay out short grid rows of their own, spanned enough regions laid
// out whole to go as pieces.
bool pieces_with_grids(const GridLayoutState& s, std::size_t y) {
  auto spans = s.cell_sessions->spans.find(y);
  return spans != s.cell_sessions->spans.end() && spans->second >= kPiecesWithGridsAtLeast;
}

// Places the row's next piece, and finishes its region when the row goes on.
GridStep pieces_step(GridLayoutState& s, EngineContext& engine) {
  ++t_long_rows_laid;
  const std::size_t long_laid = t_long_rows_laid;
  auto piece = pieces_piece(s, engine, s.row_pieces->next);
  if (!piece) return std::unexpected(std::move(piece.error()));
  const std::size_t y = s.row_pieces->y;
  // Cells that lay out long grid rows of their own: the row's later layouts are whole.
  if (t_long_rows_laid != long_laid) pieces_note_spans(s, y, 0);
  warn_if_over_repeated(s, engine, piece->frame, y, piece->last && s.row_pieces->next > 0);
  grid_push_frame_row(s, std::move(piece->frame), y, piece->last);
  if (piece->last) {
    // The rowspan is laid out with the row's last region: its frames as they stand.
    if (const GridRowPieces::Cell* c = pieces_rowspan(s))
      if (PendingRowspan* r = grid_find_rowspan(s, c->x, c->origin_y))
        r->laid = std::make_shared<const std::vector<Frame>>(laid_frames(*c));
    s.row_pieces.reset();
    return {};
  }
  ++s.row_pieces->next;
  const std::size_t before = s.finished_frames.size();
  if (auto r = grid_finish_region(s, engine, false); !r) return r;
  // Regions too small for the header and footer are left empty as the next one begins; the
  // pieces laid out for them that hold nothing go with them, so that each later piece lands
  // in the region it was laid out for.
  for (std::size_t skipped = s.finished_frames.size() - before - 1; skipped > 0; --skipped) {
    auto next = pieces_piece(s, engine, s.row_pieces->next);
    if (!next) return std::unexpected(std::move(next.error()));
    if (next->last || frame_has_items(next->frame)) break;
    ++s.row_pieces->next;
  }
  return {};
}

// Whether auto row y may be laid out as pieces: a body row of a resumable layout, kept
// together with no other, no rowspan in it, in regions that go on.
bool pieces_may_begin(const GridLayoutState& s, std::size_t disambiguator, std::size_t y, bool deferred) {
  // Deferred, inside one row laid out whole but not two: inside two, the grid in the inner row's
  // cell is laid out to its end at each layout of the outer, and its pieces' states cost more.
  if (!g_rows_by_region.load(std::memory_order_relaxed) || t_whole_rows > (deferred ? 1 : 0)) return false;
  if (!s.reads || !s.cell_sessions || disambiguator != 0 || s.unbreakable_rows_remaining != 0 ||
      !grid_cells_laid_out_by_flow() || grid_in_repeated_header(s, y) || grid_in_repeated_footer(s, y))
    return false;
  if (s.regions.backlog.empty() && !s.regions.last) return false;
  if (!std::isfinite(s.width.v)) return false;
  const ResolvedGrid& g = *s.grid;
  for (std::size_t x = 0; x < g.cols.size(); ++x) {
    std::size_t py = 0;
    const ResolvedCell* cell = cell_starting_in_column(s, x, y, py);
    if (cell && resolved_grid_effective_span(g, cell->rowspan) > 1 && !grid_rowspan_may_go_as_pieces(s, x, py, y))
      return false;
  }
  return true;
}

// Whether a cell spanning rows ends in row y, which `pieces_may_begin` allows: laid out whole,
// it is laid out to its end at each layout of the row, its rows' grids among them.
bool pieces_with_rowspan(const GridLayoutState& s, std::size_t y) {
  const ResolvedGrid& g = *s.grid;
  for (std::size_t x = 0; x < g.cols.size(); ++x) {
    std::size_t py = 0;
    const ResolvedCell* cell = cell_starting_in_column(s, x, y, py);
    if (cell && py != y) return true;
  }
  return false;
}

// Begins auto row y as pieces where it was found to span several regions and its cells'
// kept layouts can go on from any state; false where it is laid out whole.
Result<bool> pieces_begin(GridLayoutState& s, EngineContext& engine, std::size_t y, bool deferred) {
  auto row = s.cell_sessions->several.find(y);
  if (row == s.cell_sessions->several.end() || !row->second) return false;
  const ResolvedGrid& g = *s.grid;
  GridRowPieces p;
  p.y = y;
  p.begun = s.finished_frames.size();
  p.start = std::make_shared<const RegionSequence>(s.regions);
  p.taken = scalar_add(s.header_height, s.footer_height);
  p.repeats = (g.header && g.header->repeated) || (g.footer && g.footer->repeated);
  for (const PlacedRow& r : s.region_rows) p.has_fr |= r.fractional;
  std::size_t single = 0;
  for (auto [x, offset] : grid_column_offsets(s)) {
    std::size_t py = 0;
    const ResolvedCell* cell = cell_starting_in_column(s, x, y, py);
    if (!cell) continue;
    AbsLength w = grid_cell_width(s, x, cell->colspan);
    AbsLength dx = s.right_to_left ? scalar_add(offset, scalar_sub(s.column_widths[x], w)) : offset;
    p.cells.push_back({x, w, dx, nullptr, nullptr});
    if (py == y) {
      ++single;
      continue;
    }
    GridRowPieces::Cell& c = p.cells.back();
    c.spans_rows = true;
    c.origin_y = py;
    c.covered = nan_zero(grid_rowspan_covered(s, py, py + resolved_grid_effective_span(g, cell->rowspan)));
    if (const PendingRowspan* r = grid_find_rowspan(s, x, py); r && !r->region_heights.empty()) {
      // Its rows began in earlier regions, none in this one: measured as the whole row
      // measures it, over those regions' heights and then this one's as it began.
      if (c.covered.v != 0.0 || s.regions.size.y.v != scalar_sub(s.initial_size.y, p.taken).v) return false;
      c.earlier = r->region_heights;
      c.earlier_full = r->start_region_full;
    }
  }
  if (single == 0) return false;
  const bool rowspan = single < p.cells.size();
  const std::size_t rows_laid = t_grid_rows_laid, long_laid = t_long_rows_laid;
  s.row_pieces = std::move(p);
  GridRowPieces& q = *s.row_pieces;
  for (GridRowPieces::Cell& c : q.cells)
    if (auto r = pieces_measure_cell(s, engine, c); !r) return std::unexpected(std::move(r.error()));
  // Some cell goes on over the regions a region at a time, the rowspan among them.
  if (std::all_of(q.cells.begin(), q.cells.end(), [](const GridRowPieces::Cell& c) { return c.whole; }) ||
      std::any_of(q.cells.begin(), q.cells.end(), [](const GridRowPieces::Cell& c) { return c.whole && c.spans_rows; })) {
    s.row_pieces.reset();
    return false;
  }
  q.live = true;
  if (auto r = pieces_measure(s, engine, 2); !r) return std::unexpected(std::move(r.error()));
  // A row of one region, or one whose first region a cell leaves empty (it may move on
  // whole), is laid out as a whole row.
  bool whole = q.ended && q.measured.size() < 2;
  // Its cells lay out grid rows of their own, which each piece would lay out again.
  if (t_long_rows_laid != long_laid || (t_grid_rows_laid != rows_laid && !rowspan && !pieces_with_grids(s, y))) {
    pieces_note_spans(s, y, 0);
    whole = true;
  }
  // Deferred already, the row is measured without deferral: such a cell leaves it where it is.
  for (const GridRowPieces::Cell& c : q.cells) {
    const auto& frames = measured_frames(c);
    const std::size_t first = piece_skip(c);
    if (!deferred && frames.size() > first && !frame_has_items(frames[first]) &&
        (frames.size() > first + 1 || (!c.whole && !c.measure->done())))
      whole = true;
  }
  if (whole) {
    s.row_pieces.reset();
    return false;
  }
  // A first piece taller than the region (a line or a picture that cannot break) overflows it.
  if (!abs_fits(s.regions.size.y, q.measured[0]) && !grid_may_progress(s)) grid_warn_overflow(s, engine, y, y + 1);
  s.measured_row = std::numeric_limits<std::size_t>::max();
  if (auto r = pieces_step(s, engine); !r) return std::unexpected(std::move(r.error()));
  return true;
}

GridStep layout_auto_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator, std::size_t y) {
  // A row goes a region at a time only once a whole layout of it in the same kept sessions
  // spanned enough regions: the first layout is the whole row's, with no measurement before it.
  const bool may_pieces = pieces_may_begin(s, disambiguator, y, false);
  // Once a whole layout of the row spanned enough regions.
  auto as_pieces = [&](bool deferred) -> Result<bool> {
    if (!s.cell_sessions || !s.cell_sessions->several.contains(y)) return false;
    auto spans = s.cell_sessions->spans.find(y);
    if (spans == s.cell_sessions->spans.end() || spans->second < kPiecesAtLeast) return false;
    return pieces_begin(s, engine, y, deferred);
  };
  bool deferred_pieces = false;
  if (may_pieces) {
    auto pieces = as_pieces(false);
    if (!pieces) return std::unexpected(std::move(pieces.error()));
    if (*pieces) return {};
  }
  const std::size_t rows_laid = t_grid_rows_laid, long_laid = t_long_rows_laid;
  auto m = grid_measure_auto_row(s, engine, disambiguator, y, true, s.unbreakable_rows_remaining, nullptr);
  if (!m) return std::unexpected(std::move(m.error()));
  if (std::holds_alternative<RowDefer>(*m)) {
    s.measured_layouts.clear();
    if (auto r = grid_finish_region(s, engine, false); !r) return r;
    // Deferred, the row goes on over the regions it moved its content past a region at a
    // time, also inside a row laid out whole: its layout over one region more goes on from
    // its state in the middle of the row, not from its start.
    deferred_pieces = pieces_may_begin(s, disambiguator, y, true);
    if (deferred_pieces) {
      auto pieces = as_pieces(true);
      if (!pieces) return std::unexpected(std::move(pieces.error()));
      if (*pieces) return {};
    }
    m = grid_measure_auto_row(s, engine, disambiguator, y, false, s.unbreakable_rows_remaining, nullptr);
    if (!m) return std::unexpected(std::move(m.error()));
    if (std::holds_alternative<RowDefer>(*m)) throw FatalError("grid row deferred twice");
  }
  std::vector<AbsLength> heights = std::get<std::vector<AbsLength>>(std::move(*m));
  if (heights.empty()) return {};
  // A first piece taller than the region (a line or a picture that cannot break) overflows
  // it, whether or not the row goes on into later regions.
  if (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, heights[0]) && !grid_may_progress(s))
    grid_warn_overflow(s, engine, y, y + 1);
  if (heights.size() == 1) {
    auto frame = grid_layout_single_row(s, engine, disambiguator, heights[0], y);
    if (!frame) return std::unexpected(std::move(frame.error()));
    if (grid_in_repeated_header(s, y)) scalar_add_assign(s.header_height, heights[0]);
    warn_if_over_repeated(s, engine, *frame, y);
    grid_push_frame_row(s, std::move(*frame), y, true);
    return {};
  }
  const std::size_t spans = heights.size();
  if (auto r = layout_multi_row(s, engine, disambiguator, std::move(heights), y); !r) return r;
  // The regions it spans, unless its cells lay out grid rows of their own that rule pieces out.
  const bool grids = t_grid_rows_laid != rows_laid && !pieces_with_rowspan(s, y);
  if (may_pieces || deferred_pieces)
    pieces_note_spans(s, y, t_long_rows_laid != long_laid || (grids && spans < kPiecesWithGridsAtLeast) ? 0 : spans);
  grid_note_row_regions(spans);
  return {};
}

GridStep layout_relative_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator, std::size_t y) {
  AbsLength height = grid_track_resolve(s, s.grid->rows[y], s.regions.full);
  auto frame = grid_layout_single_row(s, engine, disambiguator, height, y);
  if (!frame) return std::unexpected(std::move(frame.error()));
  if (grid_in_repeated_header(s, y)) scalar_add_assign(s.header_height, height);
  for (;;) {
    if (s.unbreakable_rows_remaining != 0 || abs_fits(s.regions.size.y, height) || !grid_may_progress(s)) {
      if (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, height) && !is_gutter_row(s, y))
        grid_warn_overflow(s, engine, y, y + 1);
      grid_push_frame_row(s, std::move(*frame), y, true);
      return {};
    }
    if (auto r = grid_finish_region(s, engine, false); !r) return r;
    if (is_gutter_row(s, y)) return {};
  }
}

}  // namespace

AbsLength grid_track_resolve(const GridLayoutState& s, const TrackSize& t, AbsLength base) {
  if (t.kind != TrackSize::Kind::Relative) return AbsLength(0.0);
  AbsLength abs = resolve_length(t.rel.abs, s.styles);
  return nan_zero(scalar_add(nan_zero(abs), ratio_of(t.rel.rel, base)));
}

AbsLength grid_cell_width(const GridLayoutState& s, std::size_t x, std::size_t colspan) {
  std::size_t end = std::min(x + resolved_grid_effective_span(*s.grid, colspan), s.column_widths.size());
  AbsLength w(0.0);
  for (std::size_t c = x; c < end; ++c) w = scalar_add(w, s.column_widths[c]);
  return nan_zero(w);
}

std::vector<std::pair<std::size_t, AbsLength>> grid_column_offsets(const GridLayoutState& s) {
  std::vector<std::pair<std::size_t, AbsLength>> out;
  std::size_t n = s.column_widths.size();
  out.reserve(n);
  AbsLength offset(0.0);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t x = s.right_to_left ? n - 1 - i : i;
    out.emplace_back(x, offset);
    offset = scalar_add(offset, s.column_widths[x]);
  }
  return out;
}

bool grid_in_repeated_header(const GridLayoutState& s, std::size_t y) {
  return s.grid->header && s.grid->header->repeated && y < s.grid->header->end;
}
AbsLength grid_tallest_region(const GridLayoutState& s) {
  memo_note_reads_tallest_region();
  AbsLength tallest = s.regions.full;
  for (AbsLength h : s.regions.backlog) scalar_max_assign(tallest, h);
  if (s.regions.last) scalar_max_assign(tallest, *s.regions.last);
  if (s.reads) {
    // Read again in the same region, it is known already.
    const std::pair<std::size_t, AbsLength> read{s.finished_frames.size(), tallest};
    auto& kept = s.reads->tallest;
    if (kept.empty() || kept.back().first != read.first || kept.back().second.v != read.second.v) kept.push_back(read);
  }
  return tallest;
}

bool set_grid_rows_by_region(bool on) { return g_rows_by_region.exchange(on); }

void grid_note_row_regions(std::size_t regions) {
  if (regions >= kPiecesAtLeast) ++t_long_rows_laid;
}

void grid_row_pieces_kept(GridLayoutState& s) {
  if (!s.row_pieces) return;
  s.row_pieces->live = false;
  s.row_pieces->laid.reset();
  for (GridRowPieces::Cell& c : s.row_pieces->cells) {
    c.measure_seen = std::exchange(c.measure, nullptr);
    c.layout_seen = std::exchange(c.layout, nullptr);
  }
}

void grid_row_pieces_resumed(GridLayoutState& s) {
  if (!s.row_pieces) return;
  GridRowPieces& p = *s.row_pieces;
  p.live = false;
  p.laid.reset();
  // The row's regions up to the current one stay; those after it are the state's.
  const std::size_t at = s.finished_frames.size() - p.begun;
  auto start = std::make_shared<RegionSequence>(*p.start);
  start->backlog.clear();
  for (std::size_t i = 1; i <= at; ++i) {
    auto h = flow::regions_height_at(*p.start, i);
    if (!h) return;
    start->backlog.push_back(*h);
  }
  start->backlog.insert(start->backlog.end(), s.regions.backlog.begin(), s.regions.backlog.end());
  start->last = s.regions.last;
  p.start = std::move(start);
}

void grid_note_region_reads(const GridLayoutState& s, std::size_t count, bool later) {
  if (!s.reads) return;
  if (later) s.reads->unbounded = true;
  std::size_t region = s.finished_frames.size() + (count > 0 ? count - 1 : 0);
  s.reads->far = std::max(s.reads->far, region);
}

void grid_note_cell_reads(const GridLayoutState& s, std::size_t count, const LaterRegionReads& later) {
  if (!s.reads) return;
  // The cell's regions after those it took are the grid's, each less the same height: a read
  // of the tallest of them is one of the grid's, a read of the next ones reads as many more.
  const bool backlog = later.read_backlog() && !later.read_other();
  if (backlog && later.read_tallest()) s.reads->beyond = true;
  grid_note_region_reads(s, backlog ? count + later.read_next() : count, later.read_backlog() && !backlog);
}

Span grid_rows_span(const GridLayoutState& s, std::size_t from, std::size_t to) {
  const ResolvedGrid& g = *s.grid;
  for (std::size_t y = from; y < to && y < g.rows.size(); ++y)
    for (std::size_t x = 0; x < g.cols.size(); ++x)
      if (const ResolvedCell* cell = resolved_grid_entry(g, x, y); cell && !cell->body.span.is_detached())
        return cell->body.span;
  return s.span;
}

void grid_warn_overflow(const GridLayoutState& s, EngineContext& engine, std::size_t from, std::size_t to) {
  if (!engine.sink || t_measuring_columns != 0) return;
  emit_warning(*engine.sink, grid_rows_span(s, from, to), "rows that cannot break are taller than the page and overflow it",
               {"let the cells break across pages or make them shorter"});
}

bool grid_in_repeated_footer(const GridLayoutState& s, std::size_t y) {
  return s.grid->footer && s.grid->footer->repeated && y >= s.grid->footer->start;
}

bool grid_may_progress(const GridLayoutState& s) {
  if (!s.regions.backlog.empty()) return true;
  if (!s.regions.last) return false;
  AbsLength empty = scalar_add(s.regions.size.y, scalar_add(s.header_height, s.footer_height));
  return !abs_approx_eq(*s.regions.last, empty);
}

GridLayoutState grid_layout_state_new(const ResolvedGrid& grid, const RegionSequence& regions,
                                      const StyleCascade& styles, Span span) {
  GridLayoutState s;
  s.regions = regions;
  s.regions.expand = {true, false};
  s.column_widths.assign(grid.cols.size(), AbsLength(0.0));
  s.grid = &grid;
  s.styles = styles;
  s.span = span;
  s.initial_size = s.regions.size;
  s.right_to_left = text_dir(styles) == Direction::Rtl;
  return s;
}

void grid_push_frame_row(GridLayoutState& s, Frame frame, std::size_t y, bool is_last) {
  scalar_sub_assign(s.regions.size.y, frame_height(frame));
  PlacedRow row;
  row.frame = std::move(frame);
  row.y = y;
  row.is_last = is_last;
  s.region_rows.push_back(std::move(row));
}

void grid_push_finished_region(GridLayoutState& s, Frame frame, std::vector<RegionRowEntry> rows) {
  s.finished_frames.push_back(std::move(frame));
  s.finished_row_lists.push_back(std::move(rows));
  if (!s.regions.backlog.empty()) {
    AbsLength h = s.regions.backlog.front();
    s.regions.backlog.erase(s.regions.backlog.begin());
    s.regions.size.y = h;
    s.regions.full = h;
  } else if (s.regions.last) {
    s.regions.size.y = *s.regions.last;
    s.regions.full = *s.regions.last;
  }
  s.initial_size = s.regions.size;
}

GridStep grid_layout_row(GridLayoutState& s, std::size_t y, EngineContext& engine, std::size_t disambiguator) {
  ++t_grid_rows_laid;
  const ResolvedGrid& g = *s.grid;
  bool gutter = is_gutter_row(s, y);
  auto done = [&](GridStep r) {
    if (s.unbreakable_rows_remaining > 0) --s.unbreakable_rows_remaining;
    return r;
  };
  if (gutter && s.region_rows.empty()) return done({});
  if (!gutter) {
    if (s.unbreakable_rows_remaining == 0 && regions_current_full(s.regions))
      if (auto r = grid_finish_region(s, engine, false); !r) return r;
    for (auto [x, offset] : grid_column_offsets(s)) {
      const ResolvedCell* cell = resolved_grid_entry(g, x, y);
      if (!cell) continue;
      std::size_t span = resolved_grid_effective_span(g, cell->rowspan);
      if (span < 2) continue;
      PendingRowspan p;
      p.x = x;
      p.y = y;
      p.disambiguator = disambiguator;
      p.rowspan = span;
      p.column_offset = offset;
      p.unbreakable = !cell->breakable;
      s.pending_rowspans.push_back(std::move(p));
    }
    if (s.unbreakable_rows_remaining == 0) {
      std::optional<std::size_t> fixed;
      if (g.header && !g.header->repeated && y < g.header->end)
        fixed = g.header->end - y;
      else if (g.footer && !g.footer->repeated && y >= g.footer->start)
        fixed = g.rows.size() - y;
      auto group = grid_measure_row_group(s, y, fixed, s.regions.full, engine, 0);
      if (!group) return std::unexpected(std::move(group.error()));
      if (fixed && !abs_fits(grid_tallest_region(s), group->total)) {
        // A header or footer kept together would overflow every region: its rows break instead.
        bool header = g.header && y < g.header->end;
        if (engine.sink && t_measuring_columns == 0 && (header ? y == 0 : y == g.footer->start))
          emit_warning(*engine.sink, grid_rows_span(s, y, y + *fixed),
                       header ? "header is too tall to keep on one page" : "footer is too tall to keep on one page",
                       {"its rows are broken across pages"});
        group->rows.clear();
        group->total = AbsLength(0.0);
      }
      while (!abs_fits(s.regions.size.y, group->total) && grid_may_progress(s))
        if (auto r = grid_finish_region(s, engine, false); !r) return r;
      if (!group->rows.empty() && !abs_fits(s.regions.size.y, group->total))
        grid_warn_overflow(s, engine, y, group->rows.back().first + 1);
      s.unbreakable_rows_remaining = group->rows.size();
    }
    if (s.unbreakable_rows_remaining >= 2)
      for (PendingRowspan& p : s.pending_rowspans)
        if (p.y == y && p.rowspan <= s.unbreakable_rows_remaining) p.unbreakable = true;
  }
  const TrackSize& t = g.rows[y];
  switch (t.kind) {
    case TrackSize::Kind::Auto: return done(layout_auto_row(s, engine, disambiguator, y));
    case TrackSize::Kind::Relative: return done(layout_relative_row(s, engine, disambiguator, y));
    case TrackSize::Kind::Fraction: {
      PlacedRow row;
      row.fractional = true;
      row.fr = Fraction{Scalar(t.fr)};
      row.y = y;
      row.disambiguator = disambiguator;
      s.region_rows.push_back(std::move(row));
      return done({});
    }
  }
  return done({});
}

Result<AutoRowHeights> grid_measure_auto_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                             std::size_t y, bool may_defer, std::size_t unbreakable_left,
                                             const RowGroup* context) {
  ScopeCount whole(t_whole_rows);
  const ResolvedGrid& g = *s.grid;
  std::vector<AbsLength> heights;
  std::vector<RowspanAside> aside;
  bool defer = false;
  bool keep = unbreakable_left == 0 && context == nullptr;
  s.measured_row = keep ? y : std::numeric_limits<std::size_t>::max();
  if (keep) s.measured_cells.assign(g.cols.size(), std::nullopt);
  if (keep) s.measured_layouts.assign(g.cols.size(), std::nullopt);
  const std::pair<std::size_t, std::size_t> kept_key{y, disambiguator};
  bool kept_together = unbreakable_left != 0;
  if (kept_together)
    if (const std::vector<AbsLength>* kept = s.kept_row_heights.find(kept_key)) return AutoRowHeights(*kept);
  for (std::size_t x = 0; x < g.cols.size(); ++x) {
    std::size_t py = 0;
    const ResolvedCell* cell = cell_starting_in_column(s, x, y, py);
    if (!cell) continue;
    if (resolved_grid_effective_span(g, cell->rowspan) > 1) {
      kept_together = false;  // a rowspan's part depends on the rows placed around it
      if (auto r = grid_measure_rowspan_in_row(s, engine, disambiguator, x, py, y, may_defer, unbreakable_left,
                                               context, heights, aside, defer);
          !r)
        return std::unexpected(std::move(r.error()));
      if (defer) return AutoRowHeights(RowDefer{});
      continue;
    }
    AbsLength w = grid_cell_width(s, x, cell->colspan);
    RegionSequence rs = measure_regions(s, w, unbreakable_left);
    std::optional<LaterRegionReads> later;
    if (s.reads) later.emplace();
    Result<LayoutFragment> frag = std::unexpected(DiagnosticList{});
    auto kept = disambiguator == 0 && keep ? cell_through_session(s, engine, *cell, x, y, true, rs)
                                           : Result<std::optional<LayoutFragment>>{};
    if (!kept) return std::unexpected(std::move(kept.error()));
    if (*kept)
      frag = std::move(**kept);
    else
      frag = grid_measure_cell(*cell, engine, disambiguator, s.styles, rs);
    if (!frag) return std::unexpected(std::move(frag.error()));
    // A kept layout noted what it read itself.
    if (s.reads && !*kept) grid_note_cell_reads(s, frag->frames.size(), *later);
    const auto& frames = frag->frames;
    if (may_defer && unbreakable_left == 0 && frames.size() > 1 && !frame_has_items(frames[0])) {
      for (std::size_t i = 1; i < frames.size(); ++i)
        if (frame_has_items(frames[i])) return AutoRowHeights(RowDefer{});
    }
    for (std::size_t i = 0; i < frames.size(); ++i) heights_raise(heights, i, frame_height(frames[i]));
    if (keep && frames.size() == 1) s.measured_cells[x] = frames[0];
    if (keep && frames.size() > 1 && *kept)
      s.measured_layouts[x] = GridLayoutState::MeasuredLayout{std::move(frag->frames),
                                                              s.cell_sessions->kept[{true, y, x}].front()};
  }
  if (!aside.empty()) {
    // The simulation measures other rows; the cells kept for this one stay.
    std::size_t measured_row = s.measured_row;
    std::vector<std::optional<Frame>> measured_cells = std::move(s.measured_cells);
    auto r = grid_simulate_rowspans(s, engine, y, unbreakable_left, context, heights, aside);
    s.measured_row = measured_row;
    s.measured_cells = std::move(measured_cells);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  if (kept_together) s.kept_row_heights.emplace(kept_key, heights);
  if (keep && aside.empty() && heights.size() > 1 && s.cell_sessions) s.cell_sessions->several.emplace(y, true);
  return AutoRowHeights(std::move(heights));
}

Result<Frame> grid_layout_single_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     AbsLength height, std::size_t y) {
  if (!std::isfinite(s.width.v)) return fail(s.span, "cannot create grid with infinite width");
  if (!std::isfinite(height.v)) return fail(s.span, "cannot create grid with infinite height");
  const ResolvedGrid& g = *s.grid;
  Frame out = frame_soft({s.width, height});
  bool auto_row = g.rows[y].kind == TrackSize::Kind::Auto;
  for (auto [x, offset] : grid_column_offsets(s)) {
    const ResolvedCell* cell = resolved_grid_entry(g, x, y);
    if (!cell || resolved_grid_effective_span(g, cell->rowspan) != 1) continue;
    AbsLength w = grid_cell_width(s, x, cell->colspan);
    AbsLength dx = s.right_to_left ? scalar_add(offset, scalar_sub(s.column_widths[x], w)) : offset;
    if (auto_row && s.unbreakable_rows_remaining == 0 && s.measured_row == y && x < s.measured_cells.size() &&
        s.measured_cells[x]) {
      // Measured in the same width and full height, and as tall as the row: laying it out
      // again to fill the row would give the same frame.
      const Frame& m = *s.measured_cells[x];
      if (abs_approx_eq(frame_height(m), height) && abs_approx_eq(frame_width(m), w)) {
        frame_push_frame(out, {dx, AbsLength(0.0)}, std::move(*s.measured_cells[x]));
        s.measured_cells[x].reset();
        continue;
      }
    }
    RegionSequence rs = region_single({w, height}, {true, true});
    if (auto_row && s.unbreakable_rows_remaining == 0) rs.full = s.regions.full;
    auto frag = layout_grid_cell(*cell, engine, disambiguator, s.styles, rs);
    if (!frag) return std::unexpected(std::move(frag.error()));
    Frame f = fragment_into_frame(std::move(*frag));
    frame_push_frame(out, {dx, AbsLength(0.0)}, std::move(f));
  }
  return out;
}

void grid_drop_notes(Frame& frame) { frame_drop_elements(frame, is_footnote); }

void grid_hash_track(Hasher128& h, const TrackSize& t) {
  h.write_u8(std::uint8_t(t.kind));
  h.write_f64(t.rel.rel.v.v);
  h.write_f64(t.rel.abs.abs.v);
  h.write_f64(t.rel.abs.em.v);
  h.write_f64(t.fr);
}

void grid_note_rows_laid(std::size_t n) { t_grid_rows_laid += n; }
bool grid_measuring_columns() { return t_measuring_columns != 0; }

GridStep grid_finish_region(GridLayoutState& s, EngineContext& engine, bool last) {
  const ResolvedGrid& g = *s.grid;
  if (g.has_gutter && !s.region_rows.empty() && is_gutter_row(s, s.region_rows.back().y)) {
    if (!s.region_rows.back().fractional) scalar_add_assign(s.regions.size.y, frame_height(s.region_rows.back().frame));
    s.region_rows.pop_back();
  }
  if (auto r = grid_finish_repeated(s, engine); !r) return r;
  AbsLength used(0.0);
  double fr_total = 0;
  for (const PlacedRow& r : s.region_rows) {
    if (r.fractional)
      fr_total += r.fr.v.v;
    else
      used = scalar_add(used, frame_height(r.frame));
  }
  // Rows that overflow the region (they cannot break) still count: what follows the grid
  // comes after them instead of being drawn over them.
  AbsLength h = used;
  if (fr_total > 0 && std::isfinite(s.initial_size.y.v)) h = s.initial_size.y;
  // A grid wider than its region takes its own width, so that what holds it makes room.
  Frame frame = frame_soft({s.wider_than_region ? s.width : scalar_min(s.initial_size.x, s.width), h});
  std::vector<RegionRowEntry> rows;
  AbsLength dy(0.0);
  std::vector<PlacedRow> placed = std::move(s.region_rows);
  s.region_rows.clear();
  bool header_here = false, footer_here = false;
  for (PlacedRow& r : placed) {
    bool in_header = grid_in_repeated_header(s, r.y), in_footer = grid_in_repeated_footer(s, r.y);
    header_here |= in_header;
    footer_here |= in_footer;
    if (r.fractional) {
      AbsLength fh = fraction_share(r.fr, Fraction{Scalar(fr_total)}, scalar_sub(s.regions.full, used));
      auto f = grid_layout_single_row(s, engine, r.disambiguator, fh, r.y);
      if (!f) return std::unexpected(std::move(f.error()));
      r.frame = std::move(*f);
      r.is_last = true;
    }
    if ((in_header && s.header_shown) || (in_footer && s.footer_shown)) {
      if (r.without_notes)
        r.frame = std::move(*r.without_notes);
      else
        grid_drop_notes(r.frame);
    }
    AbsLength rh = frame_height(r.frame);
    if (auto st = grid_rowspans_on_row(s, engine, r.y, rh, dy, r.is_last, frame, rows); !st) return st;
    frame_push_frame(frame, {AbsLength(0.0), dy}, std::move(r.frame));
    rows.push_back({rh, r.y});
    dy = scalar_add(dy, rh);
  }
  s.footer_placed_at_finish = false;
  s.header_shown |= header_here;
  s.footer_shown |= footer_here;
  pieces_draw_rowspan(s, frame, rows);
  frame_compact(frame);
  grid_push_finished_region(s, std::move(frame), std::move(rows));
  if (!last) {
    std::size_t d = s.finished_frames.size();
    if (g.footer && g.footer->repeated)
      if (auto r = grid_prepare_footer(s, engine, d); !r) return r;
    if (g.header && g.header->repeated)
      if (auto r = grid_layout_header(s, g.header->end, engine, d); !r) return r;
    scalar_sub_assign(s.regions.size.y, s.footer_height);
  }
  return {};
}

namespace {

// A repeated header or footer that no region can hold (the header with the footer) is laid
// out once, as plain rows that may break; repeating it would push every body row off the page.
Result<std::optional<ResolvedGrid>> unrepeat_oversized(GridLayoutState& s, EngineContext& engine) {
  const ResolvedGrid& g = *s.grid;
  bool header = g.header && g.header->repeated;
  bool footer = g.footer && g.footer->repeated;
  if (!header && !footer) return std::optional<ResolvedGrid>{};
  AbsLength tallest = grid_tallest_region(s);
  if (!std::isfinite(tallest.v)) return std::optional<ResolvedGrid>{};
  auto height = [&](std::size_t from, std::size_t to) -> Result<AbsLength> {
    auto group = grid_measure_row_group(s, from, to - from, s.regions.full, engine, 0);
    if (!group) return std::unexpected(std::move(group.error()));
    return group->total;
  };
  AbsLength header_h(0.0), footer_h(0.0);
  if (header) {
    auto h = height(0, g.header->end);
    if (!h) return std::unexpected(std::move(h.error()));
    header_h = *h;
  }
  if (footer) {
    auto h = height(g.footer->start, g.rows.size());
    if (!h) return std::unexpected(std::move(h.error()));
    footer_h = *h;
  }
  bool drop_header = header && !abs_fits(tallest, header_h);
  bool drop_footer = footer && !abs_fits(tallest, drop_header ? footer_h : scalar_add(header_h, footer_h));
  if (!drop_header && !drop_footer) return std::optional<ResolvedGrid>{};
  std::optional<ResolvedGrid> plain = g;
  // Inside a column measurement the regions are one of the grid's full height, not the pages:
  // the layout that places the grid warns.
  const bool warns = engine.sink && t_measuring_columns == 0;
  if (drop_header) {
    plain->header.reset();
    if (warns)
      emit_warning(*engine.sink, grid_rows_span(s, 0, g.header->end), "header is too tall to repeat on every page",
                   {"it is laid out once, as ordinary rows"});
  }
  if (drop_footer) {
    plain->footer.reset();
    if (warns)
      emit_warning(*engine.sink, grid_rows_span(s, g.footer->start, g.rows.size()),
                   "footer is too tall to repeat on every page", {"it is laid out once, as ordinary rows"});
  }
  return plain;
}

}  // namespace

GridStep grid_run_begin(GridRun& run, EngineContext& engine) {
  GridLayoutState& s = run.s;
  if (auto r = grid_measure_columns(s, engine); !r) return r;
  auto plain = unrepeat_oversized(s, engine);
  if (!plain) return std::unexpected(std::move(plain.error()));
  if (*plain) {
    run.plain = std::make_shared<const ResolvedGrid>(std::move(**plain));
    s.grid = run.plain.get();
    s.kept_row_heights.clear();
  }
  const ResolvedGrid& g = *s.grid;
  run.header_repeated = g.header && g.header->repeated;
  run.footer_repeated = g.footer && g.footer->repeated;
  run.decorates = grid_draws_decoration(g);
  if (run.footer_repeated) {
    if (auto r = grid_prepare_footer(s, engine, 0); !r) return r;
    if (!run.header_repeated) scalar_sub_assign(s.regions.size.y, s.footer_height);
  }
  return {};
}

GridStep grid_run_row(GridRun& run, EngineContext& engine) {
  GridLayoutState& s = run.s;
  if (s.row_pieces) return pieces_step(s, engine);
  const ResolvedGrid& g = *s.grid;
  const std::size_t y = run.y++;
  if (run.header_repeated && y < g.header->end) {
    if (y == 0) {
      if (auto r = grid_layout_header(s, g.header->end, engine, 0); !r) return r;
      scalar_sub_assign(s.regions.size.y, s.footer_height);
    }
    return {};
  }
  if (run.footer_repeated && y >= g.footer->start) {
    if (y == g.footer->start) return grid_layout_footer(s, engine);
    return {};
  }
  return grid_layout_row(s, y, engine, 0);
}

GridStep grid_run_end(GridRun& run, EngineContext& engine) {
  GridLayoutState& s = run.s;
  if (auto r = grid_finish_region(s, engine, true); !r) return r;
  std::vector<PendingRowspan> rest = std::move(s.pending_rowspans);
  s.pending_rowspans.clear();
  for (PendingRowspan& p : rest) {
    if (p.region_heights.empty() && !s.finished_frames.empty())
      grid_rowspan_into_region(p, s.finished_frames.size() - 1, s.finished_row_lists.back());
    if (auto r = grid_layout_rowspan(s, p, nullptr, nullptr, engine); !r) return r;
  }
  return {};
}

void grid_run_decorate(const GridRun& run, Frame& frame, std::size_t i, bool last_region) {
  if (!run.decorates || run.s.finished_row_lists[i].empty()) return;
  grid_region_decorate(run.s, frame, run.s.finished_row_lists[i], last_region);
}

Result<LayoutFragment> grid_layouter_run(GridLayoutState s, EngineContext& engine) {
  GridRun run;
  run.s = std::move(s);
  if (auto r = grid_run_begin(run, engine); !r) return std::unexpected(std::move(r.error()));
  while (!grid_run_rows_done(run))
    if (auto r = grid_run_row(run, engine); !r) return std::unexpected(std::move(r.error()));
  if (auto r = grid_run_end(run, engine); !r) return std::unexpected(std::move(r.error()));
  const std::size_t n = run.s.finished_frames.size();
  for (std::size_t i = 0; i < n; ++i) grid_run_decorate(run, run.s.finished_frames[i], i, i + 1 == n);
  LayoutFragment out;
  out.frames = std::move(run.s.finished_frames);
  return out;
}

}  // namespace setmark
