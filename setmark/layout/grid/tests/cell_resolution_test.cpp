// Grid and table children resolved into cell grids: placement, spans, lines, header and
// footer, the per-cell settings with the cells' own fields over them, and the errors.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "layout/grid/cellgrid.hpp"
#include "layout/grid/html_grid.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/model/model_show.hpp"
#include "library/foundations/repr.hpp"
#include "utils/fatal.hpp"

namespace setmark {
namespace {

// Turns setmark code into a resolved grid, or into text that a test can compare with one string.
// The engine is built from `env` and `sink`, and members are initialized in the order they are
// declared, so it has to stay after both. Each call evaluates in a scope of its own, while the
// environment, the sink and the engine are shared by all calls on one object.
struct Resolved {
  test::MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test::test_engine(env, sink);

  // Evaluation errors and resolution errors both come back through the result, so a caller cannot
  // tell the stages apart except by the message. `element`, when given, receives the evaluated
  // content before it is resolved, and is therefore set even when resolution then fails. The code
  // must evaluate to content.
  Result<ResolvedGrid> grid(std::string_view code, Content* element = nullptr) {
    Scope scope;
    auto v = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
    if (!v) return std::unexpected(v.error());
    const Content& grid = v->as<Content>();
    if (element) *element = grid;
    // Only the table element takes the table path; whatever else the code gives is handed to the
    // grid resolver.
    if (table_element_kind("global", "table")->is(grid))
      return table_to_resolved_grid(grid, engine, Locator{}, StyleCascade{});
    return grid_to_resolved_grid(grid, engine, Locator{}, StyleCascade{});
  }
  // The grid of `code` as text, or its errors with their hints.
  std::string text(std::string_view code) {
    // A failure becomes ordinary text, so a test that expects a grid and gets an error shows that
    // error in its mismatch.
    auto g = grid(code);
    if (!g) return test::describe_all(env, g.error(), false);
    return resolved_grid_text(*g);
  }
};


// What the text of a cell holds after its position when neither the grid nor the cell sets
// anything.
const char kPlainCell[] = "1x1 fill none, left none, top none, right none, bottom none, inset (:), align auto, breakable";

// Only the positions of the text, each as "(x, y) cell" or "(x, y) covered by (px, py)".
std::string positions(const std::string& text) {
  // Cell lines are told from the track, line and header lines by the "(" that follows a newline.
  // An error text without such a line gives an empty string, which matches none of the expected
  // placements.
  std::string out;
  std::size_t at = 0;
  // `at` moves to the newline that ends the line just read, not past it, because that same newline
  // is the start of the next "\n(" match.
  while ((at = text.find("\n(", at)) != std::string::npos) {
    std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end - at - 1);
    std::size_t close = line.find(')');
    // The first ")" closes the position, so "(0, 0) 1x1 fill none, ..." is cut to "(0, 0) cell",
    // while "(1, 0) covered by (0, 0)" keeps its tail and with it the parent's position.
    out += line.substr(0, close + 1) + (line.find("covered") != std::string::npos ? line.substr(close + 1) : " cell") + "\n";
    at = end;
  }
  return out;
}

// Table and grid differ here only in their defaults, so the whole text is compared, down to each
// side's stroke.
TEST(CellResolution, PlainTableStrokesEveryCellAndInsetsFivePoints) {
  Resolved r;
  // Three cells in two columns leave (1, 1) open. The empty cell that completes the row gets the
  // same strokes and inset as the written ones.
  EXPECT_EQ(r.text("table(columns: 2, [a], [b], [c])"),
            "columns: auto, auto\n"
            "rows: auto, auto\n"
            "(0, 0) 1x1 fill none, left 1pt + black, top 1pt + black, right 1pt + black, bottom 1pt + black, inset 0% + 5pt, align auto, breakable\n"
            "(1, 0) 1x1 fill none, left 1pt + black, top 1pt + black, right 1pt + black, bottom 1pt + black, inset 0% + 5pt, align auto, breakable\n"
            "(0, 1) 1x1 fill none, left 1pt + black, top 1pt + black, right 1pt + black, bottom 1pt + black, inset 0% + 5pt, align auto, breakable\n"
            "(1, 1) 1x1 fill none, left 1pt + black, top 1pt + black, right 1pt + black, bottom 1pt + black, inset 0% + 5pt, align auto, breakable\n");
  // The same children in a grid: no strokes and no inset.
  EXPECT_EQ(r.text("grid([a])"), std::string("columns: auto\nrows: auto\n(0, 0) ") + kPlainCell + "\n");
}

// Only the start of each text is compared. The length given to `substr` is the exact length of the
// expected string, so the two have to be changed together.
TEST(CellResolution, TracksRepeatTheirLastSizeAndGuttersInterleave) {
  Resolved r;
  // The prefix ends inside the second row's size. That is enough to show that the listed sizes
  // make further row tracks although the single cell fills only the first.
  EXPECT_EQ(r.text("grid(rows: (1pt, 2pt, 3pt), [a])").substr(0, 33), "columns: auto\nrows: 0% + 1pt, 0% ");
  // Three cells in two columns need two rows but only one size is given. The final "0" is the
  // start of the repeated "0% + 5pt" and tells it from "auto".
  EXPECT_EQ(r.text("grid(columns: (1fr, 20%), rows: 5pt, [a], [b], [c])").substr(0, 41),
            "columns: 1fr, 20% + 0pt\nrows: 0% + 5pt, 0");
  // A column gutter alone still interleaves zero-size gutter rows.
  EXPECT_EQ(r.text("grid(columns: 2, column-gutter: 3pt, [a], [b], [c])").substr(0, 47),
            "columns: auto, 0% + 3pt, auto\nrows: auto, 0% + ");
  // A single row with gutter has no gutter row.
  EXPECT_EQ(r.text("grid(columns: 2, gutter: 3pt, [a], [b])").substr(0, 37), "columns: auto, 0% + 3pt, auto\nrows: a");
}

// Compares which positions are cells and which are covered, not what the cells hold: an empty cell
// added to complete a row reads "cell" like a written one. A cell put in a wrong place shows when
// it changes the number of rows or the covered positions.
TEST(CellResolution, CellPlacement) {
  Resolved r;
  // In the case with `x` only, [a] and [b] hold column 1 of rows 0 and 1, and [c], [d] and [e] run
  // down column 0 to row 2. The last cell then finds column 1 free first in row 2, so the grid
  // ends after three rows; a later row would add positions.
  struct Case {
    const char* code;
    const char* positions;
  } cases[] = {
      // Seven cells in three columns: the third row is completed with empty cells.
      {"grid(columns: 3, [a], [b], [c], [d], [e], [f], [g])",
       "(0, 0) cell\n(1, 0) cell\n(2, 0) cell\n(0, 1) cell\n(1, 1) cell\n(2, 1) cell\n(0, 2) cell\n(1, 2) cell\n(2, 2) cell\n"},
      // A full-width cell spanning two rows: the next automatic cell starts two rows lower.
      {"grid(columns: 2, grid.cell(colspan: 2, rowspan: 2)[a], [b])",
       "(0, 0) cell\n(1, 0) covered by (0, 0)\n(0, 1) covered by (0, 0)\n(1, 1) covered by (0, 0)\n(0, 2) cell\n(1, 2) cell\n"},
      // x only: the first row (from the top) with that column free.
      {"grid(columns: 2, grid.cell(x: 1, y: 0)[a], grid.cell(x: 1, y: 1)[b], [c], [d], [e], grid.cell(x: 1)[f])",
       "(0, 0) cell\n(1, 0) cell\n(0, 1) cell\n(1, 1) cell\n(0, 2) cell\n(1, 2) cell\n"},
      // An explicit cell far down grows the grid in whole rows.
      {"grid(columns: 2, grid.cell(x: 0, y: 2)[a])",
       "(0, 0) cell\n(1, 0) cell\n(0, 1) cell\n(1, 1) cell\n(0, 2) cell\n(1, 2) cell\n"},
      // An automatic cell skips a placed cell and every position it spans.
      {"grid(columns: 3, grid.cell(x: 0, y: 0, colspan: 2)[a], [b], [c])",
       "(0, 0) cell\n(1, 0) covered by (0, 0)\n(2, 0) cell\n(0, 1) cell\n(1, 1) cell\n(2, 1) cell\n"},
      // y only: the first free column of that row.
      {"grid(columns: 2, [a], grid.cell(y: 0)[b])", "(0, 0) cell\n(1, 0) cell\n"},
  };
  // The code is printed on a mismatch, since the cases share one assertion and its line number
  // does not tell them apart.
  for (const Case& c : cases) EXPECT_EQ(positions(r.text(c.code)), c.positions) << c.code;
}

// An automatic cell is written without a position, so the `x` and `y` in its body can only come
// from the resolution.
TEST(CellResolution, ResolvedCellsCarryTheirPositionInTheirFields) {
  Resolved r;
  auto g = r.grid("grid(columns: 2, [a], grid.cell(x: 0, y: 1)[b])");
  ASSERT_TRUE(g.has_value());
  // Entries run row by row: without gutter, position (x, y) in two columns is entry y * 2 + x.
  // Entry 0 is therefore (0, 0), entry 1 is (1, 0) and entry 2 is (0, 1). `std::get` throws if an
  // entry is not a cell of its own.
  EXPECT_EQ(content_repr(std::get<ResolvedCell>(g->entries[0]).body),
            "cell(\n  body: [a],\n  x: 0,\n  y: 0,\n  fill: none,\n  align: auto,\n  inset: (:),\n  stroke: none,\n  "
            "breakable: true,\n)");
  // The empty cell the completion made at (1, 0), and the placed cell at (0, 1).
  const TableElementKind& cell = *table_element_kind("elem:grid", "cell");
  EXPECT_EQ(repr_value(*cell.get(std::get<ResolvedCell>(g->entries[1]).body, "x")), "1");
  EXPECT_EQ(repr_value(*cell.get(std::get<ResolvedCell>(g->entries[2]).body, "y")), "1");
}

// The full message is compared with its hint, so a change to the wording of either has to be made
// here too. Where a case breaks two rules, the expected text also fixes which one is reported.
TEST(CellResolution, PlacementLineHeaderAndFooterErrors) {
  Resolved r;
  // The two header and footer cases show that order. In one column the footer's cell meets [h] at
  // (0, 0) and fails as a second cell. In two columns (1, 0) is free, the cell is placed, and only
  // then do the common rows fail. Among the limits, 1000 columns by 2000 rows are 2000000 cells,
  // above 1048576, though each count is below 65536. Three columns times the largest signed 64-bit
  // row do not even fit 64 unsigned bits, and give the position error instead of the cell limit.
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"grid(columns: 2, grid.cell(x: 0, y: 0)[a], grid.cell(x: 0, y: 0)[b])",
       "error: attempted to place a second cell at column 0, row 0 (hint: try specifying your cells in a different order)"},
      {"grid(columns: 2, grid.cell(colspan: 3)[a])",
       "error: cell's colspan would cause it to exceed the available column(s) (hint: try placing the cell in another "
       "position or reducing its colspan)"},
      // Placed automatically at the last column, a wide cell is not moved to the next row.
      {"grid(columns: 2, [a], [b], [c], grid.cell(colspan: 2)[d])",
       "error: cell's colspan would cause it to exceed the available column(s) (hint: try placing the cell in another "
       "position or reducing its colspan)"},
      {"grid(columns: 1, [a], grid.header([h]))",
       "error: header must start at the first row (hint: remove any rows before the header)"},
      {"grid(columns: 2, grid.cell(x: 2)[a])", "error: cell could not be placed at invalid column 2"},
      {"grid(columns: 1, [a], grid.cell(y: 0)[b])",
       "error: cell could not be placed in row 0 because it was full (hint: try specifying your cells in a different "
       "order)"},
      {"grid(columns: 2, grid.cell(x: 1, y: 1)[a], grid.cell(x: 1, y: 0, rowspan: 2)[b])",
       "error: cell would span a previously placed cell at column 1, row 1 (hint: try specifying your cells in a "
       "different order or reducing the cell's rowspan or colspan)"},
      {"grid(grid.header([a]), grid.header([b]))", "error: cannot have more than one header"},
      {"grid(grid.footer([a]), grid.footer([b]))", "error: cannot have more than one footer"},
      {"grid(columns: 2, [a], [b], grid.cell(x: 0, y: 1, rowspan: 2)[c], grid.footer(grid.cell(x: 1, y: 2)[f]))",
       "error: footer would conflict with a cell placed before it at column 0 row 1 (hint: try reducing that cell's "
       "rowspan or moving the footer)"},
      // Cells written after the footer land below it.
      {"grid(columns: 1, [a], grid.footer([f]), [b])", "error: footer must end at the last row"},
      {"grid(columns: 1, grid.header([h]), grid.footer(grid.cell(y: 0, x: 0)[f]))",
       "error: attempted to place a second cell at column 0, row 0 (hint: try specifying your cells in a different order)"},
      {"grid(columns: 2, grid.header([h]), grid.footer(grid.cell(y: 0, x: 1)[f]))",
       "error: header and footer must not have common rows"},
      {"grid(grid.hline(start: 2, end: 1), [a])", "error: line cannot end before it starts"},
      {"grid(grid.hline(y: 5), [a])", "error: cannot place horizontal line at invalid row 5"},
      {"grid(grid.vline(x: 3), [a])", "error: cannot place vertical line at invalid column 3"},
      {"grid([a], grid.hline(y: 1, position: bottom))",
       "error: cannot place horizontal line at the 'bottom' position of the bottom border (y = 1) (hint: set the line's "
       "position to 'top' or place it at a smaller 'y' index)"},
      {"grid([a], grid.vline(x: 1, position: end))",
       "error: cannot place vertical line at the 'end' position of the end border (x = 1) (hint: set the line's "
       "position to 'start' or place it at a smaller 'x' index)"},
      // Misplaced members of the other family, and track counts.
      {"grid(table.cell[a])", "error: cannot use `table.cell` as a grid cell (hint: use `grid.cell` instead)"},
      {"table(grid.cell[a])", "error: cannot use `grid.cell` as a table cell (hint: use `table.cell` instead)"},
      {"grid(columns: 0, [a])", "error: number must be positive"},
      // Limits: a track count or a cell position beyond them fails before anything is allocated.
      {"grid(columns: 1000000000000)", "error: too many tracks (at most 65536)"},
      {"grid(columns: 1000, rows: 2000)",
       "error: a grid can have at most 1048576 cells (hint: split the content into several grids or tables)"},
      {"grid(grid.cell(y: 100000000)[a])",
       "error: a grid can have at most 1048576 cells (hint: split the content into several grids or tables)"},
      {"table(grid.cell(rowspan: 9223372036854775807)[a])",
       "error: cannot use `grid.cell` as a table cell (hint: use `table.cell` instead)"},
      {"grid(grid.cell(rowspan: 9223372036854775807)[a])",
       "error: a grid can have at most 1048576 cells (hint: split the content into several grids or tables)"},
      {"grid(columns: 3, grid.cell(x: 1, y: 9223372036854775807)[a])", "error: cell position too large"},
      {"grid(columns: (auto,) * 70000, [a])",
       "error: a grid can have at most 65536 tracks per axis (hint: split the content into several grids or tables)"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.text(c.code), c.error) << c.code;
}

TEST(CellResolution, LinesTakeTheirAutomaticPositionFromPlacement) {
  Resolved r;
  // Picks the line entries out of the grid's text, in the order in which the text lists them.
  auto lines = [&](std::string_view code) {
    std::string t = r.text(code), out;
    for (std::size_t at = t.find("line"); at != std::string::npos; at = t.find("line", at + 1)) {
      std::size_t end = t.find('\n', at);
      // The match starts at the "l" of "hline" or "vline", so the copy begins one character
      // earlier to keep the letter that tells the two apart. The length is one greater for the
      // same reason and stops before the newline.
      out += t.substr(at - 1, end - at + 1) + "\n";
    }
    return out;
  };
  // Before any cell: boundary 0; after a full row of two: boundary 1.
  EXPECT_EQ(lines("grid(columns: 2, grid.hline(), [a], [b], grid.hline(), [c])"),
            "hline 0: from 0 to end, 1pt + black\nhline 1: from 0 to end, 1pt + black\n");
  // Vertical: after the first cell of three columns boundary 1; after a full row the right border.
  EXPECT_EQ(lines("grid(columns: 3, [a], grid.vline(), [b], [c], grid.vline(stroke: none))"),
            "vline 1: from 0 to end, 1pt + black\nvline 3: from 0 to end, no stroke\n");
  // A bottom line stays a bottom line only when a gutter row follows.
  EXPECT_EQ(lines("grid([a], [b], grid.hline(y: 0, position: bottom))"), "hline 1: from 0 to end, 1pt + black\n");
  // With gutter, the bottom of row 0 and the top of row 1 lie on either side of the gutter row.
  // They are two different places, so the line keeps boundary 0 and is marked "after".
  EXPECT_EQ(lines("grid(gutter: 2pt, [a], [b], grid.hline(y: 0, position: bottom))"),
            "hline 0: from 0 to end, 1pt + black, after\n");
  // A line written first in a footer lies on the footer's top boundary.
  EXPECT_EQ(lines("grid(columns: 1, [a], grid.footer(grid.hline(), grid.cell(y: 5)[f]))"),
            "hline 5: from 0 to end, 1pt + black\n");
  // Right to left: a left line is an end line.
  EXPECT_EQ(lines("grid(columns: 2, gutter: 1pt, grid.vline(x: 0, position: left), [a], [b])"),
            "vline 0: from 0 to end, 1pt + black\n");
  // The helper resolves with an empty cascade, so the grid is evaluated and resolved by hand here,
  // with the text direction in its styles.
  Scope scope;
  auto v = eval_string(r.engine, "grid(columns: 2, gutter: 1pt, grid.vline(x: 0, position: left), [a], [b])",
                       Span::detached(), EvalMode::Code, scope);
  ASSERT_TRUE(v.has_value());
  auto dir = eval_string(r.engine, "rtl", Span::detached(), EvalMode::Code, scope);
  ASSERT_TRUE(dir.has_value());
  Arguments args;
  // The same argument that a set rule `text(dir: rtl)` would carry; the record turns it into
  // styles for the cascade.
  args.items.push_back(Argument{Str("dir"), *dir, Span::detached(), Span::detached()});
  auto rtl = table_element_record("global", "text")->set(r.engine, args);
  ASSERT_TRUE(rtl.has_value());
  StyleCascade chain = style_cascade_root(*rtl);
  auto g = grid_to_resolved_grid(v->as<Content>(), r.engine, Locator{}, chain);
  ASSERT_TRUE(g.has_value());
  // This check has to be fatal, because the next line indexes the list. The outer index is the
  // boundary, the inner one the line at that boundary.
  ASSERT_EQ(g->vlines.size(), 1u);
  // Right to left, the left side of column 0 is its end side, so the line lies after the column.
  // The same code above, left to right, gives a line without "after".
  EXPECT_EQ(g->vlines[0][0].placement, LinePlacement::After);
}

// Holds the row and column limits of lines at their exact edge: with two rows, y = 2 is still a
// boundary but no longer a row that has a bottom side.
TEST(CellResolution, LineBoundsAndGroupRowsAtTheEdges) {
  Resolved r;
  // `expected` is a part of the text, not all of it, so a case can give a single line entry or an
  // error without its hint.
  struct Case {
    std::string_view code, expected;
  } cases[] = {
      // A top line at the row count is the bottom border; the same line at the bottom fails.
      {"grid(columns: 1, [a], [b], grid.hline(y: 2))", "hline 2: from 0 to end, 1pt + black"},
      {"grid(columns: 1, [a], [b], grid.hline(y: 2, position: bottom))",
       "error: cannot place horizontal line at the 'bottom' position of the bottom border (y = 2)"},
      // An empty stretch is accepted; start and end are not held against the column count.
      {"grid(columns: 1, grid.hline(start: 2, end: 2), [a])", "hline 0: from 2 to 2, 1pt + black"},
      {"grid(columns: 1, grid.hline(start: 7), [a])", "hline 0: from 7 to end, 1pt + black"},
      // One row: a bottom line at 0 is a top line at 1, with gutter too.
      {"grid(gutter: 2pt, [a], grid.hline(y: 0, position: bottom))", "hline 1: from 0 to end, 1pt + black"},
      {"grid(columns: 2, grid.header([h]), grid.footer(grid.cell(x: 1, y: 0)[f]))",
       "error: header and footer must not have common rows"},
      {"grid(columns: 1, [a], [b], grid.header([h]))",
       "error: header must start at the first row (hint: remove any rows before the header)"},
      {"grid(columns: 2, grid.cell(x: 0, y: 1, rowspan: 2)[a], grid.footer(grid.cell(x: 1, y: 2)[f]))",
       "error: footer would conflict with a cell placed before it at column 0 row 1 "
       "(hint: try reducing that cell's rowspan or moving the footer)"},
  };
  for (const Case& c : cases) {
    std::string t = r.text(c.code);
    // The whole text is printed along with the code, since a failed search alone would not show
    // what was resolved.
    EXPECT_NE(t.find(c.expected), std::string::npos) << c.code << "\n" << t;
  }
}

TEST(CellResolution, HeaderAndFooterRows) {
  Resolved r;
  // Collects the header entry first and the footer entry second, whatever their order in the text,
  // each with its newline. A grid without one of them adds nothing for it.
  auto groups = [&](std::string_view code) {
    std::string t = r.text(code), out;
    for (std::string_view key : {"header: ", "footer: "})
      if (std::size_t at = t.find(key); at != std::string::npos) out += t.substr(at, t.find('\n', at) - at + 1);
    return out;
  };
  // The header's end is exclusive: one header row at track 0 reads "to row track 1".
  EXPECT_EQ(groups("grid(columns: 2, grid.header([h], [i]), [a], [b])"), "header: to row track 1, repeated\n");
  // An empty header becomes a row of empty cells.
  EXPECT_EQ(groups("grid(grid.header(), [a])"), "header: to row track 1, repeated\n");
  // A rowspan starting in the header drags it down.
  EXPECT_EQ(groups("grid(columns: 2, grid.header(grid.cell(x: 0, y: 0)[h], grid.cell(x: 0, y: 1)[i]), "
                   "grid.cell(x: 1, y: 1, rowspan: 2)[s], [a], [b])"),
            "header: to row track 3, repeated\n");
  // With gutter the header takes the gutter row after it; the footer begins right there.
  EXPECT_EQ(groups("grid(columns: 1, gutter: 2pt, grid.header([h], [i]), grid.footer(repeat: false, [f], [g]))"),
            "header: to row track 4, repeated\nfooter: from row track 4\n");
  // The tracks are [h] 0, gutter 1, [a] 2, gutter 3 and [f] 4. The header ends at 2 with its
  // gutter, and the footer starts at 3 with the gutter before it. In the case above, the header's
  // end at 4 has already taken track 3, so the footer starts at its own first row.
  EXPECT_EQ(groups("grid(columns: 1, gutter: 2pt, grid.header([h]), [a], grid.footer([f]))"),
            "header: to row track 2, repeated\nfooter: from row track 3, repeated\n");
}

// The row sizes repeat their last entry, so row 0 is 10pt and rows 1 and 2 are both auto.
TEST(CellResolution, BreakableByRowSizes) {
  Resolved r;
  std::string t = r.text("grid(columns: 2, rows: (10pt, auto), grid.cell(rowspan: 2)[a], [b], [c], "
                         "grid.cell(breakable: true)[d])");
  // The spanning cell covers the fixed row 0 and the auto row 1; one auto row among them is enough
  // to make it breakable. The size reads columns by rows, so a rowspan of 2 is "1x2".
  EXPECT_NE(t.find("(0, 0) 1x2 fill none, left none, top none, right none, bottom none, inset (:), align auto, breakable\n"),
            std::string::npos) << t;
  // [b] lies only in the 10pt row and sets nothing itself, so it cannot break.
  EXPECT_NE(t.find("(1, 0) 1x1 fill none, left none, top none, right none, bottom none, inset (:), align auto, unbreakable\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("(0, 2) 1x1 fill none, left none, top none, right none, bottom none, inset (:), align auto, breakable\n"),
            std::string::npos) << t;
}

TEST(CellResolution, FillByArrayAndFunction) {
  Resolved r;
  // Gives the fills in cell order, each followed by a space. A value ends at the first comma,
  // which works for "none" and the `rgb("...")` form but would cut a fill whose text holds a
  // comma.
  auto fills = [&](std::string_view code) {
    std::string t = r.text(code), out;
    for (std::size_t at = t.find(" fill "); at != std::string::npos; at = t.find(" fill ", at + 1))
      out += t.substr(at + 6, t.find(',', at) - at - 6) + " ";
    return out;
  };
  // The array is cycled by column: column 4 takes item 4 mod 2 = 0, red again. Only one cell is
  // written, so the other four fills belong to the empty cells that complete the row.
  EXPECT_EQ(fills("grid(columns: 5, fill: (red, blue), [a])"),
            "rgb(\"#ff4136\") rgb(\"#0074d9\") rgb(\"#ff4136\") rgb(\"#0074d9\") rgb(\"#ff4136\") ");
  // x + y is odd at (1, 0) and (0, 1) only. The `if` without an `else` gives none for the other
  // two, which is a valid fill.
  EXPECT_EQ(fills("grid(columns: 2, fill: (x, y) => if calc.odd(x + y) { red }, [a], [b], [c], [d])"),
            "none rgb(\"#ff4136\") rgb(\"#ff4136\") none ");
  // An empty array has no item to cycle through and means no fill rather than an error.
  EXPECT_EQ(fills("grid(columns: 2, fill: (), [a], [b])"), "none none ");
  // `none` on a cell is a value of its own that replaces the grid's red, unlike a fill that is
  // left unset.
  EXPECT_EQ(fills("grid(columns: 2, fill: red, grid.cell(fill: none)[a], [b])"), "none rgb(\"#ff4136\") ");
  EXPECT_EQ(r.text("grid(columns: 2, fill: (x, y) => 5, [a])"),
            "error: expected color, gradient, tiling, or none, found integer");
}

TEST(CellResolution, AlignInsetAndStrokeCombineCellOverGrid) {
  Resolved r;
  // Gives the named setting of each cell in order, each ended by "; ". The key takes in the comma
  // before the name and the space after it, so it matches the setting itself and not a longer
  // word.
  auto field = [&](std::string_view code, std::string_view name) {
    std::string t = r.text(code), out;
    std::string key = ", " + std::string(name) + " ";
    for (std::size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) {
      // An inset is read up to the align setting that follows it, whatever commas its dictionary
      // holds; other values end at the next comma and space.
      std::size_t end = t.find(name == "inset" ? ", align" : ", ", at + key.size());
      out += t.substr(at + key.size(), end - at - key.size()) + "; ";
    }
    return out;
  };
  // Alignments combine per axis. `left` is horizontal and joins the grid's vertical `horizon`,
  // while `top` is vertical and replaces it.
  EXPECT_EQ(field("grid(columns: 3, align: horizon, grid.cell(align: left)[a], [b], grid.cell(align: top)[c])", "align"),
            "left + horizon; horizon; top; ");
  // Here the grid sets both axes: `top` leaves `center` in place, and `right` leaves `horizon`.
  EXPECT_EQ(field("grid(columns: 2, align: center + horizon, grid.cell(align: top)[a], grid.cell(align: right)[b])",
                  "align"),
            "center + top; right + horizon; ");
  EXPECT_EQ(field("grid(align: right, grid.cell(align: left)[a])", "align"), "left; ");
  // The cell names only its left side, and an explicit 0pt counts as set. The other three sides
  // come from the grid's 5pt.
  EXPECT_EQ(field("grid(columns: 2, inset: 5pt, grid.cell(inset: (left: 0pt))[a], [b])", "inset"),
            "(\n  left: 0% + 0pt,\n  top: 0% + 5pt,\n  right: 0% + 5pt,\n  bottom: 0% + 5pt,\n); 0% + 5pt; ");
  // The function receives the cell's column and row: row 0 gives 2pt * 0 = 0pt and row 1 gives
  // 2pt.
  EXPECT_EQ(field("grid(columns: 1, inset: (x, y) => 2pt * y, [a], [b])", "inset"), "0% + 0pt; 0% + 2pt; ");
  EXPECT_EQ(r.text("grid(columns: 1, inset: (x, y) => red, [a])"),
            "error: expected relative length or dictionary, found color");
  // A function's result takes the cast of one item: auto or an alignment, never an array.
  EXPECT_EQ(r.text("grid(align: (x, y) => (left,), [a])"), "error: expected alignment or auto, found array");
  // Each setting has its own set of accepted results: none is refused for an alignment and an
  // inset though it is a valid fill, and auto is refused for a fill and an inset though it is a
  // valid alignment.
  EXPECT_EQ(r.text("grid(align: (x, y) => none, [a])"), "error: expected alignment or auto, found none");
  EXPECT_EQ(r.text("grid(fill: (x, y) => auto, [a])"), "error: expected color, gradient, tiling, or none, found auto");
  EXPECT_EQ(r.text("grid(inset: (x, y) => auto, [a])"), "error: expected relative length or dictionary, found auto");
  EXPECT_EQ(r.text("grid(inset: (x, y) => none, [a])"), "error: expected relative length or dictionary, found none");
  // A result of auto stands as the cell's alignment; it is not replaced by the value another
  // column got.
  EXPECT_EQ(field("grid(columns: 2, align: (x, y) => if x == 1 { auto } else { right }, [a], [b])", "align"),
            "right; auto; ");
  // Strokes combine by side and then by part: the cell gives its left side only a thickness of
  // 2pt, and the paint still comes from the grid's red. "(own)" marks the side that the cell
  // itself set.
  std::string strokes = r.text("grid(columns: 2, stroke: red, grid.cell(stroke: (left: 2pt))[a], grid.cell(stroke: none)[b])");
  EXPECT_NE(strokes.find("(0, 0) 1x1 fill none, left 2pt + rgb(\"#ff4136\") (own), top rgb(\"#ff4136\"), right "
                         "rgb(\"#ff4136\"), bottom rgb(\"#ff4136\"),"),
            std::string::npos)
      << strokes;
  // `none` on the cell clears the grid's stroke on all four sides.
  EXPECT_NE(strokes.find("(1, 0) 1x1 fill none, left none, top none, right none, bottom none,"), std::string::npos)
      << strokes;
  // For column 1 the function names the bottom side alone, and the sides it leaves out get no
  // stroke.
  std::string by_function = r.text("grid(columns: 2, stroke: (x, y) => if x == 1 { (bottom: blue) }, [a], [b])");
  EXPECT_NE(by_function.find("(1, 0) 1x1 fill none, left none, top none, right none, bottom rgb(\"#0074d9\"),"),
            std::string::npos)
      << by_function;
}

TEST(CellResolution, QueriesByTrackPosition) {
  Resolved r;
  // With gutter, content column c is at track 2c, and rows likewise. The spanning cell covers
  // column tracks 0 to 2 of row 0, [b] is at track 4, and [c], [d] and [e] are at tracks 0, 2 and
  // 4 of row track 2.
  auto g = r.grid("grid(columns: 3, gutter: 1pt, grid.cell(colspan: 2)[a], [b], [c], [d], [e])");
  ASSERT_TRUE(g.has_value());
  EXPECT_NE(resolved_grid_entry(*g, 0, 0), nullptr);
  EXPECT_EQ(resolved_grid_entry(*g, 1, 0), nullptr);  // gutter
  EXPECT_EQ(resolved_grid_entry(*g, 2, 0), nullptr);  // covered by the spanning cell
  EXPECT_EQ(resolved_grid_parent_cell(*g, 2, 0), (std::pair<std::size_t, std::size_t>{0, 0}));
  // A gutter position inside a cell's span belongs to that cell: track 1 lies between the two
  // columns that [a] covers.
  EXPECT_EQ(resolved_grid_effective_parent_cell(*g, 1, 0), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(resolved_grid_effective_parent_cell(*g, 1, 2), std::nullopt);  // between two separate cells
  // Three columns with gutter give tracks 0 to 4, so 5 is the first position outside the grid. It
  // throws rather than giving null, which already stands for gutter and covered positions.
  EXPECT_THROW(resolved_grid_entry(*g, 5, 0), FatalError);
}

TEST(CellResolution, HtmlTableRowsComeFromRowTracks) {
  Resolved r;
  Content table;
  auto g = r.grid("table(columns: 2, gutter: 2pt, table.header([h], [i]), table.cell(colspan: 2)[a], "
                  "table.footer([f], [g]))",
                  &table);
  ASSERT_TRUE(g.has_value());
  // HTML has no gutter rows, so track positions become content rows. Content row k is at track 2k:
  // the header's end at 2 is row 1, and the footer's start at 3 is the gutter before track 4,
  // which rounds up to row 2.
  HtmlTableGrid html = html_table_grid_from_resolved(*g);
  EXPECT_EQ(html.header_end, 1u);    // header track 2: content row 1
  EXPECT_EQ(html.footer_start, 2u);  // footer track 3: content row 2
  // Works from the table element and not from the resolved grid, which is why the helper was asked
  // to hand the element out.
  auto markup = table_to_html(table, r.engine, Locator{}, StyleCascade{});
  ASSERT_TRUE(markup.has_value());
  std::string text = content_repr(*markup);
  EXPECT_NE(text.find("thead"), std::string::npos) << text;
  // A missing `tbody` gives npos, the largest position, and then fails the comparison with `tfoot`
  // that follows.
  EXPECT_LT(text.find("thead"), text.find("tbody")) << text;
  EXPECT_LT(text.find("tbody"), text.find("tfoot")) << text;
  EXPECT_NE(text.find("colspan"), std::string::npos) << text;
}

// Under the HTML target the table's show rule gives its HTML table (the paged target lays
// it out, as every document with a table shows); cells that overlap fail at the table.
TEST(CellResolution, TableShowsAsHtmlUnderTheHtmlTarget) {
  // Comes before the lambda below looks up the table's show rule.
  install_html_table_show();
  Resolved r;
  // The target reaches the rule as a style property in the cascade, so the same engine serves
  // without any change to it.
  Styles html_styles = styles_push_property(Styles{}, show_property("none", "target", "target", ScriptValue(Str("html"))));
  StyleCascade html = style_cascade_root(html_styles);
  // Evaluates the code and calls the element's show rule directly, without laying anything out.
  // Errors of evaluation, a missing rule and errors of the rule itself all come back the same way,
  // so a test has to look at the message to know which one it got.
  auto show = [&](std::string_view code, const StyleCascade& styles) -> Result<Content> {
    Scope scope;
    auto v = eval_string(r.engine, code, Span::detached(), EvalMode::Code, scope);
    if (!v) return std::unexpected(v.error());
    const auto* rule = content_capability_as<ShowRoutineCapability>(v->as<Content>(), kShowRoutineCapability);
    if (!rule) return fail(Span::detached(), "the table has no show rule");
    return rule->show(v->as<Content>(), r.engine, styles);
  };
  auto shown = show("table(columns: 2, table.header([h], [i]), [a], [b])", html);
  ASSERT_TRUE(shown.has_value()) << test::describe_all(r.env, shown.error(), false);
  std::string text = content_repr(*shown);
  EXPECT_NE(text.find("\"table\""), std::string::npos) << text;
  EXPECT_LT(text.find("thead"), text.find("tbody")) << text;
  auto overlapping = show("table(columns: 2, table.cell(x: 0, y: 0)[a], table.cell(x: 0, y: 0)[b])", html);
  ASSERT_FALSE(overlapping.has_value());
  // Any failure would satisfy the check above, even a missing show rule; the message shows that it
  // was the placement that failed.
  EXPECT_NE(test::describe_all(r.env, overlapping.error(), false).find("attempted to place"), std::string::npos)
      << test::describe_all(r.env, overlapping.error(), false);
}

}  // namespace
}  // namespace setmark
