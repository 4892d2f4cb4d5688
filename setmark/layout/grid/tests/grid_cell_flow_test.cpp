// The flows of a table's cells over the pages of a long row: laid out over the regions of each
// try of a page, which differ after those a short cell reads, they are kept under the regions
// they read, so that the layouts made grow less with the row.
#include <gtest/gtest.h>

#include <string>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// A list item holding a table of one row: six short keys beside a noted text of `n`
// paragraphs that breaks over pages. The item is laid out whole at each try of its page, the
// row in heights whose later ones the notes of the pages further on change.
std::string keys_beside_noted_text(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    for (int w = 0; w < 9 + 4 * (i % 3); ++w) text += " v" + std::to_string(1000 + 100 * i + w);
    text += (i % 2 == 0 ? "#footnote[Source " + std::to_string(i) + ".]" : std::string()) + "\n\n";
  }
  return "#set page(width: 300pt, height: 220pt, margin: 20pt)\n"
         "- #table(columns: (auto, auto, auto, auto, auto, auto, 1fr), [A], [B], [C], [D], [E], [F], [" +
         text + "])\n";
}

// A cold compile with flows kept under the regions they read or under all of them, counting
// the flows over several regions laid out.
CountedRun cell_flows_run(int n, bool first_regions) {
  return compile_counting(keys_beside_noted_text(n), flow::set_first_region_flows, first_regions,
                          [] { return flow::flows_laid_out(); });
}

TEST(GridCellFlows, ACellsFlowIsLaidOutOnceOverRegionsThatDifferAfterThoseItRead) {
  // The short cells as flows kept by the memo, not resumed as inline cells in rows laid out whole.
  const bool inl = flow::set_inline_flow_sessions(false);
  const CountedRun once = cell_flows_run(30, true), once_all = cell_flows_run(30, false);
  const CountedRun twice = cell_flows_run(60, true), twice_all = cell_flows_run(60, false);
  expect_counted_alike(once, once_all, "30 paragraphs");
  expect_counted_alike(twice, twice_all, "60 paragraphs");
  EXPECT_GE(compile_markup(keys_beside_noted_text(30)).pages, 12u);
  // Kept under all their regions, the short cells are laid out again over the regions of
  // tries of their page that differ after their first; kept under those they read, once: the
  // layouts saved grow with the row.
  const double saved = double(once_all.counted) - double(once.counted);
  const double saved_twice = double(twice_all.counted) - double(twice.counted);
  EXPECT_GT(saved, 0.0);
  EXPECT_GT(saved_twice, 1.5 * saved) << once.counted << ", " << twice.counted << " against " << once_all.counted
                                      << ", " << twice_all.counted;
  flow::set_inline_flow_sessions(inl);
}

}  // namespace
}  // namespace setmark::grid_test
