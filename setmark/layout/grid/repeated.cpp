// Headers and footers that repeat in every region the grid occupies.
#include <atomic>

#include "layout/grid/cell_layout.hpp"
#include "layout/grid/layouter.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/memo_keys.hpp"

namespace setmark {

namespace {

Result<AbsLength> group_height(GridLayoutState& s, std::size_t start, std::size_t count, EngineContext& engine,
                               std::size_t disambiguator) {
  auto g = grid_measure_row_group(s, start, count, s.regions.full, engine, disambiguator);
  if (!g) return std::unexpected(std::move(g.error()));
  return g->total;
}

Frame empty_region() { return frame_soft({AbsLength(0.0), AbsLength(0.0)}); }

std::atomic<bool> g_keep_header_rows{true};
std::atomic<std::uint64_t> g_header_layouts{0};

// The header's rows as laid out with one disambiguator: a frame and height by row (none for an
// auto row that nothing gives a height), the frame without its footnotes, their measured sum,
// and how far the measurement read the regions, from the region it began in.
struct HeaderRows {
  std::vector<std::optional<Frame>> frames, without_notes;
  std::vector<AbsLength> heights;
  AbsLength total;
  GridRegionReads reads;
  bool noted = false;
};

// Kept together in the regions they begin, the header's rows take their natural heights in one
// unbounded region and are laid out in them: what they read is the cells, tracks, styles and
// columns, and never the regions, unless a row is relative to the region's height, a fraction or
// holds a cell spanning rows (whose part depends on the rows around it).
bool header_reads_no_region(const GridLayoutState& s, std::size_t end) {
  const ResolvedGrid& g = *s.grid;
  for (std::size_t y = 0; y < end; ++y) {
    const TrackSize& t = g.rows[y];
    if (t.kind == TrackSize::Kind::Fraction || (t.kind == TrackSize::Kind::Relative && t.rel.rel.v.v != 0)) return false;
    for (std::size_t x = 0; x < g.cols.size(); ++x) {
      const ResolvedCell* cell = resolved_grid_entry(g, x, y);
      if (cell && resolved_grid_effective_span(g, cell->rowspan) > 1) return false;
    }
  }
  return true;
}

std::pair<u128, u128> header_keys(GridLayoutState& s, std::size_t end) {
  if (s.header_keys) return *s.header_keys;
  const ResolvedGrid& g = *s.grid;
  Hasher128 h, located;
  h.write_u64(0x6865616465720a00ULL);  // a key of its own kind
  h.write_u64(std::uint64_t(s.span.raw()));
  hash_style_cascade(s.styles, h);
  h.write_bool(g.has_gutter);
  h.write_length_prefix(g.cols.size());
  h.write_length_prefix(end);
  for (std::size_t y = 0; y < end; ++y) {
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
  s.header_keys = {h.finish(), located.finish()};
  return *s.header_keys;
}

// Measures and lays out the header's rows as `grid_layout_row` would inside their group.
Result<HeaderRows> lay_out_header_rows(GridLayoutState& s, std::size_t end, EngineContext& engine,
                                       std::size_t disambiguator) {
  g_header_layouts.fetch_add(1, std::memory_order_relaxed);
  const ResolvedGrid& g = *s.grid;
  HeaderRows out;
  out.total = AbsLength(0.0);
  GridRegionReads reads;
  GridRegionReads* const outer = std::exchange(s.reads, s.reads ? &reads : nullptr);
  const std::size_t unbreakable = std::exchange(s.unbreakable_rows_remaining, s.unbreakable_rows_remaining + end);
  auto restore = [&] {
    s.reads = outer;
    s.unbreakable_rows_remaining = unbreakable;
  };
  for (std::size_t y = 0; y < end; ++y) {
    const TrackSize& t = g.rows[y];
    AbsLength h(0.0);
    bool placed = true;
    if (t.kind == TrackSize::Kind::Auto) {
      auto m = grid_measure_auto_row(s, engine, disambiguator, y, false, end - y, nullptr);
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

LayoutMemoCache<Result<HeaderRows>>& kept_header_rows() {
  static LayoutMemoCache<Result<HeaderRows>> cache;
  return cache;
}

// The header's rows for `disambiguator`, kept under what they read: laid out once for each
// region of a grid that is laid out again over other regions (a table in a cell of a row that
// breaks across them), rather than at every layout.
Result<HeaderRows> header_rows(GridLayoutState& s, std::size_t end, EngineContext& engine, std::size_t disambiguator) {
  auto [base, located] = header_keys(s, end);
  Hasher128 h;
  h.write_u128(base);
  h.write_size(disambiguator);
  h.write_length_prefix(s.column_widths.size());
  for (AbsLength w : s.column_widths) h.write_f64(w.v);
  h.write_f64(s.width.v);
  h.write_bool(s.right_to_left);
  h.write_bool(s.regions.expand.x);
  h.write_bool(s.regions.expand.y);
  h.write_bool(grid_measuring_columns());
  h.write_bool(s.reads != nullptr);
  const u128 key = h.finish();
  LocatorQuestion locator{located, false};
  return memo_call_rekeyed(
      kept_header_rows(), engine, std::span<const u128>(&key, 1),
      [&](EngineContext& e) -> Result<HeaderRows> {
        MemoNotes inner;
        auto r = lay_out_header_rows(s, end, e, disambiguator);
        locator.drew = inner.has(MemoNote::DrawsLocation);
        return r;
      },
      [&](const Result<HeaderRows>& r, bool) -> std::optional<u128> {
        if (!r) return std::nullopt;
        return key;
      },
      AcceptAnyResult{}, &locator);
}

// Notes what the kept rows' measurement read, as from the current region.
void note_header_reads(GridLayoutState& s, const HeaderRows& rows) {
  if (!rows.noted || !s.reads) return;
  s.reads->far = std::max(s.reads->far, s.finished_frames.size() + rows.reads.far);
  s.reads->unbounded |= rows.reads.unbounded;
  s.reads->beyond |= rows.reads.beyond;
}

}  // namespace

bool grid_keep_header_rows(bool on) { return g_keep_header_rows.exchange(on); }
std::uint64_t grid_header_layouts() { return g_header_layouts.load(std::memory_order_relaxed); }

GridStep grid_layout_header(GridLayoutState& s, std::size_t end, EngineContext& engine, std::size_t disambiguator) {
  const ResolvedGrid& g = *s.grid;
  std::optional<HeaderRows> kept;
  AbsLength header;
  if (g_keep_header_rows.load(std::memory_order_relaxed) && grid_cells_laid_out_by_flow() && memo_usable(engine) &&
      header_reads_no_region(s, end)) {
    auto rows = header_rows(s, end, engine, disambiguator);
    if (!rows) return std::unexpected(std::move(rows.error()));
    note_header_reads(s, *rows);
    header = rows->total;
    kept = std::move(*rows);
  } else {
    g_header_layouts.fetch_add(1, std::memory_order_relaxed);
    auto h = group_height(s, 0, end, engine, disambiguator);
    if (!h) return std::unexpected(std::move(h.error()));
    header = *h;
  }
  bool skipped = false;
  while (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, scalar_add(header, s.footer_height)) &&
         regions_can_advance(s.regions)) {
    grid_push_finished_region(s, empty_region(), {});
    skipped = true;
  }
  s.header_height = AbsLength(0.0);
  if (g.footer && g.footer->repeated && skipped) {
    auto footer = group_height(s, g.footer->start, g.rows.size() - g.footer->start, engine, disambiguator);
    if (!footer) return std::unexpected(std::move(footer.error()));
    s.footer_height = *footer;
  }
  if (kept) {
    // Pushed as each row's layout inside the header's group pushes it.
    grid_note_rows_laid(end);
    bool measured = false;
    for (std::size_t y = 0; y < end; ++y) {
      measured |= g.rows[y].kind == TrackSize::Kind::Auto;
      if (!kept->frames[y] || (resolved_grid_is_gutter(g, y) && s.region_rows.empty())) continue;
      scalar_add_assign(s.header_height, kept->heights[y]);
      grid_push_frame_row(s, std::move(*kept->frames[y]), y, true);
      s.region_rows.back().without_notes = std::move(kept->without_notes[y]);
    }
    if (measured) s.measured_row = std::numeric_limits<std::size_t>::max();
    return {};
  }
  s.unbreakable_rows_remaining += end;
  for (std::size_t y = 0; y < end; ++y)
    if (auto r = grid_layout_row(s, y, engine, disambiguator); !r) return r;
  return {};
}

GridStep grid_prepare_footer(GridLayoutState& s, std::size_t start, EngineContext& engine,
                             std::size_t disambiguator) {
  const ResolvedGrid& g = *s.grid;
  std::size_t count = g.rows.size() - start;
  auto footer = group_height(s, start, count, engine, disambiguator);
  if (!footer) return std::unexpected(std::move(footer.error()));
  if (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, *footer) && regions_can_advance(s.regions)) {
    while (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, *footer) &&
           regions_can_advance(s.regions))
      grid_push_finished_region(s, empty_region(), {});
    footer = group_height(s, start, count, engine, disambiguator);
    if (!footer) return std::unexpected(std::move(footer.error()));
  }
  s.footer_height = *footer;
  return {};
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
  scalar_add_assign(s.regions.size.y, s.footer_height);
  s.unbreakable_rows_remaining += g.rows.size() - g.footer->start;
  s.footer_placed_at_finish = true;
  std::size_t d = s.finished_frames.size();
  for (std::size_t fy = g.footer->start; fy < g.rows.size(); ++fy)
    if (auto r = grid_layout_row(s, fy, engine, d); !r) return r;
  return {};
}

}  // namespace setmark
