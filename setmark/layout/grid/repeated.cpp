// Headers and footers that repeat in every region the grid occupies.
#include <atomic>

#include "layout/grid/cell_layout.hpp"
#include "layout/grid/layouter.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/memo_keys.hpp"

namespace setmark {

// The rows as laid out with one disambiguator: a frame and height by row from the first (none
// for an auto row that nothing gives a height), the frame without its footnotes, their measured
// sum, and how far the measurement read the regions, from the region it began in.
struct GridKeptRows {
  std::vector<std::optional<Frame>> frames, without_notes;
  std::vector<AbsLength> heights;
  AbsLength total;
  GridRegionReads reads;
  bool noted = false;
};

namespace {

Result<AbsLength> group_height(GridLayoutState& s, std::size_t start, std::size_t count, EngineContext& engine,
                               std::size_t disambiguator, AbsLength base) {
  auto g = grid_measure_row_group(s, start, count, base, engine, disambiguator);
  if (!g) return std::unexpected(std::move(g.error()));
  return g->total;
}

Frame empty_region() { return frame_soft({AbsLength(0.0), AbsLength(0.0)}); }

// Which repeated rows: the header's (0) or the footer's (1).
enum class Repeated : std::size_t { Header = 0, Footer = 1 };

std::atomic<bool> g_keep_rows[2]{true, true};
std::atomic<std::uint64_t> g_layouts[2]{0, 0};

void count_layout(Repeated which) { g_layouts[std::size_t(which)].fetch_add(1, std::memory_order_relaxed); }

// The rows of a repeated header or footer in the grid: [start, end).
struct RowRange {
  Repeated which;
  std::size_t start, end;
};

RowRange header_range(const GridLayoutState& s) { return {Repeated::Header, 0, s.grid->header->end}; }
RowRange footer_range(const GridLayoutState& s) {
  return {Repeated::Footer, s.grid->footer->start, s.grid->rows.size()};
}


// Kept together in the regions they begin, a header's or footer's rows take their natural
// heights in one unbounded region and are laid out in them: what they read is the cells,
// tracks, styles and columns, and never the regions, unless a row is relative to the region's
// height, a fraction or holds a cell spanning rows (whose part depends on the rows around it).
bool rows_read_no_region(const GridLayoutState& s, RowRange r) {
  const ResolvedGrid& g = *s.grid;
  for (std::size_t y = r.start; y < r.end; ++y) {
    const TrackSize& t = g.rows[y];
    if (t.kind == TrackSize::Kind::Fraction || (t.kind == TrackSize::Kind::Relative && t.rel.rel.v.v != 0)) return false;
    for (std::size_t x = 0; x < g.cols.size(); ++x) {
      const ResolvedCell* cell = resolved_grid_entry(g, x, y);
      if (cell && resolved_grid_effective_span(g, cell->rowspan) > 1) return false;
    }
  }
  return true;
}

bool keeps_rows(const GridLayoutState& s, RowRange r, EngineContext& engine) {
  return g_keep_rows[std::size_t(r.which)].load(std::memory_order_relaxed) && grid_cells_laid_out_by_flow() &&
         memo_usable(engine) && rows_read_no_region(s, r);
}

std::pair<u128, u128> rows_keys(GridLayoutState& s, RowRange r) {
  auto& kept = r.which == Repeated::Header ? s.header_keys : s.footer_keys;
  if (kept) return *kept;
  const ResolvedGrid& g = *s.grid;
  Hasher128 h, located;
  h.write_u64(r.which == Repeated::Header ? 0x6865616465720a00ULL : 0x666f6f7465720a00ULL);  // a key of its own kind
  h.write_u64(std::uint64_t(s.span.raw()));
  hash_style_cascade(s.styles, h);
  h.write_bool(g.has_gutter);
  h.write_length_prefix(g.cols.size());
  h.write_length_prefix(r.start);
  h.write_length_prefix(r.end);
  for (std::size_t y = r.start; y < r.end; ++y) {
    grid_hash_track(h, g.rows[y]);
    for (std::size_t x = 0; x < g.cols.size(); ++x) {
      const ResolvedCell* cell = resolved_grid_entry(g, x, y);
      h.write_bool(cell != nullptr);
      if (!cell) continue;
      hash_content(cell->body, h, true);
      h.write_size(cell->colspan);
      located.write_u128(locator_resolution(cell->locator));
    }
  }
  kept = {h.finish(), located.finish()};
  return *kept;
}

// Measures and lays out the rows as `grid_layout_row` would inside their group.
Result<GridKeptRows> lay_out_rows(GridLayoutState& s, RowRange r, EngineContext& engine, std::size_t disambiguator) {
  count_layout(r.which);
  const ResolvedGrid& g = *s.grid;
  const std::size_t count = r.end - r.start;
  GridKeptRows out;
  out.total = AbsLength(0.0);
  GridRegionReads reads;
  GridRegionReads* const outer = std::exchange(s.reads, s.reads ? &reads : nullptr);
  const std::size_t unbreakable = std::exchange(s.unbreakable_rows_remaining, s.unbreakable_rows_remaining + count);
  auto restore = [&] {
    s.reads = outer;
    s.unbreakable_rows_remaining = unbreakable;
  };
  for (std::size_t y = r.start; y < r.end; ++y) {
    const TrackSize& t = g.rows[y];
    AbsLength h(0.0);
    bool placed = true;
    if (t.kind == TrackSize::Kind::Auto) {
      auto m = grid_measure_auto_row(s, engine, disambiguator, y, false, r.end - y, nullptr);
      if (!m) {
        restore();
        return std::unexpected(std::move(m.error()));
      }
      const auto& hs = std::get<std::vector<AbsLength>>(*m);
      placed = !hs.empty();
      if (placed) h = hs[0];
    } else {
      h = grid_track_resolve(s, t, s.regions.full);
    }
    out.total = nan_zero(scalar_add(out.total, h));
    out.heights.push_back(h);
    if (!placed) {
      out.frames.emplace_back();
      out.without_notes.emplace_back();
      continue;
    }
    auto frame = grid_layout_single_row(s, engine, disambiguator, h, y);
    if (!frame) {
      restore();
      return std::unexpected(std::move(frame.error()));
    }
    out.without_notes.emplace_back(*frame);
    grid_drop_notes(*out.without_notes.back());
    out.frames.emplace_back(std::move(*frame));
  }
  restore();
  if (outer) {
    out.noted = true;
    const std::size_t here = s.finished_frames.size();
    out.reads.far = reads.far > here ? reads.far - here : 0;
    out.reads.unbounded = reads.unbounded;
    out.reads.beyond = reads.beyond;
  }
  return out;
}

LayoutMemoCache<Result<std::shared_ptr<const GridKeptRows>>>& kept_rows_cache() {
  static LayoutMemoCache<Result<std::shared_ptr<const GridKeptRows>>> cache;
  return cache;
}

// The rows for `disambiguator`, kept under what they read: laid out once for each region of a
// grid that is laid out again over other regions (a table in a cell of a row that breaks across
// them), rather than at every layout. Shared, so that a hit copies no frame.
Result<std::shared_ptr<const GridKeptRows>> kept_rows(GridLayoutState& s, RowRange r, EngineContext& engine,
                                                  std::size_t disambiguator) {
  auto [base, located] = rows_keys(s, r);
  Hasher128 h;
  h.write_u128(base);
  h.write_length_prefix(s.column_widths.size());
  for (AbsLength w : s.column_widths) h.write_f64(w.v);
  h.write_f64(s.width.v);
  h.write_bool(s.right_to_left);
  h.write_bool(s.regions.expand.x);
  h.write_bool(s.regions.expand.y);
  h.write_bool(grid_measuring_columns());
  h.write_bool(s.reads != nullptr);
  const u128 key = h.finish();
  // The disambiguator only splits the cells' locators: rows that drew no location serve every
  // region, so a layout's later regions take the entry it took in already.
  Hasher128 at;
  at.write_u128(located);
  at.write_size(disambiguator);
  LocatorQuestion locator{at.finish(), false};
  return memo_call_rekeyed(
      kept_rows_cache(), engine, std::span<const u128>(&key, 1),
      [&](EngineContext& e) -> Result<std::shared_ptr<const GridKeptRows>> {
        MemoNotes inner;
        auto rows = lay_out_rows(s, r, e, disambiguator);
        locator.drew = inner.has(MemoNote::DrawsLocation);
        if (!rows) return std::unexpected(std::move(rows.error()));
        return std::make_shared<const GridKeptRows>(std::move(*rows));
      },
      [&](const Result<std::shared_ptr<const GridKeptRows>>& rows, bool) -> std::optional<u128> {
        if (!rows) return std::nullopt;
        return key;
      },
      AcceptAnyResult{}, &locator);
}

// Notes what the kept rows' measurement read, as from the current region.
void note_rows_reads(GridLayoutState& s, const GridKeptRows& rows) {
  if (!rows.noted || !s.reads) return;
  s.reads->far = std::max(s.reads->far, s.finished_frames.size() + rows.reads.far);
  s.reads->unbounded |= rows.reads.unbounded;
  s.reads->beyond |= rows.reads.beyond;
}

// The measured height of the rows, kept where they read no region; `kept` takes the kept rows.
// Measured anew, rows relative to the region resolve against `base`.
Result<AbsLength> rows_height(GridLayoutState& s, RowRange r, EngineContext& engine, std::size_t disambiguator,
                              std::shared_ptr<const GridKeptRows>* kept, AbsLength base) {
  if (keeps_rows(s, r, engine)) {
    auto rows = kept_rows(s, r, engine, disambiguator);
    if (!rows) return std::unexpected(std::move(rows.error()));
    note_rows_reads(s, **rows);
    if (kept) *kept = *rows;
    return (*rows)->total;
  }
  count_layout(r.which);
  return group_height(s, r.start, r.end - r.start, engine, disambiguator, base);
}

// Pushes the kept rows as each row's layout inside their group pushes it; gives the height of
// those pushed.
AbsLength push_kept_rows(GridLayoutState& s, RowRange r, const GridKeptRows& rows) {
  const ResolvedGrid& g = *s.grid;
  grid_note_rows_laid(r.end - r.start);
  bool measured = false;
  AbsLength pushed(0.0);
  for (std::size_t y = r.start; y < r.end; ++y) {
    const std::size_t i = y - r.start;
    measured |= g.rows[y].kind == TrackSize::Kind::Auto;
    if (!rows.frames[i] || (resolved_grid_is_gutter(g, y) && s.region_rows.empty())) continue;
    scalar_add_assign(pushed, rows.heights[i]);
    grid_push_frame_row(s, *rows.frames[i], y, true);
    s.region_rows.back().without_notes = rows.without_notes[i];
  }
  if (measured) s.measured_row = std::numeric_limits<std::size_t>::max();
  return pushed;
}

// Lays the rows out in the current region, from `kept` where given.
GridStep lay_rows(GridLayoutState& s, RowRange r, EngineContext& engine, std::size_t disambiguator,
                  std::shared_ptr<const GridKeptRows> kept) {
  if (!kept && keeps_rows(s, r, engine)) {
    auto rows = kept_rows(s, r, engine, disambiguator);
    if (!rows) return std::unexpected(std::move(rows.error()));
    note_rows_reads(s, **rows);
    kept = std::move(*rows);
  }
  if (kept) {
    AbsLength pushed = push_kept_rows(s, r, *kept);
    if (r.which == Repeated::Header) scalar_add_assign(s.header_height, pushed);
    return {};
  }
  if (r.which == Repeated::Footer) count_layout(r.which);
  s.unbreakable_rows_remaining += r.end - r.start;
  for (std::size_t y = r.start; y < r.end; ++y)
    if (auto step = grid_layout_row(s, y, engine, disambiguator); !step) return step;
  return {};
}

// The footer of the current region, measured and kept for its layout at the region's finish.
GridStep measure_footer(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator) {
  s.footer_rows.reset();
  auto footer = rows_height(s, footer_range(s), engine, disambiguator, &s.footer_rows, s.regions.full);
  if (!footer) return std::unexpected(std::move(footer.error()));
  s.footer_height = *footer;
  s.footer_rows_for = disambiguator;
  return {};
}

}  // namespace

bool grid_keep_header_rows(bool on) { return g_keep_rows[std::size_t(Repeated::Header)].exchange(on); }
std::uint64_t grid_header_layouts() { return g_layouts[std::size_t(Repeated::Header)].load(std::memory_order_relaxed); }
bool grid_keep_footer_rows(bool on) { return g_keep_rows[std::size_t(Repeated::Footer)].exchange(on); }
std::uint64_t grid_footer_layouts() { return g_layouts[std::size_t(Repeated::Footer)].load(std::memory_order_relaxed); }

GridStep grid_layout_header(GridLayoutState& s, std::size_t end, EngineContext& engine, std::size_t disambiguator) {
  const ResolvedGrid& g = *s.grid;
  const RowRange range{Repeated::Header, 0, end};
  std::shared_ptr<const GridKeptRows> kept;
  auto header = rows_height(s, range, engine, disambiguator, &kept, s.regions.full);
  if (!header) return std::unexpected(std::move(header.error()));
  bool skipped = false;
  while (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, scalar_add(*header, s.footer_height)) &&
         regions_can_advance(s.regions)) {
    grid_push_finished_region(s, empty_region(), {});
    skipped = true;
  }
  s.header_height = AbsLength(0.0);
  if (g.footer && g.footer->repeated && skipped)
    if (auto r = measure_footer(s, engine, disambiguator); !r) return r;
  return lay_rows(s, range, engine, disambiguator, std::move(kept));
}

Result<AbsLength> grid_header_height(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     AbsLength base) {
  return rows_height(s, header_range(s), engine, disambiguator, nullptr, base);
}

Result<AbsLength> grid_footer_height(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator,
                                     AbsLength base) {
  return rows_height(s, footer_range(s), engine, disambiguator, nullptr, base);
}

GridStep grid_prepare_footer(GridLayoutState& s, EngineContext& engine, std::size_t disambiguator) {
  if (auto r = measure_footer(s, engine, disambiguator); !r) return r;
  if (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, s.footer_height) &&
      regions_can_advance(s.regions)) {
    while (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, s.footer_height) &&
           regions_can_advance(s.regions))
      grid_push_finished_region(s, empty_region(), {});
    if (auto r = measure_footer(s, engine, disambiguator); !r) return r;
  }
  return {};
}

GridStep grid_layout_footer(GridLayoutState& s, EngineContext& engine) {
  scalar_add_assign(s.regions.size.y, s.footer_height);
  const std::size_t d = s.finished_frames.size();
  std::shared_ptr<const GridKeptRows> kept = s.footer_rows_for == d ? std::move(s.footer_rows) : nullptr;
  s.footer_rows.reset();
  // Noted again, as the rows' layout here would note them.
  if (kept) note_rows_reads(s, *kept);
  return lay_rows(s, footer_range(s), engine, d, std::move(kept));
}

GridStep grid_finish_repeated(GridLayoutState& s, EngineContext& engine) {
  const ResolvedGrid& g = *s.grid;
  bool header_repeated = g.header && g.header->repeated;
  bool footer_repeated = g.footer && g.footer->repeated;
  if (header_repeated && g.rows.size() > g.header->end &&
      !(footer_repeated && g.footer->start == g.header->end) && !s.region_rows.empty() &&
      s.region_rows.back().y < g.header->end && grid_may_progress(s)) {
    for (const PlacedRow& r : s.region_rows)
      if (!r.fractional) scalar_add_assign(s.regions.size.y, frame_height(r.frame));
    s.region_rows.clear();
    // The header's rowspans go with its rows: the next region's header registers its own.
    std::erase_if(s.pending_rowspans, [&](const PendingRowspan& p) {
      return p.y < g.header->end && p.start_region == kUnknownRegion;
    });
    return {};
  }
  if (!footer_repeated) return {};
  for (const PlacedRow& r : s.region_rows)
    if (r.y >= g.footer->start) return {};
  if (s.region_rows.empty() && grid_may_progress(s) && g.footer->start != 0) return {};
  s.footer_placed_at_finish = true;
  return grid_layout_footer(s, engine);
}

}  // namespace setmark
