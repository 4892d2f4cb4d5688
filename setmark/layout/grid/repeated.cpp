// Headers and footers that repeat in every region the grid occupies.
#include "layout/grid/layouter.hpp"

namespace setmark {

namespace {

Result<AbsLength> group_height(GridLayoutState& s, std::size_t start, std::size_t count, EngineContext& engine,
                               std::size_t disambiguator) {
  auto g = grid_measure_row_group(s, start, count, s.regions.full, engine, disambiguator);
  if (!g) return std::unexpected(std::move(g.error()));
  return g->total;
}

Frame empty_region() { return frame_soft({AbsLength(0.0), AbsLength(0.0)}); }

}  // namespace

GridStep grid_layout_header(GridLayoutState& s, std::size_t end, EngineContext& engine, std::size_t disambiguator) {
  const ResolvedGrid& g = *s.grid;
  auto header = group_height(s, 0, end, engine, disambiguator);
  if (!header) return std::unexpected(std::move(header.error()));
  bool skipped = false;
  while (s.unbreakable_rows_remaining == 0 && !abs_fits(s.regions.size.y, scalar_add(*header, s.footer_height)) &&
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
