#include "layout/grid/html_grid.hpp"

#include "layout/grid/cellgrid.hpp"
#include "library/foundations/content_build.hpp"

namespace setmark {

namespace {

// A row track as the content row it starts: gutter row 2r - 1 goes with row r.
std::size_t content_row(const ResolvedGrid& g, std::size_t track) { return g.has_gutter ? (track + 1) / 2 : track; }

}  // namespace

HtmlTableGrid html_table_grid_from_resolved(ResolvedGrid grid) {
  HtmlTableGrid out;
  out.column_count = grid.cols.size();
  out.gutter = grid.has_gutter;
  if (grid.header) out.header_end = content_row(grid, grid.header->end);
  if (grid.footer) out.footer_start = content_row(grid, grid.footer->start);
  out.entries.reserve(grid.entries.size());
  // A covered position stays an empty entry, so rows keep their width; the cell that
  // covers it spans it through its attributes.
  for (GridEntry& e : grid.entries) {
    auto* cell = std::get_if<ResolvedCell>(&e);
    out.entries.push_back(cell ? std::move(cell->body) : empty_content());
  }
  return out;
}

Result<Content> table_to_html(const Content& table, EngineContext& engine, const Locator& locator,
                              const StyleCascade& styles) {
  auto grid = table_to_resolved_grid(table, engine, locator, styles);
  if (!grid) return std::unexpected(std::move(grid.error()));
  return html_table_from_grid(html_table_grid_from_resolved(std::move(*grid)), styles, table.span);
}

}  // namespace setmark
