// Breakable rowspans over gutter rows that cross pages: the auto row they end their need in
// grows by what the rows after it do not give as they are placed (a gutter row that ends a
// page dropped, rows moved on leaving a gap, the header and footer of every page), so that
// each page's piece of the rowspan is as tall as its rows there.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "layout/grid/tests/grid_compile_support.hpp"

namespace setmark::grid_test {
namespace {

// The heights of the pieces of the red block in `markup` compiled, by page: "1:100 2:100".
std::string red_pieces(const std::string& markup) {
  std::istringstream dump(pages_of(markup));
  const std::regex page(R"(^page (\d+)$)"), rect(R"(shape Rect\([0-9.]+pt, ([0-9.]+)pt\) fill rgb\("#ff4136"\))");
  std::string out, at;
  std::smatch m;
  for (std::string line; std::getline(dump, line);) {
    if (std::regex_match(line, m, page)) at = m[1];
    if (std::regex_search(line, m, rect)) out += (out.empty() ? "" : " ") + at + ":" + std::string(m[1]);
  }
  return out;
}

const std::string kRed = "block(height: 200pt, width: 100%, fill: red, breakable: true)";

TEST(GridRowspan, BreakableRowspansOverGutterRowsGrowTheirAutoRowByWhatTheRowsAfterDoNotGive) {
  struct Case {
    const char* what;
    std::string markup;
    const char* pieces;  // the red block's piece on each page
    std::vector<std::string> words;
  };
  const std::string page = "#set page(width: 200pt, height: 140pt, margin: 20pt)\n";
  const Case cases[] = {
      {"the gutter row that ends the first page is dropped: the auto row fills that page",
       page + "#grid(columns: (50pt, 50pt), rows: (auto, 30pt, 60pt), row-gutter: 10pt,\n"
              "  grid.cell(rowspan: 3, breakable: true, " + kRed + "), [a], [b], [c])",
       "1:100 2:100", {"a", "b", "c"}},
      {"a row group that cannot break moves on: the auto row takes the gap it leaves",
       page + "#grid(columns: (50pt, 50pt), rows: (auto, 20pt, 20pt, 20pt, 20pt), row-gutter: 10pt,\n"
              "  grid.cell(rowspan: 5, breakable: true, " + kRed + "), [a], [b],\n"
              "  grid.cell(rowspan: 2, breakable: false)[c], [e])",
       "1:100 2:80 3:20", {"a", "b", "c", "e"}},
      {"a repeated header on every page: the auto row goes on below it on the second",
       page + "#grid(columns: (50pt, 50pt), rows: (20pt, auto, 30pt, 40pt), row-gutter: 10pt,\n"
              "  grid.header([H1], [H2]),\n"
              "  grid.cell(rowspan: 3, breakable: true, block(height: 150pt, width: 100%, fill: red, breakable: true)),\n"
              "  [a], [b], [c])",
       "1:70 2:50 3:30", {"H1", "H2", "a", "H1", "H2", "b", "H1", "H2", "c"}},
      {"a repeated header and footer: every piece stays between them",
       "#set page(width: 200pt, height: 160pt, margin: 20pt)\n"
       "#grid(columns: (50pt, 50pt), rows: (20pt, auto, 30pt, 60pt, 20pt), row-gutter: 10pt,\n"
       "  grid.header([H1], [H2]),\n"
       "  grid.cell(rowspan: 3, breakable: true, " + kRed + "), [a], [b], [c],\n"
       "  grid.footer([F1], [F2]))",
       "1:60 2:50 3:30 4:60", {"H1", "a", "F1", "H1", "F1", "H1", "b", "F1", "H1", "c", "F1"}},
      {"rowspans that end in different rows: the rows after the end of one give it nothing",
       page + "#grid(columns: (50pt, 50pt, 50pt), rows: (auto, 30pt, 60pt), row-gutter: 10pt,\n"
              "  grid.cell(rowspan: 2, breakable: true, block(height: 150pt, width: 100%, fill: red, breakable: true)),\n"
              "  grid.cell(rowspan: 3, breakable: true, block(height: 40pt, width: 100%, fill: blue)), [a], [b], [c], [d])",
       "1:100 2:50", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(red_pieces(c.markup), c.pieces);
    Compiled r = compile_markup(c.markup);
    EXPECT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
    std::vector<std::string> seen;
    for (const std::string& w : r.visible())
      if (std::find(c.words.begin(), c.words.end(), w) != c.words.end()) seen.push_back(w);
    EXPECT_EQ(joined(seen), joined(c.words));
  }
}


// The page each row of the inner table lands on, in order: "1 1 1 2 2 ...".
std::string pages_of_rows(const Compiled& r) {
  std::string out;
  for (const PageWord& w : r.words)
    if (w.on_page && w.text.size() == 4 && w.text[0] == 'r') out += (out.empty() ? "" : " ") + std::to_string(w.page);
  return out;
}

// A noted table in a cell spanning two rows under a noted repeated header: each page gives
// the cell the room a cell of one row gets, so its rows land on the same pages; each page
// holds as many rows as fit above its notes.
TEST(GridRowspan, ANotedTableInARowspanCellGetsThePagesRoomOfACellOfOneRow) {
  auto inner = [](int n) {
    std::string t = "#table(columns: 2";
    for (int i = 0; i < n; ++i) {
      const std::string k = (i < 10 ? "00" : "0") + std::to_string(i);
      t += ", [r" + k + " x" + k + "a x" + k + "b], [s" + k +
           (i % 3 == 0 ? "#footnote[Note " + k + ".]" : std::string()) + "]";
    }
    return t + ")";
  };
  struct Case {
    const char* what;
    std::string before;  // set before the table
    std::string columns;
    const char* pages;  // of the 40 rows, with the table in the spanning cell
  };
  const std::string page = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n";
  const std::string header = "table.header([Head], [Kind#footnote[Head note.]]), ";
  const Case cases[] = {
      {"a column of fixed width", "", "(150pt, 1fr)",
       "1 1 1 1 1 1 1 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 4 4 4 4 4 4 4 4 5 5 5 5 5 5 5 6 6 6"},
      {"an automatic column, markers of three digits", "#counter(footnote).update(95)\n", "(auto, 1fr)",
       "1 1 1 1 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 3 3 3 3 3 4 4 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string open = page + c.before + "#table(columns: " + c.columns + ", " + header;
    Compiled spanned = compile_markup(open + "table.cell(rowspan: 2)[" + inner(40) + "], [a], [b])\n");
    Compiled single = compile_markup(open + "[" + inner(40) + "], [a], [], [b])\n");
    EXPECT_TRUE(spanned.errors.empty()) << joined(spanned.errors);
    EXPECT_EQ(pages_of_rows(spanned), c.pages);
    EXPECT_EQ(pages_of_rows(spanned), pages_of_rows(single));
    EXPECT_EQ(spanned.pages, single.pages);
    EXPECT_EQ(spanned.count("a"), 1u);
    EXPECT_EQ(spanned.count("b"), 1u);
  }
}

// A table in a cell whose row breaks over many pages, its rowspan's last row deferred at each
// page because the rowspan's only line fits no page until the last; `n` words more in its long cell.
std::string deferred_rowspan_markup(int n) {
  std::string words;
  for (int i = 0; i < n; ++i) words += " x" + std::to_string(1000 + i);
  return std::string(R"(#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")
#set heading(numbering: "1.1")

#table(columns: (auto, auto), table.header([], [w00001 w00002 w00003 w00004 w00005

]), [], table.cell(rowspan: 2)[], [#table(columns: (auto, 1fr, 1fr), [], table.cell(colspan: 2)[w00006 w00007#footnote[] w00008 w00009 w00010

], [], table.cell(rowspan: 2)[#box(stroke: 0.5pt, inset: 2pt)[w00011 w00012 w00013] _w00014_

], [w00015

], [#box(stroke: 0.5pt, inset: 2pt)[w00016] #place(bottom + right, dx: -12pt)[w00017]

])

], [#table(columns: (auto, auto), table.cell(colspan: 2)[], [w00018 w00019

], [w00020 #place(bottom + right)[w00021] $y/2$

], [], table.cell(rowspan: 3)[w00022 w00023

], [w00024 w00025 w00026 w00027 `w00028` w00029 w00030 w00031 w00032 w00033 _w00034_ w00035 w00036

w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044 #place(bottom)[] _w00045_ w00046 w00047)") + words + R"(

], [w00048 w00049 w00050 w00051 w00052 w00053 w00054 w00055 w00056 $sum_(i=1)^n i + "w00057"$ w00058 w00059

], [w00060 w00061 #box(stroke: 0.5pt, inset: 2pt)[w00062 w00063 #place(bottom + right)[w00064]] w00065 w00066 w00067 w00068 w00069 w00070 #place(top + right, dy: 10%)[w00071] w00072 #place(bottom + right, dx: -6pt, dy: -4pt)[w00073 w00074] w00075 w00076#footnote[w00077 w00078 w00079 w00080 w00081 w00082 w00083 w00084 w00085 #[#list([w00086 w00087 w00088 w00089 w00090 w00091

], [w00092 w00093 w00094 w00095 w00096

])

]] w00097 w00098 w00099 w00100 w00101 _w00102_ w00103 w00104

])

])

)";
}

// A table in a cell whose row breaks over many pages, its rowspan's last row deferred at each
// page because the rowspan's only line fits no page until the last: the table is laid out as
// the rest of a block over one page more at each page, and its states after the deferral hold
// only where the deferral read no further than the rowspan's first page. Read to its last, the
// work grew faster than the pages (rowspan frames laid out whole 430,158 / 1,004,788, regions
// composed 1,006,462 / 2,308,268 for 27 / 37 pages); now 29,976 / 49,536 and 74,059 / 110,940.
TEST(GridRowspan, ADeferredRowspanInATableInACellIsNotLaidOutAgainForEachPage) {
  struct Work {
    std::uint64_t frames_whole = 0;
    std::size_t regions = 0, pages = 0;
  };
  auto work = [&](int n) {
    const std::string m = deferred_rowspan_markup(n);
    Work w;
    memo_evict(0);
    const std::uint64_t frames = grid_rowspan_frames_whole();
    const std::size_t regions = flow::flow_composed_regions();
    pages_of(m);
    w.frames_whole = grid_rowspan_frames_whole() - frames;
    w.regions = flow::flow_composed_regions() - regions;
    memo_evict(0);
    const Compiled c = compile_markup(m);
    w.pages = c.pages;
    EXPECT_EQ(c.count("w00022"), 1u);
    EXPECT_EQ(c.count("x" + std::to_string(1000 + n - 1)), 1u);
    return w;
  };
  const Work small = work(20), large = work(80);
  EXPECT_GE(large.pages, small.pages + 8);
  EXPECT_LE(double(large.frames_whole), 2.0 * double(small.frames_whole)) << small.frames_whole << " then " << large.frames_whole;
  EXPECT_LE(double(large.regions), 2.0 * double(small.regions)) << small.regions << " then " << large.regions;
}

// Laid out as pieces after its deferral, the rowspan's layout goes on over the regions after
// its rows, where a whole row lays it out in theirs alone: what it moves past them in a layout
// over regions the page never gives (one answering how far the table goes) is laid out as the
// whole row does, and warns no overflow the pages do not have.
TEST(GridRowspan, ADeferredRowspanGoingAsPiecesWarnsAsTheRowLaidOutWholeDoes) {
  const std::string m = deferred_rowspan_markup(0);
  memo_evict(0);
  const Compiled pieces = compile_markup(m);
  memo_evict(0);
  const bool before = set_grid_rows_by_region(false);
  const Compiled whole = compile_markup(m);
  set_grid_rows_by_region(before);
  memo_evict(0);
  EXPECT_EQ(joined(pieces.warnings), joined(whole.warnings));
  EXPECT_EQ(pieces.all(), whole.all());
  EXPECT_EQ(pieces.pages, whole.pages);
}

}  // namespace
}  // namespace setmark::grid_test
