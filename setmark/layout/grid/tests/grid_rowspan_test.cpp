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

}  // namespace
}  // namespace setmark::grid_test
