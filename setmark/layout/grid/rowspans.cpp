// Cells spanning several rows: their share in measuring rows and row groups, the heights
// they collect per region while their rows are placed, and their layout once complete.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/cell_layout.hpp"
#include "layout/grid/layouter.hpp"
#include "realize/memo_call.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// The frames of cells spanning rows measured or laid out over all their regions at once.
std::atomic<std::uint64_t> g_rowspan_frames_whole{0};
// The deferrals of rowspans that read only as far as their current region's frame.
std::atomic<std::uint64_t> g_rowspan_deferral_reads_cut{0};

// Notes what a rowspan from (px, py) deferred from its `n`-th region read up to there, through
// a resumable layout of the cell laid out that far (gone on from a kept one where the grid
// keeps them): false where it cannot tell that what follows draws.
Result<bool> rowspan_deferral_reads(GridLayoutState& s, EngineContext& engine, const ResolvedCell& cell,
                                    std::size_t px, std::size_t py, const RegionSequence& rs, std::size_t n) {
  if (!grid_cells_laid_out_by_flow()) return false;
  std::unique_ptr<flow::ResumableLayout> layout;
  std::vector<std::shared_ptr<flow::ResumableLayout>>* kept =
      s.cell_sessions ? &s.cell_sessions->kept[{true, py, px}] : nullptr;
  if (kept)
    for (const auto& v : *kept)
      if (auto resumed = v->resume(rs); resumed && (!layout || resumed->shared() > layout->shared()))
        layout = std::move(resumed);
  if (!layout) {
    auto fresh = flow::flow_resumable_entry(engine, cell.body, cell.locator, s.styles, rs);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (!*fresh) return false;
    layout = std::move(*fresh);
  }
  std::shared_ptr<flow::ResumableLayout> held(std::move(layout));
  if (kept) s.cell_sessions->keep(true, py, px, held);
  const flow::ResumableLayout& l = *held;
  if (auto r = held->extend(engine, n + 1); !r) return std::unexpected(std::move(r.error()));
  if (l.done() || l.frames().size() != n + 1 || frame_entry_count(l.frames()[n]) != 0 || !l.draws_pending())
    return false;
  const std::size_t far = l.reads_far();
  if (far == std::numeric_limits<std::size_t>::max()) return false;
  g_rowspan_deferral_reads_cut.fetch_add(1, std::memory_order_relaxed);
  if (l.reads_beyond()) s.reads->beyond = true;
  grid_note_region_reads(s, far >= n ? far - n + 1 : 1, false);
  return true;
}

// Whether frames laid out for a rowspan's rows over `regions` regions and the ones after put
// anything past them.
bool rowspan_laid_past_rows(const std::vector<Frame>& frames, std::size_t regions) {
  for (std::size_t i = regions; i < frames.size(); ++i)
    if (frame_entry_count(frames[i]) != 0) return true;
  return false;
}

}  // namespace

std::uint64_t grid_rowspan_deferral_reads_cut() { return g_rowspan_deferral_reads_cut.load(std::memory_order_relaxed); }
std::uint64_t grid_rowspan_frames_whole() { return g_rowspan_frames_whole.load(std::memory_order_relaxed); }

PendingRowspan* grid_find_rowspan(GridLayoutState& s, std::size_t x, std::size_t y) {
  for (PendingRowspan& p : s.pending_rowspans)
    if (p.x == x && p.y == y) return &p;
  return nullptr;
}

AbsLength grid_rowspan_covered(const GridLayoutState& s, std::size_t py, std::size_t end) {
  AbsLength covered(0.0);
  for (const PlacedRow& r : s.region_rows)
    if (r.y >= py && r.y < end && !r.fractional) covered = scalar_add(covered, frame_height(r.frame));
  return covered;
}

bool grid_rowspan_may_go_as_pieces(const GridLayoutState& s, std::size_t px, std::size_t py, std::size_t y) {
  const ResolvedGrid& g = *s.grid;
  const ResolvedCell* cell = resolved_grid_entry(g, px, py);
  if (!cell || !cell->breakable || g.has_gutter || s.pending_rowspans.size() != 1) return false;
  const PendingRowspan& p = s.pending_rowspans.front();
  if (p.x != px || p.y != py || p.unbreakable || p.disambiguator != 0) return false;
  // Begun in earlier regions, none of its rows in this one.
  if (!p.region_heights.empty())
    for (const PlacedRow& r : s.region_rows)
      if (r.y >= py && r.y < y) return false;
  // The row is its last, so also its last auto row.
  return py + p.rowspan == y + 1 && y < g.rows.size();
}

void heights_raise(std::vector<AbsLength>& heights, std::size_t i, AbsLength h) {
  if (i < heights.size())
    scalar_max_assign(heights[i], h);
  else
    heights.push_back(h);
}

void heights_subtract_from_end(std::vector<AbsLength>& heights, AbsLength amount) {
  while (amount.v > 0 && !heights.empty() && heights.back().v <= amount.v) {
    amount = scalar_sub(amount, heights.back());
    heights.pop_back();
  }
  if (amount.v > 0 && !heights.empty()) heights.back() = scalar_sub(heights.back(), amount);
}

Result<RowGroup> grid_measure_row_group(GridLayoutState& s, std::size_t start, std::optional<std::size_t> fixed,
                                        AbsLength base, EngineContext& engine, std::size_t disambiguator) {
  const ResolvedGrid& g = *s.grid;
  RowGroup group;
  group.total = AbsLength(0.0);
  std::size_t count = fixed ? *fixed : 0;
  for (std::size_t y = start; y < g.rows.size(); ++y) {
    // Only the rows the group holds so far can make it longer: a cell that cannot break in
    // the row after the group starts a group of its own.
    if (y > start && y >= start + count) break;
    if (!fixed) {
      for (std::size_t x = 0; x < g.cols.size(); ++x) {
        const ResolvedCell* cell = resolved_grid_entry(g, x, y);
        if (cell && !cell->breakable)
          count = std::max(count, y - start + resolved_grid_effective_span(g, cell->rowspan));
      }
    }
    if (y >= start + count) break;
    AbsLength h(0.0);
    const TrackSize& t = g.rows[y];
    if (t.kind == TrackSize::Kind::Relative) {
      h = grid_track_resolve(s, t, base);
    } else if (t.kind == TrackSize::Kind::Auto) {
      auto m = grid_measure_auto_row(s, engine, disambiguator, y, false, start + count - y, &group);
      if (!m) return std::unexpected(std::move(m.error()));
      const auto& hs = std::get<std::vector<AbsLength>>(*m);
      if (!hs.empty()) h = hs[0];
    }
    group.rows.emplace_back(y, h);
    group.total = nan_zero(scalar_add(group.total, h));
  }
  return group;
}

GridStep grid_measure_rowspan_in_row(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     std::size_t px, std::size_t py, std::size_t y, bool may_defer,
                                     std::size_t unbreakable_left, const RowGroup* context,
                                     std::vector<AbsLength>& heights, std::vector<RowspanAside>& aside,
                                     bool& defer) {
  const ResolvedGrid& g = *s.grid;
  const ResolvedCell* cell = resolved_grid_entry(g, px, py);
  std::size_t span = resolved_grid_effective_span(g, cell->rowspan);
  std::size_t end = std::min(py + span, g.rows.size());
  std::size_t last_auto = end;
  for (std::size_t r = py; r < end; ++r)
    if (g.rows[r].kind == TrackSize::Kind::Auto) last_auto = r;
  if (last_auto != y) return {};

  AbsLength covered = grid_rowspan_covered(s, py, end);
  bool rows_placed = false;  // whether a row of the rowspan is placed already
  for (const PlacedRow& r : s.region_rows) rows_placed |= r.y >= py && r.y < end;
  if (context)
    for (auto [ry, h] : context->rows)
      if (ry >= py && ry < end) covered = scalar_add(covered, h);
  covered = nan_zero(covered);

  const PendingRowspan* record = grid_find_rowspan(s, px, py);
  std::size_t n = record ? record->region_heights.size() : 0;
  AbsLength width = grid_cell_width(s, px, cell->colspan);
  AbsLength inf(std::numeric_limits<double>::infinity());
  AbsLength hf = scalar_add(s.header_height, s.footer_height);
  bool repeats = (g.header && g.header->repeated) || (g.footer && g.footer->repeated);
  // In the only region there is, the cell takes its natural height, as single cells do:
  // cut to what is left of the region, it would need nothing and never be placed.
  bool only_region = s.regions.backlog.empty() && !s.regions.last;
  RegionSequence rs;
  rs.expand = s.regions.expand;
  rs.size.x = width;
  if (n > 0) {
    rs.size.y = record->region_heights[0];
    rs.full = record->start_region_full;
    rs.backlog.assign(record->region_heights.begin() + 1, record->region_heights.end());
    if (unbreakable_left != 0 || only_region) {
      rs.backlog.push_back(inf);
    } else {
      rs.backlog.push_back(scalar_sub(s.initial_size.y, hf));
      for (AbsLength h : s.regions.backlog) rs.backlog.push_back(scalar_sub(h, hf));
      if (s.regions.last) rs.last = scalar_sub(*s.regions.last, hf);
    }
  } else if (unbreakable_left != 0 || only_region) {
    rs.size.y = inf;
    rs.full = inf;
  } else {
    rs.size.y = scalar_add(covered, s.regions.size.y);
    rs.full = s.regions.full;
    rs.backlog = s.regions.backlog;
    rs.last = s.regions.last;
    if (repeats) {
      rs.backlog = rs.backlog.changed(heights_less(hf));
      if (rs.last) rs.last = scalar_sub(*rs.last, hf);
    }
  }
  std::size_t d = record ? record->disambiguator : disambiguator;
  std::optional<LaterRegionReads> later;
  if (s.reads) later.emplace();
  auto frag = layout_grid_cell(*cell, engine, d, s.styles, rs);
  if (!frag) return std::unexpected(std::move(frag.error()));
  const auto& frames = frag->frames;
  g_rowspan_frames_whole.fetch_add(frames.size(), std::memory_order_relaxed);
  if (may_defer && unbreakable_left == 0 && frames.size() > n + 1 && frame_entry_count(frames[n]) == 0) {
    for (std::size_t i = n + 1; i < frames.size(); ++i)
      if (frame_entry_count(frames[i]) != 0) {
        defer = true;
        break;
      }
  }
  if (defer && s.reads && !only_region && d == 0) {
    // Deferred, the row read only the regions that tell its frame in the current one is empty
    // while what follows draws: over any later regions that moves on past it.
    auto far = rowspan_deferral_reads(s, engine, *cell, px, py, rs, n);
    if (!far) return std::unexpected(std::move(far.error()));
    if (*far) return {};
  }
  // Its frames from the n-th on stand in the current region and those after it.
  if (s.reads) grid_note_cell_reads(s, frames.size() > n ? frames.size() - n : 0, *later);
  if (defer) return {};
  std::vector<AbsLength> needed;
  for (std::size_t i = n; i < frames.size(); ++i) needed.push_back(frame_height(frames[i]));
  if (needed.empty()) return {};
  if (needed.size() > 1 || needed[0].v > covered.v) {
    needed[0] = scalar_max(AbsLength(0.0), scalar_sub(needed[0], covered));
  } else {
    // A rowspan that needs no height (its content takes none, as placed content) is still
    // laid out with its last row: with none of its rows placed it would never be.
    if (!rows_placed && n == 0) heights_raise(heights, 0, AbsLength(0.0));
    return {};
  }
  // Over gutter rows the rows after y may not give what their sizes say (a gutter row that
  // ends a region is dropped, a row moved on leaves a gap): they are simulated instead.
  std::size_t last_row = end - 1;
  if (y != last_row && cell->breakable && last_row >= y + unbreakable_left && g.has_gutter) {
    aside.push_back({std::move(needed), last_row});
    return {};
  }
  AbsLength after(0.0);
  for (std::size_t r = y + 1; r < end; ++r)
    if (g.rows[r].kind == TrackSize::Kind::Relative) after = scalar_add(after, grid_track_resolve(s, g.rows[r], s.regions.full));
  heights_subtract_from_end(needed, nan_zero(after));
  for (std::size_t i = 0; i < needed.size(); ++i) heights_raise(heights, i, needed[i]);
  return {};
}

namespace {

// Moves the simulated regions on as a finished region does; the caller takes the repeated
// header and footer out of the new region.
void simulation_advance(RowspanSimulation& sim) {
  memo_note_reads_later_regions();
  RegionSequence& r = sim.regions;
  if (!r.backlog.empty()) {
    r.size.y = r.full = r.backlog.front();
    r.backlog.erase(r.backlog.begin());
  } else if (r.last) {
    r.size.y = r.full = *r.last;
  }
  ++sim.index;
}

// Another simulated region follows that differs from the current one as it would be empty.
bool simulation_may_progress(const RowspanSimulation& sim) {
  const RegionSequence& r = sim.regions;
  if (!r.backlog.empty()) return true;
  if (!r.last) return false;
  return !abs_approx_eq(*r.last, scalar_add(r.size.y, scalar_add(sim.header, sim.footer)));
}

// Takes `amount` out of the simulated regions from the current one on, moving on while a
// region holds less.
void simulation_consume(RowspanSimulation& sim, AbsLength amount) {
  if (!std::isfinite(amount.v) || amount.v <= 0) return;
  RegionSequence& r = sim.regions;
  AbsLength hf = scalar_add(sim.header, sim.footer);
  while (!abs_fits(r.size.y, amount) && (!r.backlog.empty() || r.last)) {
    bool repeats = r.backlog.empty();
    amount = scalar_sub(amount, scalar_max(r.size.y, AbsLength(0.0)));
    simulation_advance(sim);
    scalar_sub_assign(r.size.y, hf);
    // A region that repeats and holds nothing takes nothing either.
    if (repeats && r.size.y.v <= kLengthTolerance) break;
  }
  scalar_sub_assign(r.size.y, amount);
}

// Adds rows `start` to `last` to the simulation as they would be placed, stopping once their
// height and `grown` give `wanted`.
GridStep simulate_rows(RowspanSimulation& sim, GridLayoutState& s, EngineContext& engine, std::size_t start,
                       std::size_t last, std::size_t unbreakable_left, AbsLength grown, AbsLength wanted) {
  const ResolvedGrid& g = *s.grid;
  std::size_t unbreakable = unbreakable_left > 0 ? unbreakable_left - 1 : 0;
  for (std::size_t r = start; r <= last && r < g.rows.size(); ++r) {
    if (abs_fits(scalar_add(sim.height, grown), wanted)) break;
    bool gutter = resolved_grid_is_gutter(g, r);
    if (!gutter && unbreakable == 0) {
      auto group = grid_measure_row_group(s, r, std::nullopt, sim.regions.full, engine, 0);
      if (!group) return std::unexpected(std::move(group.error()));
      while (!abs_fits(sim.regions.size.y, group->total) && simulation_may_progress(sim))
        if (auto st = grid_simulate_next_region(sim, s, engine); !st) return st;
      unbreakable = group->rows.size();
    }
    const TrackSize& t = g.rows[r];
    switch (t.kind) {
      case TrackSize::Kind::Relative: {
        AbsLength h = grid_track_resolve(s, t, sim.regions.full);
        sim.height = scalar_add(sim.height, h);
        if (gutter) sim.gutter = h;
        bool moved = false;
        if (unbreakable == 0)
          while (!abs_fits(sim.regions.size.y, h) && simulation_may_progress(sim)) {
            if (auto st = grid_simulate_next_region(sim, s, engine); !st) return st;
            moved = true;
          }
        // A gutter row pushed over a region break is dropped.
        if (!(gutter && moved)) scalar_sub_assign(sim.regions.size.y, h);
        break;
      }
      case TrackSize::Kind::Fraction:
        if (gutter) sim.gutter = AbsLength(0.0);
        break;
      case TrackSize::Kind::Auto: throw FatalError("internal error: entered unreachable code");
    }
    if (unbreakable > 0) --unbreakable;
  }
  return {};
}

}  // namespace

GridStep grid_simulate_next_region(RowspanSimulation& sim, GridLayoutState& s, EngineContext& engine) {
  const ResolvedGrid& g = *s.grid;
  // A region does not end with a gutter row.
  sim.height = scalar_sub(sim.height, sim.gutter);
  sim.gutter = AbsLength(0.0);
  simulation_advance(sim);
  bool header = g.header && g.header->repeated;
  bool footer = g.footer && g.footer->repeated;
  auto measure = [&]() -> GridStep {
    sim.header = sim.footer = AbsLength(0.0);
    if (header) {
      auto h = grid_header_height(s, engine, sim.index, sim.regions.full);
      if (!h) return std::unexpected(std::move(h.error()));
      sim.header = *h;
    }
    if (footer) {
      auto f = grid_footer_height(s, engine, sim.index, sim.regions.full);
      if (!f) return std::unexpected(std::move(f.error()));
      sim.footer = *f;
    }
    return {};
  };
  if (auto r = measure(); !r) return r;
  bool again = false;
  while (!abs_fits(sim.regions.size.y, scalar_add(sim.header, sim.footer)) && regions_can_advance(sim.regions)) {
    simulation_advance(sim);
    again = true;
  }
  if (again)
    if (auto r = measure(); !r) return r;
  scalar_sub_assign(sim.regions.size.y, scalar_add(sim.header, sim.footer));
  return {};
}

namespace {

// The simulation for rowspans that end in one row.
GridStep simulate_rowspans_to(GridLayoutState& s, EngineContext& engine, std::size_t y, std::size_t unbreakable_left,
                              const RowGroup* context, std::vector<AbsLength>& heights,
                              const std::vector<RowspanAside>& aside) {
  const ResolvedGrid& g = *s.grid;
  std::optional<AbsLength> h_last;
  if (!heights.empty()) h_last = heights.back();
  std::vector<AbsLength> extra;
  std::size_t last = y;
  const std::size_t own = heights.size();
  for (const RowspanAside& a : aside) {
    for (std::size_t i = 0; i < a.needed.size(); ++i) {
      if (i < own)
        heights_raise(heights, i, a.needed[i]);
      else
        heights_raise(extra, i - own, a.needed[i]);
    }
    last = std::max(last, a.last_row);
  }
  if (extra.empty() && (!h_last || heights.back().v == h_last->v)) return {};
  if (h_last) {
    extra.insert(extra.begin(), heights.back());
    heights.pop_back();
  }
  AbsLength before = h_last.value_or(AbsLength(0.0));

  RowspanSimulation sim;
  sim.regions = s.regions;
  sim.header = s.header_height;
  sim.footer = s.footer_height;
  sim.index = s.finished_frames.size();
  if (context) scalar_sub_assign(sim.regions.size.y, context->total);
  for (std::size_t i = 0; i < heights.size(); ++i) {
    simulation_advance(sim);
    scalar_sub_assign(sim.regions.size.y, scalar_add(sim.header, sim.footer));
  }
  scalar_sub_assign(sim.regions.size.y, before);
  AbsLength total(0.0);
  for (AbsLength h : extra) total = scalar_add(total, h);
  const AbsLength wanted = scalar_sub(total, before);

  // The row's first height in its last region is at least what its own cells took there.
  auto keep_own = [&] {
    if (!h_last) return;
    if (extra.empty())
      extra.push_back(*h_last);
    else
      scalar_max_assign(extra.front(), *h_last);
  };
  bool settled = false;
  AbsLength grown(0.0);
  for (int round = 0; round < 5 && std::isfinite(wanted.v); ++round) {
    RowspanSimulation run = sim;
    run.height = run.gutter = AbsLength(0.0);
    if (auto r = simulate_rows(run, s, engine, y + 1, last, unbreakable_left, grown, wanted); !r) return r;
    grid_note_region_reads(s, run.index - s.finished_frames.size() + 1, false);
    if (abs_fits(scalar_add(run.height, grown), wanted)) {
      heights_subtract_from_end(extra, scalar_sub(wanted, grown));
      settled = true;
      break;
    }
    simulation_consume(sim, scalar_sub(scalar_sub(wanted, run.height), grown));
    grown = scalar_sub(wanted, run.height);
  }
  grid_note_region_reads(s, sim.index - s.finished_frames.size() + 1, false);
  if (!settled) {
    // The simulation found no settled height: the relative rows after y are taken out whole.
    AbsLength after(0.0);
    for (std::size_t r = y + 1; r <= last && r < g.rows.size(); ++r)
      if (g.rows[r].kind == TrackSize::Kind::Relative && !resolved_grid_is_gutter(g, r))
        after = scalar_add(after, grid_track_resolve(s, g.rows[r], s.regions.full));
    heights_subtract_from_end(extra, nan_zero(after));
  }
  keep_own();
  heights.insert(heights.end(), extra.begin(), extra.end());
  return {};
}

}  // namespace

GridStep grid_simulate_rowspans(GridLayoutState& s, EngineContext& engine, std::size_t y,
                                std::size_t unbreakable_left, const RowGroup* context,
                                std::vector<AbsLength>& heights, const std::vector<RowspanAside>& aside) {
  std::vector<std::size_t> ends;
  for (const RowspanAside& a : aside)
    if (std::find(ends.begin(), ends.end(), a.last_row) == ends.end()) ends.push_back(a.last_row);
  if (ends.size() == 1) return simulate_rowspans_to(s, engine, y, unbreakable_left, context, heights, aside);
  // Rowspans that end in different rows are simulated apart: the rows after the end of one
  // give it nothing. The row takes the largest heights any of them needs.
  const std::vector<AbsLength> own = heights;
  for (std::size_t end : ends) {
    std::vector<RowspanAside> these;
    for (const RowspanAside& a : aside)
      if (a.last_row == end) these.push_back(a);
    std::vector<AbsLength> hs = own;
    if (auto r = simulate_rowspans_to(s, engine, y, unbreakable_left, context, hs, these); !r) return r;
    for (std::size_t i = 0; i < hs.size(); ++i) heights_raise(heights, i, hs[i]);
  }
  return {};
}

GridStep grid_rowspans_on_row(GridLayoutState& s, EngineContext& engine, std::size_t u, AbsLength height,
                              AbsLength offset, bool is_last, Frame& building,
                              const std::vector<RegionRowEntry>& rows_so_far) {
  const ResolvedGrid& g = *s.grid;
  std::size_t current = s.finished_frames.size();
  for (PendingRowspan& p : s.pending_rowspans) {
    if (u < p.y || u >= p.y + p.rowspan) continue;
    if (p.last_completed_row && *p.last_completed_row >= u) continue;
    if (p.start_region == kUnknownRegion || p.start_region > current) {
      p.start_region = current;
      p.row_offset = offset;
      p.start_region_full = s.regions.full;
    }
    while (p.region_heights.size() < current - p.start_region + 1) p.region_heights.push_back(AbsLength(0.0));
    scalar_add_assign(p.region_heights.back(), height);
    if (is_last) p.last_completed_row = u;
  }
  // The region's rows with this one, made once a rowspan is complete.
  std::optional<std::vector<RegionRowEntry>> with_this;
  for (std::size_t i = 0; i < s.pending_rowspans.size();) {
    const PendingRowspan& p = s.pending_rowspans[i];
    std::size_t last_row = p.y + p.rowspan - 1;
    bool complete = last_row < u || (last_row == u && is_last);
    if (s.footer_placed_at_finish && g.footer && u >= g.footer->start && p.y < g.footer->start) complete = false;
    if (!complete) {
      ++i;
      continue;
    }
    PendingRowspan done = std::move(s.pending_rowspans[i]);
    s.pending_rowspans.erase(s.pending_rowspans.begin() + std::ptrdiff_t(i));
    if (!with_this) {
      with_this = rows_so_far;
      with_this->push_back({height, u});
    }
    if (done.region_heights.empty()) grid_rowspan_into_region(done, current, *with_this);
    if (auto r = grid_layout_rowspan(s, done, &building, &*with_this, engine); !r) return r;
  }
  return {};
}

void grid_rowspan_into_region(PendingRowspan& p, std::size_t region, const std::vector<RegionRowEntry>& rows) {
  p.start_region = region;
  p.region_heights = {AbsLength(0.0)};
  p.unbreakable = true;
  AbsLength dy(0.0);
  for (const RegionRowEntry& e : rows)
    if (e.y < p.y) dy = scalar_add(dy, e.height);
  p.row_offset = dy;
}

AbsLength grid_rowspan_place(const GridLayoutState& s, const PendingRowspan& r, std::size_t i, Frame& target,
                             const std::vector<RegionRowEntry>* rows, Frame f) {
  const ResolvedGrid& g = *s.grid;
  AbsLength width = grid_cell_width(s, r.x, resolved_grid_entry(g, r.x, r.y)->colspan);
  AbsLength dx = s.right_to_left ? scalar_add(r.column_offset, scalar_sub(s.column_widths[r.x], width)) : r.column_offset;
  AbsLength dy = r.row_offset;
  if (i > 0) {
    dy = AbsLength(0.0);
    if (g.header && g.header->repeated && rows)
      for (const RegionRowEntry& e : *rows)
        if (e.y < g.header->end) dy = scalar_add(dy, e.height);
  }
  frame_push_frame(target, {dx, dy}, std::move(f));
  return dy;
}

GridStep grid_layout_rowspan(GridLayoutState& s, const PendingRowspan& r, Frame* building,
                             const std::vector<RegionRowEntry>* rows_so_far, EngineContext& engine) {
  if (r.region_heights.empty()) return {};
  const ResolvedGrid& g = *s.grid;
  const ResolvedCell* cell = resolved_grid_entry(g, r.x, r.y);
  if (!cell) return {};
  grid_note_row_regions(r.region_heights.size());
  AbsLength width = grid_cell_width(s, r.x, cell->colspan);
  AbsLength dx = s.right_to_left ? scalar_add(r.column_offset, scalar_sub(s.column_widths[r.x], width)) : r.column_offset;
  RegionSequence rs;
  rs.size = {width, r.region_heights[0]};
  rs.backlog.assign(r.region_heights.begin() + 1, r.region_heights.end());
  rs.expand = {true, true};
  rs.full = r.region_heights[0];
  if (!r.unbreakable) {
    std::size_t end = std::min(r.y + r.rowspan, g.rows.size());
    for (std::size_t y = r.y; y < end; ++y)
      if (g.rows[y].kind == TrackSize::Kind::Auto) {
        rs.full = r.start_region_full;
        break;
      }
  }
  // Laid out with its last row's pieces, it has its frames already, those before `drawn` in
  // their regions. Else its regions are the heights its rows took, which the grid knows from
  // what it read. The pieces' layout went on over the regions after its rows: where it moved
  // content past them, the cell is laid out in its rows' regions alone, as a whole row lays it
  // out, its frames from `drawn` on placed.
  const bool laid = r.laid && !rowspan_laid_past_rows(*r.laid, r.region_heights.size());
  auto frag = [&]() -> Result<LayoutFragment> {
    if (laid) return LayoutFragment{*r.laid};
    OwnRegionReads own;
    return layout_grid_cell(*cell, engine, r.disambiguator, s.styles, rs);
  }();
  if (!frag) return std::unexpected(std::move(frag.error()));
  if (!laid) g_rowspan_frames_whole.fetch_add(frag->frames.size(), std::memory_order_relaxed);
  // Where the cell's last frame went: its region's frame, its place there and its height
  // (none when it holds nothing), and where the cell's room in that region ends.
  Frame* last = nullptr;
  AbsLength last_dy, last_h, room_bottom;
  bool overflowed = false;
  for (std::size_t i = r.laid ? r.drawn : 0; i < frag->frames.size(); ++i) {
    std::size_t idx = r.start_region + i;
    Frame* target = nullptr;
    const std::vector<RegionRowEntry>* rows = nullptr;
    if (idx < s.finished_frames.size()) {
      target = &s.finished_frames[idx];
      rows = &s.finished_row_lists[idx];
    } else if (idx == s.finished_frames.size() && building) {
      target = building;
      rows = rows_so_far;
    }
    Frame& f = frag->frames[i];
    AbsLength h = frame_entry_count(f) == 0 ? AbsLength(0.0) : frame_height(f);
    if (!target) {
      // Frames beyond the rowspan's regions (the cell took more than it was measured in) go
      // into its last region, after what the cell put there, rather than being lost.
      if (!last || frame_entry_count(f) == 0) continue;
      last_dy = scalar_add(last_dy, last_h);
      frame_push_frame(*last, {dx, last_dy}, std::move(f));
      last_h = h;
      overflowed |= !abs_fits(room_bottom, scalar_add(last_dy, h));
      continue;
    }
    last_dy = grid_rowspan_place(s, r, i, *target, rows, std::move(f));
    last = target;
    last_h = h;
    room_bottom = scalar_add(last_dy, i < r.region_heights.size() ? r.region_heights[i] : r.region_heights.back());
  }
  if (overflowed) grid_warn_overflow(s, engine, r.y, std::min(r.y + r.rowspan, g.rows.size()));
  return {};
}

}  // namespace setmark
