// Cells measured for their columns in one region of the height the grid around them is laid out
// in, which changes with every block they are in and the room the notes of a page leave: a
// measurement that read nothing of that height is kept under its width alone and found again at
// every height.
#include <gtest/gtest.h>

#include <string>

#include "layout/grid/cell_layout.hpp"
#include "layout/grid/grid.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// `body` (markup of `shown`) in `count` blocks of heights growing by 7pt, each after a line with
// a note of its own length when `noted`.
std::string in_blocks(const std::string& shown, int count, bool noted) {
  std::string out = "#set page(width: 300pt, height: 2000pt, margin: 25pt)\n#let shown = " + shown + "\n";
  for (int i = 0; i < count; ++i) {
    if (noted) out += "A line#footnote[A note " + std::string(std::size_t(i + 1) * 3, 'x') + " long.]\n\n";
    out += "#block(height: " + std::to_string(100 + 7 * i) + "pt, shown)\n";
  }
  return out;
}

// A list in a cell of a list.
const std::string kNested =
    "list([An item that holds a list #list([An inner item that says a good deal more than fits on one "
    "line of its list], [Another inner item])], [A second item])";

CountedRun measured(const std::string& markup, bool any_height) {
  return compile_counting(markup, grid_keep_measures_of_any_height, any_height, grid_cell_frames_measured);
}
CountedRun lists(const std::string& markup, bool any_height) {
  return compile_counting(markup, grid_keep_measures_of_any_height, any_height, lists_laid_out);
}

// The measurements of `markup` with those that read no height kept under the width alone,
// whose pages and warnings must be those of measurements made at each height.
CountedRun kept_alike(const std::string& markup, const std::string& what) {
  CountedRun fresh = measured(markup, false);
  CountedRun kept = measured(markup, true);
  EXPECT_EQ(kept.pages, fresh.pages) << what;
  EXPECT_EQ(kept.warnings, fresh.warnings) << what;
  return kept;
}

TEST(ListMeasure, AListInACellOfAListIsMeasuredOnceForEveryHeight) {
  struct Case {
    int blocks;
    bool noted;
    std::uint64_t most_lists;  // list layouts at most (each height measured anew: 25, 26, 51, 70)
  };
  const Case cases[] = {{8, false, 12}, {8, true, 13}, {16, false, 22}, {16, true, 42}};
  const std::uint64_t one = measured(in_blocks(kNested, 1, false), true).counted;
  for (const Case& c : cases) {
    const std::string markup = in_blocks(kNested, c.blocks, c.noted);
    const std::string what = std::to_string(c.blocks) + " blocks" + (c.noted ? ", noted" : "");
    // Flat as the heights grow: the cells of the first block's lists serve every other.
    EXPECT_EQ(kept_alike(markup, what).counted, one) << what;
    EXPECT_LE(lists(markup, true).counted, c.most_lists) << what;
  }
}

TEST(ListMeasure, ATableInACellOfAListIsMeasuredOnceForEveryHeight) {
  // Rows of their content's height or of a fixed one read nothing of the region's height.
  const std::string shown[] = {
      "list([An item that holds a table #table(columns: 2, [A cell that says a good deal more than fits on "
      "one line of it], [b])], [A second item])",
      "list([An item that holds a grid #grid(columns: (auto, auto), rows: (auto, 20pt), row-gutter: 3pt, [A "
      "cell that says a good deal more than fits on one line], [b], [c], [d])], [A second item])",
      "list([An item that holds a table with a header #table(columns: 2, table.header([Head], [Side]), [A cell "
      "that says a good deal more than fits on one line of it], [b])], [A second item])",
  };
  for (const std::string& s : shown) {
    EXPECT_EQ(kept_alike(in_blocks(s, 8, true), s).counted, measured(in_blocks(s, 1, true), true).counted) << s;
  }
}

TEST(ListMeasure, BoxesInACellOfAListAreMeasuredOnceForEveryHeight) {
  // A box of auto height is as tall as its body at any height; what its body reads, it notes.
  const std::string shown[] = {
      "list([An item with #box(stroke: 0.5pt, inset: 2pt)[a boxed word] in a line that says a good deal more "
      "than fits on one line of its list], [A second item #box(width: 30pt, height: 12pt, stroke: 0.5pt)])",
      "list([An item that holds a list #list([An inner item with #box(stroke: 0.5pt, inset: (x: 2pt, y: 1pt))[#box"
      "(inset: 2pt)[#emph[a word]]] that says a good deal more than fits on one line of its list], [Another inner "
      "item])], [A second item])",
  };
  for (const std::string& s : shown) {
    for (bool noted : {false, true}) {
      EXPECT_EQ(kept_alike(in_blocks(s, 8, noted), s).counted, measured(in_blocks(s, 1, noted), true).counted)
          << s << (noted ? ", noted" : "");
    }
  }
}

// Lists `depth` deep over pages, three noted items a level of words that wrap, the next level
// in each level's last item, each item with `placed` after its first words.
std::string noted_lists(int depth, const std::string& placed) {
  std::string out = "#set page(width: 300pt, height: 300pt, margin: 25pt)\n";
  std::string indent;
  int item = 0;
  for (int d = 0; d < depth; ++d, indent += "  ")
    for (int i = 0; i < 3; ++i) {
      const std::string k = std::to_string(++item);
      out += indent + "- Item " + k + placed + " of level " + std::to_string(d) +
             " says a good deal more than fits on one line of its list#footnote[About " + k + ".]\n";
    }
  return out;
}

TEST(ListMeasure, PlacedContentInDeepListsIsMeasuredNoMoreThanTheListsWithout) {
  // Content placed apart from the flow is moved up or down by the height alone; a measurement
  // keeps its widths and what it draws across, the same at every height the notes of a page
  // leave the lists.
  for (int depth : {3, 6, 12}) {
    const std::string what = std::to_string(depth) + " deep";
    const std::uint64_t without = kept_alike(noted_lists(depth, ""), what).counted;
    for (const std::string placed : {" #place(top)[a]", " #place(bottom, dy: -5%)[a]"})
      EXPECT_LE(kept_alike(noted_lists(depth, placed), what + placed).counted, without) << what << placed;
  }
}

TEST(ListMeasure, AMeasurementThatReadsTheHeightIsMadeAtEachHeight) {
  // Each cell's width, or a row's or an inset's height, comes from the height its grid is laid
  // out in, or from a share of it.
  const std::string shown[] = {
      "grid(columns: (auto, auto), square(height: 20%), [x])",
      "list([#grid(columns: (auto, auto), block(height: 20%, square(height: 100%)), [x])])",
      "list([#grid(columns: (auto, auto), rotate(90deg, reflow: true)[words that wrap at the height of the "
      "region the grid is laid out in, and more of them, and more], [x])])",
      "list([#table(columns: (auto, auto), rows: (1fr, auto), [words that wrap in the share of the height "
      "its row is given, and more of them], [x])])",
      "list([#grid(columns: (auto, auto), rows: (20%, auto), [words in a row a fifth of the region's height, "
      "and more of them], [x])])",
      "list([#grid(columns: (auto, auto), row-gutter: 5%, [words above a gutter of a share of the height], "
      "[x], [y], [z])])",
      "list([#grid(columns: (auto, auto), pad(top: 10%)[words below an inset of a share of the height], [x])])",
      "list([#grid(columns: (auto, auto), [words beside #box(height: 20%, width: 10%, stroke: 0.5pt) a box "
      "a fifth of the region's height], [x])])",
      "list([#grid(columns: (auto, auto), [words beside #box(inset: (bottom: 10%))[a box inset by a share "
      "of the height]], [x])])",
      "list([#grid(columns: (auto, auto), [words beside #box[#place(bottom)[placed] in a box] and more of "
      "them], [x])])",
      "list([#grid(columns: (auto, auto), [words beside a float #place(bottom, float: true)[that the room "
      "left holds or defers] and more of them], [x])])",
  };
  for (const std::string& s : shown) {
    EXPECT_GT(kept_alike(in_blocks(s, 4, false), s).counted, measured(in_blocks(s, 1, false), true).counted) << s;
  }
}

}  // namespace
}  // namespace setmark::grid_test
