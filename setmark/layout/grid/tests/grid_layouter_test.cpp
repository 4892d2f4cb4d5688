// The grid layouter over cells of fixed sizes: column sizing, rows across regions,
// unbreakable groups, rowspans, repeated headers, gutters and lines.
#include "layout/grid/grid.hpp"
#include "layout/grid/tests/grid_test_support.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark::grid_test {
namespace {

// Wraps the cells in reading order. A cell spanning several tracks also needs a GridMerged entry
// at each further position it covers, so tests with spans append those themselves.
std::vector<GridEntry> entries(std::vector<ResolvedCell> cells) {
  std::vector<GridEntry> out;
  for (ResolvedCell& c : cells) out.emplace_back(std::move(c));
  return out;
}

// Builds a grid without header or footer; tests that want one set g.header or g.footer on the
// result before laying it out. With no row sizes given, each row takes its height from its cells.
ResolvedGrid make_grid(std::vector<TrackSize> cols, std::vector<TrackSize> rows, std::vector<GridEntry> cells,
                       std::vector<TrackSize> gutter = {}) {
  // The gutter list serves both axes, so it is copied twice where the other arguments are moved.
  return resolve_grid_tracks({std::move(cols), std::move(rows)}, {gutter, gutter}, {}, {}, std::nullopt,
                             std::nullopt, std::move(cells));
}

// Joins the widths in track order with single spaces, gutter columns included, so one string
// comparison checks both the number of columns and their sizes.
std::string widths(const GridLayoutState& s) {
  std::string out;
  for (AbsLength w : s.column_widths) out += (out.empty() ? "" : " ") + fmt_abs_pt(w);
  return out;
}


struct ColumnCase {
  const char* what;
  std::vector<TrackSize> cols;
  // A text gives a name, a height, then an optional width after w and an optional floor after m:
  // "b:1w60m20" is 1pt tall, wants 60pt and accepts no less than 20pt.
  std::vector<std::string> cells;  // row-major, one per column
  double width;
  const char* expected;
};

// Measures columns alone, without laying out any row. Fixed and relative columns are settled
// first, autos share what is left, and fractions divide the remainder: 210 - 30 - 40 leaves 140,
// so 1fr gets 35 and 3fr gets 105.
TEST_F(GridTest, ColumnSizing) {
  double inf = std::numeric_limits<double>::infinity();
  // Autos too wide together are cut to fair shares. Of 100pt, a third is 33.3pt; "a" needs just
  // 10, so the other two get 90 / 2 = 45 each. If b's floor is 50, it takes 50 and c gets the 40
  // left. If c's floor is 70 as well, c keeps 70 and the grid is 130pt wide in a region of 100pt.
  const ColumnCase cases[] = {
      {"fixed, auto and fractions", {pt(30), aut(), fr(1), fr(3)}, {"", "a:10w40", "", ""}, 210, "30pt 40pt 35pt 105pt"},
      {"relative of the width", {pct(25), aut()}, {"", "a:10w20"}, 200, "50pt 20pt"},
      {"relative beyond the width", {pct(60), pt(60), aut(), fr(1)}, {"", "", "a:10w20m0", ""}, 100, "60pt 60pt 0pt 0pt"},
      {"relative beyond the width: an auto keeps its floor", {pct(60), pt(60), aut(), fr(1)}, {"", "", "a:10w20m5", ""},
       100, "60pt 60pt 5pt 0pt"},
      {"overflowing autos shrink by fair shares", {aut(), aut(), aut()}, {"a:1w10", "b:1w60m20", "c:1w80m20"}, 100,
       "10pt 45pt 45pt"},
      {"a share below a floor: the floor, the rest to the others", {aut(), aut(), aut()},
       {"a:1w10", "b:1w60m50", "c:1w80m20"}, 100, "10pt 50pt 40pt"},
      {"floors beyond the width: the grid is wider", {aut(), aut(), aut()}, {"a:1w10", "b:1w60m50", "c:1w80m70"}, 100,
       "10pt 50pt 70pt"},
      {"a floor wider than the content measured", {aut(), aut()}, {"a:1w30", "b:1w300m150"}, 100, "30pt 150pt"},
      {"infinite width: fractions get nothing", {aut(), fr(1)}, {"a:1w25", "b:1w30"}, inf, "25pt 0pt"},
  };
  for (const ColumnCase& c : cases) {
    std::vector<ResolvedCell> cells;
    for (const std::string& t : c.cells) cells.push_back(cell(t));
    ResolvedGrid g = make_grid(c.cols, {}, entries(std::move(cells)));
    GridLayoutState s = grid_layout_state_new(g, regions(c.width, {100}), styles_, Span::detached());
    // The widths are read from the state that this call fills, so a failure has to end the test
    // here; a wrong width below is merely recorded and the next case still runs.
    ASSERT_TRUE(grid_measure_columns(s, engine_)) << c.what;
    EXPECT_EQ(widths(s), c.expected) << c.what;
  }
}

// The spanning cell wants 70pt over columns that hold 20 and 30. The missing 20pt goes to the last
// of them, 30 + 20 = 50, and is not divided between the two.
TEST_F(GridTest, SpanningCellWidensOnlyItsRightmostAutoColumn) {
  std::vector<GridEntry> e = entries({cell("a:1w20"), cell("b:1w30"), cell("c:1w70", 2)});
  // The number is the position of the covering cell in the entries: a is 0, b is 1, c is 2. This
  // entry fills the second column of c's row.
  e.emplace_back(GridMerged{2});
  ResolvedGrid g = make_grid({aut(), aut()}, {}, std::move(e));
  GridLayoutState s = grid_layout_state_new(g, regions(200, {100}), styles_, Span::detached());
  ASSERT_TRUE(grid_measure_columns(s, engine_));
  EXPECT_EQ(widths(s), "20pt 50pt");
}

TEST_F(GridTest, GutterColumnsAreSizedButNeverMeasured) {
  ResolvedGrid g = make_grid({aut(), aut()}, {}, entries({cell("a:1w20"), cell("b:1w30")}), {pt(5)});
  // The gutter becomes a track of its own between the two columns, so track 1 is the gutter and
  // the second cell stands in track 2. No entry exists for a gutter track.
  ASSERT_EQ(g.cols.size(), 3u);
  GridLayoutState s = grid_layout_state_new(g, regions(200, {100}), styles_, Span::detached());
  ASSERT_TRUE(grid_measure_columns(s, engine_));
  EXPECT_EQ(widths(s), "20pt 5pt 30pt");
}

// An index inside the vector keeps the larger of the old and new height, and an index equal to the
// size appends. Hence 10 becomes 20, 30 stays 30 when offered 5, and index 2 adds the 7.
TEST_F(GridTest, HeightsAreRaisedInPlaceAndAppendedPastTheEnd) {
  std::vector<AbsLength> heights{abs_pt(10), abs_pt(30)};
  heights_raise(heights, 0, abs_pt(20));
  heights_raise(heights, 1, abs_pt(5));
  heights_raise(heights, 2, abs_pt(7));
  ASSERT_EQ(heights.size(), 3u);
  EXPECT_EQ(heights[0].v, abs_pt(20).v);
  EXPECT_EQ(heights[1].v, abs_pt(30).v);
  EXPECT_EQ(heights[2].v, abs_pt(7).v);
}

// The auto row is as tall as its tallest cell, 25pt, and the fractional one takes the remaining
// 100 - 20 - 25 = 55. That is why the last row starts at 45pt and the frame fills the whole
// region.
TEST_F(GridTest, RowHeightsFixedAutoAndFractional) {
  ResolvedGrid g = make_grid({pt(40), pt(60)}, {pt(20), aut(), fr(1)},
                             entries({cell("a:5"), cell("b:5"), cell("c:15"), cell("d:25"), cell("e:1"), cell("f:1")}));
  LayoutFragment f = run(g, regions(100, {100}));
  ASSERT_EQ(f.frames.size(), 1u);
  EXPECT_EQ(frame_dump(f.frames[0]),
            "frame soft 100pt x 100pt\n"
            "  (0pt, 0pt) link Url(a) 10pt x 5pt\n"
            "  (40pt, 0pt) link Url(b) 10pt x 5pt\n"
            "  (0pt, 20pt) link Url(c) 10pt x 15pt\n"
            "  (40pt, 20pt) link Url(d) 10pt x 25pt\n"
            "  (0pt, 45pt) link Url(e) 10pt x 1pt\n"
            "  (40pt, 45pt) link Url(f) 10pt x 1pt\n");
}

// Two rows use 60 of the first 70pt. The third needs 30 and finds 10, and a row of fixed height is
// not broken, so it moves on whole and starts at the top of the next frame.
TEST_F(GridTest, RowsMoveToTheNextRegionWhenTheyDoNotFit) {
  ResolvedGrid g = make_grid({pt(50)}, {pt(30)}, entries({cell("a:30"), cell("b:30"), cell("c:30")}));
  LayoutFragment f = run(g, regions(100, {70, 100}));
  ASSERT_EQ(f.frames.size(), 2u);
  EXPECT_EQ(link_names(dump(f)), (std::vector<std::string>{"a@0pt, 0pt", "b@0pt, 30pt", "c@0pt, 0pt"}));
  // The frame ends with its last row, at 60pt, and does not take the region's 70.
  EXPECT_EQ(frame_height(f.frames[0]).v, abs_pt(60).v);
  EXPECT_EQ(frame_height(f.frames[1]).v, abs_pt(30).v);
}

TEST_F(GridTest, UnbreakableRowGroupMovesTogether) {
  // Row 0 on its own; rows 1 to 3 held together by a cell that may not break.
  ResolvedCell span = cell("s:10", 1, 3);
  // Without this the auto rows could be divided between regions; the flag is what ties rows 1 to 3
  // into one group.
  span.breakable = false;
  std::vector<GridEntry> e;
  e.emplace_back(cell("a:20"));
  e.emplace_back(cell("x:20"));
  e.emplace_back(std::move(span));
  e.emplace_back(cell("b:20"));
  // The span sits at position 2 in the entries, after a and x, and covers the first column of the
  // two rows below its own.
  e.emplace_back(GridMerged{2});
  e.emplace_back(cell("c:20"));
  e.emplace_back(GridMerged{2});
  e.emplace_back(cell("d:20"));
  ResolvedGrid g = make_grid({pt(30), pt(30)}, {}, std::move(e));
  // After row 0, 30 of the 50pt are left, and the group needs 3 x 20 = 60. It fits in the
  // following 100pt region, so all of it goes there, including row b, which would have fitted by
  // itself.
  LayoutFragment moved = run(g, regions(100, {50, 100}));
  ASSERT_EQ(moved.frames.size(), 2u);
  EXPECT_EQ(link_names(pages_dump(moved.frames)),
            (std::vector<std::string>{"a@0pt, 0pt", "x@30pt, 0pt", "b@30pt, 0pt", "c@30pt, 20pt", "s@0pt, 0pt",
                                      "d@30pt, 40pt"}));
  // With nowhere to go, the group stays and overflows; the frame holds all of its rows, so
  // what follows the grid comes after them.
  LayoutFragment stays = run(g, regions(100, {50}));
  ASSERT_EQ(stays.frames.size(), 1u);
  // Four rows of 20pt, although the region has 50.
  EXPECT_EQ(frame_height(stays.frames[0]).v, abs_pt(80).v);
  std::vector<std::string> placed = link_names(frame_dump(stays.frames[0]));
  EXPECT_NE(std::find(placed.begin(), placed.end(), "s@0pt, 20pt"), placed.end());
}

// The rows need 40pt and the span 80. The last row is stretched to the region's end, which gives
// the span a first piece of 50pt, and the second region holds the remaining 30 with nothing beside
// it.
TEST_F(GridTest, RowspanIsSplitAcrossARegionBreak) {
  // A breakable cell 80pt tall over two rows of 20pt; the first region has 50pt.
  std::vector<GridEntry> e;
  e.emplace_back(cell("a:20"));
  e.emplace_back(cell("s:80", 1, 2));
  e.emplace_back(cell("b:20"));
  e.emplace_back(GridMerged{1});
  ResolvedGrid g = make_grid({pt(30), pt(30)}, {}, std::move(e));
  LayoutFragment f = run(g, regions(100, {50, 100}));
  ASSERT_EQ(f.frames.size(), 2u);
  EXPECT_EQ(pages_dump(f.frames),
            "page 1\n"
            "  frame soft 60pt x 50pt\n"
            "    (0pt, 0pt) link Url(a) 10pt x 20pt\n"
            "    (0pt, 20pt) link Url(b) 10pt x 20pt\n"
            "    (30pt, 0pt) link Url(s) 10pt x 50pt\n"
            "page 2\n"
            "  frame soft 60pt x 30pt\n"
            "    (30pt, 0pt) link Url(s) 10pt x 30pt\n");
}

// One column: a repeated header "H:10" over six rows r0 to r5 of `height` points.
ResolvedGrid header_over_six_rows(TrackSize column, std::vector<TrackSize> rows, const std::string& height) {
  // The header text is the first cell and the grid has one column, so it is row 0 and r0 to r5 are
  // rows 1 to 6.
  std::vector<ResolvedCell> cells{list_cell_new(show_text("H:10"), Locator{})};
  for (int i = 0; i < 6; ++i) cells.push_back(list_cell_new(show_text("r" + std::to_string(i) + ":" + height), Locator{}));
  ResolvedGrid g = make_grid({column}, std::move(rows), entries(std::move(cells)));
  // For a header the number is where its rows end, here after row 0; the flag makes it repeat.
  g.header = ResolvedHeader{1, true};
  return g;
}

// Header and two rows fill a region exactly, 10 + 20 + 20 = 50, so six rows need three regions.
// The last argument of regions gives the height of the regions that follow the listed ones.
TEST_F(GridTest, RepeatedHeaderOnEachOfThreeRegions) {
  ResolvedGrid g = header_over_six_rows(pt(40), {}, "20");
  LayoutFragment f = run(g, regions(100, {50}, 50));
  ASSERT_EQ(f.frames.size(), 3u);
  EXPECT_EQ(link_names(pages_dump(f.frames)),
            (std::vector<std::string>{"H@0pt, 0pt", "r0@0pt, 10pt", "r1@0pt, 30pt", "H@0pt, 0pt", "r2@0pt, 10pt",
                                      "r3@0pt, 30pt", "H@0pt, 0pt", "r4@0pt, 10pt", "r5@0pt, 30pt"}));
  // The header is laid out again with the region count, so its cells get new locations.
  std::vector<std::string> header_layouts;
  // The log also holds the body cells, whose entries begin with their own names. The part after #
  // is the disambiguator the cell was laid out with.
  for (const std::string& l : cell_log())
    if (l.starts_with("H#")) header_layouts.push_back(l);
  EXPECT_NE(std::find(header_layouts.begin(), header_layouts.end(), "H#1"), header_layouts.end());
  EXPECT_NE(std::find(header_layouts.begin(), header_layouts.end(), "H#2"), header_layouts.end());
}

TEST_F(GridTest, RepeatedFooterClosesEveryRegion) {
  std::vector<ResolvedCell> cells;
  for (int i = 0; i < 4; ++i) cells.push_back(cell("r" + std::to_string(i) + ":20"));
  cells.push_back(cell("F:10"));
  ResolvedGrid g = make_grid({pt(40)}, {}, entries(std::move(cells)));
  // For a footer the number is the row where it starts: four body rows come first, so F is row 4.
  // Its 10pt are kept free below the rows, 20 + 20 + 10 = 50, in both regions.
  g.footer = ResolvedFooter{4, true};
  LayoutFragment f = run(g, regions(100, {50}, 50));
  ASSERT_EQ(f.frames.size(), 2u);
  EXPECT_EQ(link_names(pages_dump(f.frames)),
            (std::vector<std::string>{"r0@0pt, 0pt", "r1@0pt, 20pt", "F@0pt, 40pt", "r2@0pt, 0pt", "r3@0pt, 20pt",
                                      "F@0pt, 40pt"}));
}

TEST_F(GridTest, OrphanHeaderMovesToTheNextRegion) {
  // After the first region only the header would fit in the second: the header goes on.
  ResolvedGrid g = make_grid({pt(40)}, {aut(), pt(30)}, entries({cell("H:10"), cell("r0:30"), cell("r1:30")}));
  g.header = ResolvedHeader{1, true};
  // Header and r0 use all 40pt of the first region. In the second, 35 - 10 leaves 25, too little
  // for the fixed 30pt of r1, so both go on to the third.
  LayoutFragment f = run(g, regions(100, {40, 35, 100}));
  ASSERT_EQ(f.frames.size(), 3u);
  // The skipped region still yields a frame, with no height, which keeps frames and regions
  // matched one to one.
  EXPECT_EQ(frame_height(f.frames[1]).v, 0.0);
  EXPECT_EQ(link_names(frame_dump(f.frames[2])), (std::vector<std::string>{"H@0pt, 0pt", "r1@0pt, 10pt"}));
}

// The auto row r0 breaks over regions, unlike the fixed rows of the test above. The header needs
// 10pt and the second region has 5, yet the frame for it must exist so that the third and fourth
// frames still belong to the two 40pt regions.
TEST_F(GridTest, ARowBrokenPastARegionTooSmallForTheHeaderGoesOnInTheRegionsItWasLaidOutFor) {
  // The second region cannot hold the header: it is left empty, and so is the piece of the
  // row laid out for it. Before, each later piece landed one region late, the first of them
  // (empty) beside a header of its own.
  ResolvedGrid g = make_grid({pt(40)}, {}, entries({cell("H:10"), cell("r0:60")}));
  g.header = ResolvedHeader{1, true};
  LayoutFragment f = run(g, regions(100, {40, 5, 40, 40}));
  ASSERT_EQ(f.frames.size(), 4u);
  EXPECT_EQ(frame_height(f.frames[1]).v, 0.0);
  EXPECT_EQ(link_names(frame_dump(f.frames[2])), (std::vector<std::string>{"H@0pt, 0pt", "r0@0pt, 10pt"}));
  EXPECT_EQ(link_names(frame_dump(f.frames[3])), (std::vector<std::string>{"H@0pt, 0pt", "r0@0pt, 10pt"}));
}

// The tracks are 20, 5, 20, 5, 20. The first region ends after b at 45pt, and the gutter between b
// and c disappears at the break: it adds nothing to the first frame, and c starts at 0pt, not 5pt.
TEST_F(GridTest, GutterRowsNeverStartOrEndARegion) {
  ResolvedGrid g = make_grid({pt(30)}, {}, entries({cell("a:20"), cell("b:20"), cell("c:20")}), {pt(5)});
  ASSERT_EQ(g.rows.size(), 5u);
  LayoutFragment f = run(g, regions(100, {47, 100}));
  ASSERT_EQ(f.frames.size(), 2u);
  EXPECT_EQ(frame_height(f.frames[0]).v, abs_pt(45).v);
  EXPECT_EQ(link_names(pages_dump(f.frames)), (std::vector<std::string>{"a@0pt, 0pt", "b@0pt, 25pt", "c@0pt, 0pt"}));
  EXPECT_EQ(frame_height(f.frames[1]).v, abs_pt(20).v);
}

// The state is built by hand because the direction must be set on it between its creation and the
// run. Columns are mirrored within their own total of 80pt, not within the region's 100, so a
// lands at 50pt and not at 70pt.
TEST_F(GridTest, RightToLeftMirrorsColumns) {
  ResolvedGrid g = make_grid({pt(30), pt(50)}, {}, entries({cell("a:10"), cell("b:10")}));
  GridLayoutState s = grid_layout_state_new(g, regions(100, {100}), styles_, Span::detached());
  s.right_to_left = true;
  auto f = grid_layouter_run(std::move(s), engine_);
  ASSERT_TRUE(f);
  EXPECT_EQ(link_names(pages_dump(f->frames)), (std::vector<std::string>{"b@0pt, 0pt", "a@50pt, 0pt"}));
}

// The search resumes one character after each match, so overlapping matches count too. "shape"
// counts lines and fills alike, while "shape Line" counts lines alone.
int count_of(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Neighbouring cells both stroke the edge they share, and equal strokes on one boundary are joined
// into a single line. Three columns by two rows have 4 vertical and 3 horizontal boundaries, hence
// 7 lines for 6 cells with four strokes each.
TEST_F(GridTest, GridStrokeGivesOneRunPerBoundary) {
  auto stroke = std::make_shared<const Stroke>(Stroke{.thickness = Length{abs_pt(2), Scalar(0.0)}});
  std::vector<ResolvedCell> cells;
  for (int i = 0; i < 6; ++i) {
    ResolvedCell c = cell("c" + std::to_string(i) + ":10");
    c.stroke = {stroke, stroke, stroke, stroke};
    cells.push_back(std::move(c));
  }
  ResolvedGrid g = make_grid({pt(20), pt(20), pt(20)}, {}, entries(std::move(cells)));
  LayoutFragment f = run(g, regions(100, {100}));
  ASSERT_EQ(f.frames.size(), 1u);
  std::string d = frame_dump(f.frames[0]);
  EXPECT_EQ(count_of(d, "shape Line"), 7);
  // Vertical lines first, reaching half their thickness past both ends; then horizontal.
  EXPECT_NE(d.find("  (0pt, -1pt) shape Line(0pt, 22pt) stroke 2pt"), std::string::npos) << d;
  EXPECT_NE(d.find("  (60pt, -1pt) shape Line(0pt, 22pt)"), std::string::npos) << d;
  // The line between the rows runs from -1pt to 61pt, half the 2pt thickness past each side of the
  // 60pt grid, which makes 62.
  EXPECT_NE(d.find("  (-1pt, 10pt) shape Line(62pt, 0pt)"), std::string::npos) << d;
  // Lines lie below the cells.
  EXPECT_LT(d.find("shape Line"), d.find("link"));
}

// The expected offsets show the default stroke to be 1pt thick. The middle line covers the second
// row, 10pt to 20pt, and half a point beyond each end: from 9.5pt, 11pt long. The outer lines run
// past both rows, 20 + 1 = 21.
TEST_F(GridTest, ColspanInterruptsTheVerticalLineAndFillsLieLowest) {
  auto stroke = std::make_shared<const Stroke>(Stroke{});
  std::vector<GridEntry> e;
  ResolvedCell wide = cell("w:10", 2);
  wide.fill = Paint(Color{});
  for (ResolvedCell* c : {&wide}) c->stroke = {stroke, stroke, stroke, stroke};
  e.emplace_back(std::move(wide));
  e.emplace_back(GridMerged{0});
  for (int i = 0; i < 2; ++i) {
    ResolvedCell c = cell("c" + std::to_string(i) + ":10");
    c.stroke = {stroke, stroke, stroke, stroke};
    e.emplace_back(std::move(c));
  }
  ResolvedGrid g = make_grid({pt(20), pt(20)}, {}, std::move(e));
  LayoutFragment f = run(g, regions(100, {100}));
  std::string d = frame_dump(f.frames[0]);
  // The middle boundary is drawn only over the second row.
  EXPECT_NE(d.find("(20pt, 9.5pt) shape Line(0pt, 11pt)"), std::string::npos) << d;
  EXPECT_NE(d.find("(0pt, -0.5pt) shape Line(0pt, 21pt)"), std::string::npos) << d;
  // The first newline ends the line describing the frame, so this demands that the fill is the
  // frame's very first item, below all lines.
  EXPECT_EQ(d.find("  (0pt, 0pt) shape Rect(40pt, 10pt) fill"), d.find("\n") + 1) << d;
}

TEST_F(GridTest, ExplicitLineWithoutStrokeErasesTheBorder) {
  auto stroke = std::make_shared<const Stroke>(Stroke{});
  std::vector<ResolvedCell> cells;
  for (int i = 0; i < 2; ++i) {
    ResolvedCell c = cell("c" + std::to_string(i) + ":10");
    c.stroke = {stroke, stroke, stroke, stroke};
    cells.push_back(std::move(c));
  }
  ResolvedGrid g = make_grid({pt(20), pt(20)}, {}, entries(std::move(cells)));
  // The outer index is the boundary, 0 being the top edge, so one slot is enough here.
  g.hlines.resize(1);
  // Starts at column 1 and, without an end, runs to the last column. The null stroke overrides the
  // borders of the cell there instead of leaving them alone.
  g.hlines[0].push_back(ResolvedLine{0, 1, std::nullopt, nullptr, LinePlacement::Before});
  LayoutFragment f = run(g, regions(100, {100}));
  std::string d = frame_dump(f.frames[0]);
  // The top border covers the first column only.
  EXPECT_NE(d.find("(-0.5pt, 0pt) shape Line(21pt, 0pt)"), std::string::npos) << d;
  // Three vertical lines, the bottom and the shortened top. A full top border would also give 5,
  // so it is the length of 21pt checked above that proves the erasure.
  EXPECT_EQ(count_of(d, "shape Line"), 5);
}

// Each variant below is a fresh copy of the plain grid, so each answer depends on one change
// alone. The layouts at the end check that the answer agrees with what is drawn.
TEST_F(GridTest, DecorationNeedsAFillAStrokeOrALine) {
  ResolvedGrid plain = make_grid({pt(20), pt(20)}, {}, entries({cell("a:10"), cell("b:10")}));
  EXPECT_FALSE(grid_draws_decoration(plain));
  ResolvedGrid filled = plain;
  std::get<ResolvedCell>(filled.entries[1]).fill = Paint(Color{});
  EXPECT_TRUE(grid_draws_decoration(filled));
  ResolvedGrid one_side = plain;
  std::get<ResolvedCell>(one_side.entries[0]).stroke[kSideBottom] = std::make_shared<const Stroke>(Stroke{});
  EXPECT_TRUE(grid_draws_decoration(one_side));
  // An erasing line alone draws nothing; a line with a stroke draws over cells without any.
  ResolvedGrid erasing = plain;
  // Boundary 1 lies between the two columns; slot 0, the left edge, stays empty.
  erasing.vlines.resize(2);
  erasing.vlines[1].push_back(ResolvedLine{1, 0, std::nullopt, nullptr, LinePlacement::Before});
  EXPECT_FALSE(grid_draws_decoration(erasing));
  ResolvedGrid lined = plain;
  lined.vlines.resize(2);
  lined.vlines[1].push_back(ResolvedLine{1, 0, std::nullopt, std::make_shared<const Stroke>(Stroke{}), LinePlacement::Before});
  ASSERT_TRUE(grid_draws_decoration(lined));
  std::string d = frame_dump(run(lined, regions(100, {100})).frames[0]);
  EXPECT_EQ(count_of(d, "shape Line"), 1) << d;
  // The row is 10pt tall and the line reaches 0.5pt past both ends, so it is 11pt long.
  EXPECT_NE(d.find("(20pt, -0.5pt) shape Line(0pt, 11pt)"), std::string::npos) << d;
  EXPECT_EQ(count_of(frame_dump(run(plain, regions(100, {100})).frames[0]), "shape"), 0);
}

// Header and two rows fill a region, 10 + 20 + 20 = 50, so four rows take two. The repeated header
// must bring its own fill and strokes into the second region, which makes the counts equal in
// both.
TEST_F(GridTest, EveryRegionGetsItsFillsAndLinesBeforeItsCells) {
  auto stroke = std::make_shared<const Stroke>(Stroke{});
  std::vector<ResolvedCell> cells{cell("H:10")};
  for (int i = 0; i < 4; ++i) cells.push_back(cell("r" + std::to_string(i) + ":20"));
  for (ResolvedCell& c : cells) {
    c.fill = Paint(Color{});
    c.stroke = {stroke, stroke, stroke, stroke};
  }
  ResolvedGrid g = make_grid({pt(40)}, {}, entries(std::move(cells)));
  g.header = ResolvedHeader{1, true};
  LayoutFragment f = run(g, regions(100, {50}, 50));
  ASSERT_EQ(f.frames.size(), 2u);
  for (const Frame& region : f.frames) {
    std::string d = frame_dump(region);
    // Three fills, then two vertical and four horizontal lines, then the three cells.
    EXPECT_EQ(count_of(d, "shape Rect"), 3) << d;
    EXPECT_EQ(count_of(d, "shape Line"), 6) << d;
    // The last fill must precede the first line, so the two groups may not mix. The counts above
    // matter here: a search that finds nothing returns the largest position and could let the
    // comparison pass.
    EXPECT_LT(d.rfind("shape Rect"), d.find("shape Line")) << d;
    EXPECT_LT(d.rfind("shape Line"), d.find("link")) << d;
    EXPECT_EQ(link_names(d).size(), 3u) << d;
  }
}

// The test cells, except that a cell named H measured in no fixed height is as many points
// taller as its disambiguator says.
Result<LayoutFragment> header_grows_per_region(const ResolvedCell& cell, EngineContext& engine,
                                               std::size_t disambiguator, const StyleCascade& styles,
                                               const RegionSequence& regions) {
  auto out = fixed_cells(cell, engine, disambiguator, styles, regions);
  // A failed result is passed through untouched. When the height is fixed the cell is being laid
  // out in a height already chosen, so growth applies to measuring alone.
  if (out && !regions.expand.y && content_plain_text(cell.body).view().starts_with("H:"))
    for (Frame& f : out->frames) f.size.y = scalar_add(f.size.y, abs_pt(double(disambiguator)));
  return out;
}

TEST_F(GridTest, RepeatedHeaderIsMeasuredOncePerRegion) {
  // The function reaches the layouter through this setting and not as an argument of run, so it
  // has to be installed first.
  grid_set_cell_layouter(header_grows_per_region);
  // The header row is auto so that its height comes from measuring its cell; the fixed 15pt rows
  // cannot break. Headers of 10, 11 and 12pt each leave room for two such rows in 50pt but not
  // three, so the regions differ just in where the rows start.
  ResolvedGrid g = header_over_six_rows(pt(40), {aut(), pt(15)}, "15");
  LayoutFragment f = run(g, regions(100, {50}, 50));
  ASSERT_EQ(f.frames.size(), 3u);
  // Each region's header takes the height measured with that region's disambiguator.
  EXPECT_EQ(link_names(pages_dump(f.frames)),
            (std::vector<std::string>{"H@0pt, 0pt", "r0@0pt, 10pt", "r1@0pt, 25pt", "H@0pt, 0pt", "r2@0pt, 11pt",
                                      "r3@0pt, 26pt", "H@0pt, 0pt", "r4@0pt, 12pt", "r5@0pt, 27pt"}));
  // Measured once as the header's height and laid out once in it: the row's own
  // measurement is the same one.
  for (const char* d : {"H#0", "H#1", "H#2"})
    EXPECT_EQ(std::count(cell_log().begin(), cell_log().end(), d), 2) << d;
}

}  // namespace
}  // namespace setmark::grid_test

namespace setmark::grid_test {
namespace {

// Makes a real table cell element around the same kind of test text, for tests that enter through
// layout_table instead of a resolved grid.
Content table_cell(std::string text) {
  return layout_element_kind("elem:table", "cell").make({{"body", ScriptValue(show_text(text))}});
}

// Twelve cells in two columns make six rows, and 10 + 20 + 20 = 50 puts two on each page.
TEST_F(GridTest, TableHeaderRepeatsOnThreePages) {
  Array header_cells{ScriptValue(table_cell("H:10")), ScriptValue(table_cell("I:10"))};
  Content header = layout_element_kind("elem:table", "header").make({{"children", ScriptValue(std::move(header_cells))}});
  Array children{ScriptValue(header)};
  for (int i = 0; i < 12; ++i) children.push_back(ScriptValue(table_cell("r" + std::to_string(i) + ":20")));
  Array columns{ScriptValue(Relative{Ratio{}, Length{abs_pt(40), Scalar(0.0)}}),
                ScriptValue(Relative{Ratio{}, Length{abs_pt(40), Scalar(0.0)}})};
  Content table = layout_element_kind("global", "table")
                      .make({{"columns", ScriptValue(std::move(columns))}, {"children", ScriptValue(std::move(children))}});
  auto f = layout_table(table, engine_, Locator{}, styles_, regions(100, {50}, 50));
  ASSERT_TRUE(f) << f.error().front().message.view();
  ASSERT_EQ(f->frames.size(), 3u);
  for (const Frame& page : f->frames) {
    std::vector<std::string> got = link_names(frame_dump(page));
    // Ends the test before the two lookups below could read past the end.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "H@0pt, 0pt");
    EXPECT_EQ(got[1], "I@40pt, 0pt");
  }
  // The last cell is in the second column, 40pt, and in the second row under the header, 10 + 20 =
  // 30pt.
  EXPECT_EQ(link_names(frame_dump(f->frames[2])).back(), "r11@40pt, 30pt");
}

// Header and footer together need 20pt and the first region has 15. Either would fit alone, but
// neither is placed, and the frame has no width either, although the column is 40pt wide. The next
// region takes all three rows.
TEST_F(GridTest, RegionTooSmallForHeaderAndFooterIsLeftEmptyWithoutAFooter) {
  ResolvedGrid g = make_grid({pt(40)}, {}, entries({cell("H:10"), cell("b:10"), cell("F:10")}));
  g.header = ResolvedHeader{1, true};
  g.footer = ResolvedFooter{2, true};
  LayoutFragment f = run(g, regions(100, {15, 100}));
  ASSERT_EQ(f.frames.size(), 2u);
  EXPECT_EQ(frame_width(f.frames[0]).v, 0.0);
  EXPECT_EQ(frame_height(f.frames[0]).v, 0.0);
  EXPECT_TRUE(link_names(frame_dump(f.frames[0])).empty());
  EXPECT_EQ(link_names(frame_dump(f.frames[1])), (std::vector<std::string>{"H@0pt, 0pt", "b@0pt, 10pt", "F@0pt, 20pt"}));
}

}  // namespace
}  // namespace setmark::grid_test
