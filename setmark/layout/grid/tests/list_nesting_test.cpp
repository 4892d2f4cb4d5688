// Lists nested deep: each level's bodies are measured at one width and laid out at a narrower
// one, so a list k levels down is reached at many widths, most of them through several paths
// (measured in one list around it and laid out in the next, or the other way about). A list
// laid out inside a measurement keeps its layout, and is laid out once for each width and region.
#include <gtest/gtest.h>

#include <string>

#include "layout/grid/cell_layout.hpp"
#include "layout/grid/grid.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "library/foundations/cascade.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// List layouts made in a cold compile.
CountedRun nested_compiled(const std::string& markup, bool kept) {
  return compile_counting(markup, list_keep_measured_layouts, kept, lists_laid_out);
}

// Lists `depth` deep, bullets and numbers in turn, three items a level of words that wrap, the
// next level in each level's last item; `note` puts a note in every item.
std::string nested_lists(int depth, bool note) {
  std::string out = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n";
  int item = 0;
  std::string indent;
  for (int d = 0; d < depth; ++d, indent += "  ")
    for (int i = 0; i < 3; ++i) {
      std::string k = std::to_string(++item);
      out += indent + (d % 2 ? "+ " : "- ") + "Item " + k + " of level " + std::to_string(d) +
             " says a good deal more than fits on one line of its list" +
             (note ? "#footnote[About " + k + ".]" : "") + "\n";
    }
  return out;
}

TEST(ListNesting, ListsInMeasuredCellsAreLaidOutOncePerWidth) {
  struct Case {
    int depth;
    bool note;
    std::uint64_t most;  // list layouts made at most, kept (each measured anew: 96 and 254)
  };
  const Case cases[] = {{6, false, 80}, {6, true, 220}};
  for (const Case& c : cases) {
    const std::string markup = nested_lists(c.depth, c.note);
    CountedRun fresh = nested_compiled(markup, false);
    CountedRun kept = nested_compiled(markup, true);
    const std::string what = std::to_string(c.depth) + " deep" + (c.note ? ", noted" : "");
    EXPECT_EQ(kept.pages, fresh.pages) << what;
    EXPECT_EQ(kept.warnings, fresh.warnings) << what;
    EXPECT_LE(kept.counted, c.most) << what << ": " << fresh.counted << " laid out anew";
  }
}

// Numbered lists `depth` deep, each level under a set rule of its own, three noted items a
// level, the next level in each level's last item.
std::string set_nested_enums(int depth) {
  std::string out = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n";
  std::string indent;
  int item = 0;
  for (int d = 0; d < depth; ++d, indent += "  ") {
    out += indent + "#[#set enum(start: " + std::to_string(d + 2) + ")\n";
    for (int i = 0; i < 3; ++i) {
      std::string k = std::to_string(++item);
      out += indent + "+ Item " + k + " of level " + std::to_string(d) + " says more than fits on a line#footnote[On " +
             k + ".]" + (i < 2 ? "\n" : "");
    }
    out += "\n";
  }
  for (int d = 0; d < depth; ++d) out += "]";
  return out + "\n";
}

// The outer links of style chains hashed in a cold compile of `markup`.
std::uint64_t links_hashed(const std::string& markup) {
  memo_evict(0);
  const std::uint64_t before = style_cascade_links_hashed();
  pages_of(markup);
  return style_cascade_links_hashed() - before;
}

// Every layout key made inside a list hashes its style chain, a link a level or more: walked
// whole at each key, the outer links hashed were 6,727 / 44,843 / 4,455,843 for 3 / 6 / 12
// levels; each outer link keeps its chain's hash now (302 / 1,103 / 28,156), so only the links
// made since are hashed.
TEST(ListNesting, TheStyleChainsOfDeepListsAreHashedOnceALink) {
  struct Case {
    int depth;
    std::uint64_t most;  // outer links hashed at most
  };
  const Case cases[] = {{3, 1'000}, {6, 4'000}, {12, 100'000}};
  for (const Case& c : cases) {
    const std::uint64_t hashed = links_hashed(set_nested_enums(c.depth));
    EXPECT_GT(hashed, 0u) << c.depth;
    EXPECT_LE(hashed, c.most) << c.depth << " deep";
  }
}

// A list is laid out again at each try of a page, in each measurement around it and by each
// resumed layout of the lists around it; its grid (markers, numbers, cells and their locators)
// is the same each time, so it is made once for each list, styles and locator (made at each
// layout: 103, 85 and 394 grids).
TEST(ListNesting, AListsGridIsMadeOnceForItsStylesAndLocator) {
  struct Case {
    std::string markup;
    std::uint64_t most;  // grids made at most, kept: one a list
  };
  const Case cases[] = {{nested_lists(6, true), 6}, {set_nested_enums(6), 6}, {set_nested_enums(9), 9}};
  for (const Case& c : cases) {
    CountedRun fresh = compile_counting(c.markup, list_keep_grids, false, list_grids_made);
    CountedRun kept = compile_counting(c.markup, list_keep_grids, true, list_grids_made);
    EXPECT_EQ(kept.pages, fresh.pages);
    EXPECT_EQ(kept.warnings, fresh.warnings);
    EXPECT_GT(kept.counted, 0u);
    EXPECT_LE(kept.counted, c.most) << fresh.counted << " made anew";
  }
}

// A cell measured for its width reads of a list inside it its columns alone: laying the
// rows out too measured each level's bodies again in the widths of the levels around it
// (cells measured 47 / 319 / 2,841 for 3 / 6 / 12 levels, a level 1.4 to 1.9 times the one
// above); with the columns alone they grow as the square of the levels (43 / 187 / 733). A
// height read in the measured cell beside its lists' columns (a block as tall as a share of
// the region after them, a float before them: what follows it is placed in the room they
// leave, and warns when it cannot fit) lays the cell out again whole, and a word wider than
// its column keeps the rows: the pages and warnings are those of whole layouts.
TEST(ListNesting, AMeasuredCellGivesItsListsTheirColumnsAlone) {
  const std::string block = "#block(height: 10%, width: 2em, fill: black)\n";
  const std::string word = "Supercalifragilisticexpialidociouslyoverlongwordsthatcannotbreak\n";
  const std::string floated =
      "#figure(rect(width: 2em, height: 400pt), placement: bottom)\n  - A list beside a float says more than fits on one line\n";
  struct Case {
    int depth;
    std::string after;    // appended: continues the last item of the outermost level when indented
    std::uint64_t most;   // cells measured at most
    bool again;           // whether a measurement is laid out again whole
  };
  const Case cases[] = {{3, "", 60, false},         {6, "", 250, false},
                        {12, "", 1'000, false},     {6, "  " + block, 500, true},
                        {6, "            - " + word, 250, false},
                        {6, "  " + floated, 500, true}};
  for (const Case& c : cases) {
    const std::string markup = nested_lists(c.depth, false) + c.after;
    CountedRun whole = compile_counting(markup, grid_keep_lists_columns_alone, false, grid_cell_frames_measured);
    const std::uint64_t again = grid_measures_laid_again();
    CountedRun alone = compile_counting(markup, grid_keep_lists_columns_alone, true, grid_cell_frames_measured);
    const std::string what = std::to_string(c.depth) + " deep " + c.after;
    EXPECT_EQ(alone.pages, whole.pages) << what;
    EXPECT_EQ(alone.warnings, whole.warnings) << what;
    EXPECT_LE(alone.counted, c.most) << what << ": " << whole.counted << " with the rows";
    EXPECT_EQ(grid_measures_laid_again() > again, c.again) << what;
  }
}

}  // namespace
}  // namespace setmark::grid_test
