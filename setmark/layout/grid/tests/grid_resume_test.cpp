// A table or list whose pages change height (notes in its rows) goes on at each page from its
// state at an earlier page instead of being laid out again from its first row: the same pages
// and warnings, with fewer cell layouts.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/cell_layout.hpp"
#include "layout/grid/layouter.hpp"
#include "layout/grid/resume.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// The pages with the cells laid out for them.
ResumeRun compiled(const std::string& markup, bool resumable) {
  return compile_resuming(markup, resumable, [](auto&& run_layout) {
    CountedCellLayouts counted;
    run_layout();
    return counted.layouts();
  });
}

std::string noted_rows(int rows, int every) {
  std::string out;
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    out += ", [y" + n + "], [Town " + n + "], [Something happened here" +
           (i % every == 0 ? "#footnote[Source " + n + ".]" : "") + "]";
  }
  return out;
}

// Groups of two rows whose first cell spans both, a note in every `every`-th group; `cell` is
// the cell function of the grid or table.
std::string spanned_rows(int groups, int every, const std::string& cell = "table.cell") {
  std::string out;
  for (int i = 0; i < groups; ++i) {
    std::string n = std::to_string(i);
    out += ", " + cell + "(rowspan: 2)[y" + n + "], [Town " + n + "], [Something happened here" +
           (i % every == 0 ? "#footnote[Source " + n + ".]" : "") + "], [Later " + n + "], [Then more]";
  }
  return out;
}

// Groups of `span` rows of two columns whose first cell spans them all and breaks across
// pages, a note in its every `every`-th row.
std::string long_spans(int groups, int span, int every) {
  std::string out;
  for (int i = 0; i < groups; ++i) {
    std::string n = std::to_string(i);
    out += ", table.cell(rowspan: " + std::to_string(span) + ")[Span " + n + " begins";
    for (int w = 0; w < 12 * span; ++w) out += " w" + std::to_string(w);
    out += "]";
    for (int r = 0; r < span; ++r)
      out += ", [g" + n + "r" + std::to_string(r) + (r % every == 0 ? "#footnote[Note " + n + "]" : "") + "]";
  }
  return out;
}

// One-cell rows, a note in every `every`-th.
std::string short_rows(int rows, int every) {
  std::string out;
  for (int i = 0; i < rows; ++i) out += ", [r" + std::to_string(i) + (i % every == 0 ? "#footnote[m]" : "") + "]";
  return out;
}

std::string items(int count, int every) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    out += std::string(i ? ", " : "") + "[Item " + n + " says a little" + (i % every == 0 ? "#footnote[About " + n + ".]" : "") + "]";
  }
  return out;
}

TEST(GridResume, TablesOverPagesOfChangingHeightGiveThePagesOfALayoutFromTheStart) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string markup;
    std::string from = "", to = "";  // a text of the markup replaced, every time
  };
  std::string words;
  for (int i = 0; i < 120; ++i) words += " long" + std::to_string(i);
  const Case cases[] = {
      {"a header", page + "#table(columns: 3, table.header([Year], [Place], [What])" + noted_rows(45, 4) + ")\nEnd"},
      {"a header and a footer with a note",
       page + "#table(columns: 3, table.header([Year], [Place], [What])" + noted_rows(35, 9) +
           ", table.footer([Foot#footnote[The foot.]], [x], [y]))\nEnd"},
      {"a grid with gutters and lines",
       page + "#grid(columns: (auto, 1fr, 2fr), row-gutter: 3pt, stroke: 0.5pt" + noted_rows(35, 3) + ")\nEnd"},
      {"a cell over several pages", page + "#table(columns: (1fr, 2fr), table.header([A], [B]), [a#footnote[n1]], [" +
                                        words + "], [b#footnote[n2]], [c]" + noted_rows(15, 2) + ", [z])\nEnd"},
      {"a rowspan", page + "#table(columns: 3, table.cell(rowspan: 3)[Span]" + noted_rows(30, 4) + ")\nEnd"},
      {"rowspans in every group of rows", page + "#table(columns: 3" + spanned_rows(30, 3) + ")\nEnd"},
      {"rowspans under a repeated header",
       page + "#table(columns: 3, table.header([Year], [Place], [What])" + spanned_rows(25, 2) + ")\nEnd"},
      {"a rowspan over several pages", page + "#table(columns: (1fr, 2fr), [a#footnote[n1]], table.cell(rowspan: 12)[" +
                                           words + "]" + short_rows(11, 3) + ", [z], [w])\nEnd"},
      {"a rowspan longer than a page",
       page + "#table(columns: (1fr, 1fr), [a#footnote[n1]], table.cell(rowspan: 40)[" + words + words + words + "]" +
           short_rows(39, 3) + ", [z], [w])\nEnd"},
      {"rowspans crossing pages, one after another", page + "#table(columns: (2fr, 1fr)" + long_spans(8, 6, 2) + ")\nEnd"},
      {"rowspans that cannot break",
       page + "#table(columns: (2fr, 1fr), table.header([A], [B])" + long_spans(6, 3, 2) + ")\nEnd",
       "table.cell(rowspan: 3)", "table.cell(rowspan: 3, breakable: false)"},
      {"rowspans beginning in a header",
       page + "#table(columns: 3, table.header(table.cell(rowspan: 2)[Span], [Year], [Place], [What], [When])" +
           spanned_rows(25, 2) + ")\nEnd"},
      {"a header and a footer holding rowspans",
       page + "#table(columns: 3, table.header(table.cell(rowspan: 2)[Span], [Year], [Place], [What], [When])" +
           spanned_rows(25, 2) + ", table.footer(table.cell(rowspan: 2)[Foot], [f1], [f2], [f3], [f4]))\nEnd"},
      {"rowspans over gutter rows, with lines and fills",
       page + "#grid(columns: (auto, 1fr, 2fr), row-gutter: 3pt, column-gutter: 2pt, stroke: 0.5pt, fill: luma(240)" +
           spanned_rows(30, 3, "grid.cell") + ")\nEnd"},
      {"rowspans longer than a page over gutter rows",
       page + "#table(columns: (2fr, 1fr), row-gutter: 4pt, stroke: 0.5pt" + long_spans(5, 8, 3) + ")\nEnd"},
      {"rowspans in two columns", page + "#columns(2)[#table(columns: 2" + long_spans(6, 4, 2) + ")]\nEnd"},
      {"a list item holding a table with rowspans",
       page + "#list([First.], [#table(columns: 3" + spanned_rows(20, 3) + ")], " + items(10, 3) + ")\nEnd"},
      {"a numbered list", page + "#enum(" + items(40, 4) + ")\nEnd"},
      {"a tight bullet list in two columns", page + "#columns(2)[#list(tight: true, " + items(45, 3) + ")]\nEnd"},
      {"a list item holding a table",
       page + "#enum([First.], [#table(columns: 3" + noted_rows(20, 4) + ")], " + items(15, 3) + ")\nEnd"},
      {"labelled", page + "Before.\n#table(columns: 3" + noted_rows(30, 5) + ") <tab>\nEnd"},
      {"linked", page + "#link(\"https://example.org\")[#table(columns: 3" + noted_rows(30, 5) + ")]\nEnd"},
  };
  for (const Case& c : cases) {
    std::string markup = c.markup;
    for (std::size_t at = 0; !c.from.empty() && (at = markup.find(c.from, at)) != std::string::npos; at += c.to.size())
      markup.replace(at, c.from.size(), c.to);
    ResumeRun whole = compiled(markup, false);
    ResumeRun resumed = compiled(markup, true);
    EXPECT_TRUE(whole.errors.empty()) << c.what << ": " << joined(whole.errors);
    EXPECT_EQ(resumed.pages, whole.pages) << c.what;
    EXPECT_EQ(resumed.warnings, whole.warnings) << c.what;
    EXPECT_EQ(resumed.words, whole.words) << c.what;
    EXPECT_LE(resumed.work, whole.work) << c.what;
  }
}

// Each page's notes give it a height of its own; laid out from its start at every page, the
// table's cells were laid out again once for each page before theirs. Rowspans draw into the
// pages of their rows once their last row is placed: a page is handed on once no rowspan still
// open began on it.
TEST(GridResume, ATableGoesOnFromAnEarlierPageInsteadOfItsFirstRow) {
  const std::string start = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n#table(columns: 3, "
                            "table.header([Year], [Place], [What])";
  struct Case {
    const char* what;
    std::string markup;
  };
  const Case cases[] = {
      {"rows of single cells", start + noted_rows(170, 5) + ")\n"},
      {"rows in pairs under rowspans", start + spanned_rows(85, 3) + ")\n"},
      {"rowspans broken across pages", "#set page(width: 320pt, height: 260pt, margin: 20pt)\n#table(columns: (2fr, 1fr), "
                                       "table.header([Account], [Notes])" + long_spans(12, 6, 2) + ")\n"},
  };
  for (const Case& c : cases) {
    ResumeRun whole = compiled(c.markup, false);
    ResumeRun resumed = compiled(c.markup, true);
    ASSERT_EQ(resumed.pages, whole.pages) << c.what;
    EXPECT_GE(compile_markup(c.markup).pages, 12u) << c.what;
    EXPECT_LT(resumed.work * 3, whole.work)
        << c.what << ": " << resumed.work << " against " << whole.work;
  }
}

// The pages with the regions their flows composed: cells laid out through flows.
ResumeRun composed(const std::string& markup, bool resumable) { return compile_resuming_regions(markup, resumable); }

// A table of two columns whose long cells keep their lines together, a note in every fourth
// row; `cell` is put into the second cell of every fifth row.
std::string kept_lines_table(int rows, const std::string& cell = "") {
  std::string doc = "#table(columns: (auto, auto)";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i), words;
    for (int j = 0; j < 8; ++j) words += " r" + n + "w" + std::to_string(j);
    doc += ", [k" + n + "], [" + words + (i % 4 == 0 ? "#footnote[Note " + n + ".]" : "") + (i % 5 == 0 ? cell : "") + "]";
  }
  return doc + ")";
}

// A list item that runs over many columns is one row of its list: laid out again from its
// start at every column a note shortens, its cells now go on from their states at an earlier
// column, and what they read of later columns (the tallest of them, the next one, none past
// the heights their row was measured in) decides from which.
TEST(GridResume, AListItemOverManyColumnsGivesThePagesOfALayoutFromTheStart) {
  const std::string page = "#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)\n";
  const std::string header_table = "#table(columns: 2, table.header([Head], [Of it]), [a], [b], [c], [d])";
  struct Case {
    const char* what;
    std::string markup;
  };
  const Case cases[] = {
      {"a table of kept lines", page + "#list([First.], [" + kept_lines_table(40) + "], [Last.])\nEnd"},
      {"a heading before the table",
       page + "#list([First.], [#heading(level: 3)[Head]\n\n" + kept_lines_table(30) + "], [Last.])\nEnd"},
      {"tables with repeated headers in its cells",
       page + "#enum([First.], [#table(columns: (1fr, 1fr), table.header([A], [B]), [" + header_table + "], [x], [" +
           header_table + "#footnote[n]], [y]" + noted_rows(20, 3) + ", [z])], [" + kept_lines_table(25, header_table) +
           "], [Last.])\nEnd"},
      {"a breakable block with a stroke and an inset",
       page + "#list([First.], [#block(breakable: true, stroke: 0.5pt, inset: 6pt)[" + kept_lines_table(25) +
           "]], [Last.])\nEnd"},
      {"cells that run over columns themselves",
       page + "#list([First.], [#table(columns: (1fr, 1fr), [" + kept_lines_table(12) + "], [" +
           kept_lines_table(9) + "])], [Last.])\nEnd"},
      {"a stroked block of its own width in a cell over columns",
       page + "#list([First.], [#table(columns: (1fr, 1fr), [#block(width: 100%, stroke: 0.5pt)[" +
           kept_lines_table(12) + "]], [x])], [Last.])\nEnd"},
      {"rowspans", page + "#enum([First.], [#table(columns: 3" + spanned_rows(20, 3) + ")], [Last.])\nEnd"},
      {"a list in a breakable block", page + "#block(breakable: true)[#list([First.], [" + kept_lines_table(30) +
                                          "], [Last.])]\nEnd"},
      // The note's block is taller than a column less the table's header: the line after its
      // marker looks three columns ahead for one that holds it.
      {"a line that looks past columns a note fills",
       page + "#list([First.], [#table(columns: (1fr, 1fr, 1fr), table.header([w01304\n\n], [w01306 w01307 "
              "$x^2 + \"w01308\"$ #emph[w01309 w01310 w01311]\n\n], [\n\n]), [w01490\n\n], [w01568\n\n], "
              "[w01570\n\n], [w01572\n\n], [w01599\n\n], [w01602\n\n], [w01603 w01604 w01605 w01606 w01607 "
              "w01608 w01609 w01610 w01612#footnote[#[#block(breakable: false)[w01613 w01648 w01649 w01650 w01654 "
              "w01655 w01656 w01657 w01658 w01659 w01660 w01661 w01662 w01663 w01664 w01665 w01666\n\n]\n\n] w01668 ] "
              "w01692 _w01693 w01694 w01695_\n\n], [w01776\n\n], [w01779\n\n], [w01817 #place(top + right, dy: "
              "10%)[w01834]\n\n], table.cell(rowspan: 3)[w01835 #place(horizon + right, dx: -6pt, dy: 4pt)[w01838 "
              "w01839]\n\n])\n\n], [Last.])\nEnd"},
  };
  for (const Case& c : cases) {
    expect_resumed_alike(composed(c.markup, true), composed(c.markup, false), c.what);
    EXPECT_GE(compile_markup(c.markup).pages, 3u) << c.what;
  }
}

// Such an item is no longer laid out again from its start at each column: its cells go on
// from an earlier column (to the item's end, which it is measured to).
TEST(GridResume, AListItemOverManyColumnsGoesOnWithinItsRow) {
  const std::string markup = "#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)\n#list([First.], [" +
                             kept_lines_table(80) + "], [Last.])\n";
  // The resumption's own share, with measurements kept only under the regions they filled and
  // cells' flows under all their regions: a measurement kept under the regions it read after
  // them, or a flow under those it read, spares the whole layout more.
  const bool ahead = grid_keep_read_ahead_measures(false);
  const bool flows = flow::set_first_region_flows(false);
  ResumeRun whole = composed(markup, false);
  ResumeRun resumed = composed(markup, true);
  flow::set_first_region_flows(flows);
  grid_keep_read_ahead_measures(ahead);
  ASSERT_EQ(resumed.pages, whole.pages);
  EXPECT_GE(compile_markup(markup).pages, 10u);
  EXPECT_LT(resumed.work * 5, whole.work * 4) << resumed.work << " against " << whole.work;
  ResumeRun whole_kept = composed(markup, false), resumed_kept = composed(markup, true);
  EXPECT_EQ(whole_kept.pages, whole.pages);
  EXPECT_EQ(resumed_kept.pages, whole.pages);
  EXPECT_LT(whole_kept.work, whole.work);
  EXPECT_LE(resumed_kept.work, resumed.work);
}

// Noted paragraphs of `count`, each a line or two.
std::string noted_paragraphs(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    out += "Paragraph " + n + " has words that fill a line or two of the page" +
           (i % 3 == 0 ? "#footnote[Note " + n + ".]" : "") + ".\n\n";
  }
  return out;
}

// An item or cell whose body runs over many pages is laid out a page at a time: a layout that
// goes on from an earlier page goes on within the row, from the page its heights first differ.
// The pages and warnings are those of a layout from the start.
// Lays long rows out a region at a time while alive.
struct RowsByRegion {
  RowsByRegion() : before(set_grid_rows_by_region(true)) {}
  ~RowsByRegion() { set_grid_rows_by_region(before); }
  bool before;
};

TEST(GridResume, ARowOverManyPagesIsLaidOutAPageAtATime) {
  RowsByRegion by_region;
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  const std::string body = noted_paragraphs(60);
  struct Case {
    const char* what;
    std::string markup;
  };
  const Case cases[] = {
      {"a stack in a list item", page + "#list([First.], [#stack(dir: ttb, spacing: 4pt, [" + body + "], [" +
                                     noted_paragraphs(20) + "])], [Last.])\nEnd"},
      {"a block in a numbered item", page + "#enum([First.], [#block[" + body + "]], [Last.])\nEnd"},
      {"padding in a table cell beside a short one",
       page + "#table(columns: (auto, 1fr), [Side], [#pad(left: 6pt, top: 3pt)[" + body + "]], [Next], [Row])\nEnd"},
      {"two long cells", page + "#table(columns: 2, [#block[" + body + "]], [#block[" + noted_paragraphs(90) +
                            "]], [Next], [Row])\nEnd"},
      {"a repeated header and footer",
       page + "#table(columns: 2, table.header([Head], [Of it]), [Key], [#block[" + body +
           "]], table.footer([Foot], [Of it]))\nEnd"},
      {"in columns", page + "#columns(2)[#list([First.], [#block[" + body + "]], [Last.])]\nEnd"},
      {"right to left", page + "#set text(dir: rtl)\n#table(columns: (auto, 1fr), [Side], [#block[" + body +
                            "]])\nEnd"},
      {"a quote in an item in a block", page + "#block[#list([First.], [#quote(block: true)[" + body +
                                            "]], [Last.])]\nEnd"},
      {"a line that cannot break", page + "#list([First.], [#block[" + noted_paragraphs(30) +
                                       "#box(width: 20pt, height: 300pt)\n\n" + noted_paragraphs(30) +
                                       "]], [Last.])\nEnd"},
  };
  for (const Case& c : cases) {
    expect_resumed_alike(composed(c.markup, true), composed(c.markup, false), c.what);
    EXPECT_GE(compile_markup(c.markup).pages, 6u) << c.what;
  }
}

// Laid out whole at every page its notes shorten, such a row composed the regions of its cells
// from the page before to its end again, to measure it and again to lay it out: twice the
// paragraphs composed 3.6 times the regions. A page at a time, its cells go on from the page
// before only as far as that page needs them: about three times (what is left grows with the
// stack's own rests).
TEST(GridResume, ARowOverManyPagesComposesRegionsInProportionToItsLength) {
  RowsByRegion by_region;
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  auto item = [&](int n) {
    return page + "#list([First.], [#stack(dir: ttb, spacing: 4pt, [" + noted_paragraphs(n) + "])], [Last.])\n";
  };
  ResumeRun once = composed(item(150), true);
  ResumeRun twice = composed(item(300), true);
  ASSERT_EQ(twice.pages, composed(item(300), false).pages);
  EXPECT_GE(compile_markup(item(150)).pages, 12u);
  EXPECT_LT(double(twice.work), 3.3 * double(once.work)) << twice.work << " against " << once.work;
}

// Each piece of a long row works out the heights of its own region and those after the final
// ones only, not those of the row's regions from its first (a state resumed works them out
// once): twice the paragraphs, about three times the heights (from the first at every piece,
// more than six times).
TEST(GridResume, ARowOverManyPagesWorksOutEachPieceHeightAboutOnce) {
  RowsByRegion by_region;
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  auto item = [&](int n) {
    return page + "#list([First.], [#stack(dir: ttb, spacing: 4pt, [" + noted_paragraphs(n) + "])], [Last.])\n";
  };
  auto heights = [&](int n) {
    return compile_resuming(item(n), true, [](auto&& run_layout) {
      const std::uint64_t before = grid_piece_heights_made();
      run_layout();
      return std::size_t(grid_piece_heights_made() - before);
    });
  };
  ResumeRun once = heights(150), twice = heights(300);
  ASSERT_EQ(twice.pages, composed(item(300), false).pages);
  EXPECT_GT(once.work, 0u);
  EXPECT_LT(double(twice.work), 4.0 * double(once.work)) << twice.work << " against " << once.work;
}

// The pages of `markup` with long rows as pieces are those with every row laid out whole, at
// least eight, and its regions composed at most `factor` times as many.
void expect_whole_as_pieces(const char* what, const std::string& markup, double factor) {
  ResumeRun pieces = [&] {
    RowsByRegion by_region;
    return composed(markup, true);
  }();
  bool before = set_grid_rows_by_region(false);
  ResumeRun whole = composed(markup, true);
  set_grid_rows_by_region(before);
  expect_resumed_alike(pieces, whole, what);
  EXPECT_GE(compile_markup(markup).pages, 8u) << what;
  EXPECT_LE(double(pieces.work), factor * double(whole.work)) << what << ": " << pieces.work << " against " << whole.work;
}

// A long row in a cell of a row laid out whole (a list item's long body in a long table cell, a
// noted table under a repeated header in one) is laid out whole too: the outer row lays its
// cells out to their end at each of its layouts, so the inner row's pieces would only be made
// again. The same pages as with every row laid out whole, and about as many regions composed.
TEST(GridResume, ALongRowInsideARowLaidOutWholeIsLaidOutWhole) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string markup;
  };
  const Case cases[] = {
      {"a long item in a long cell",
       page + "#table(columns: (auto, 1fr), [Side], [#block[" + noted_paragraphs(12) + "#list([First.], [#stack(dir: ttb, spacing: 4pt, [" +
           noted_paragraphs(45) + "])], [Last.])]], [Next], [Row])\nEnd"},
      {"a noted table in a long item",
       page + "#list([First.], [#block[" + noted_paragraphs(10) + "#table(columns: 2, table.header([Head#footnote[On every page.]], [Of it]), [Key], [#block[" +
           noted_paragraphs(45) + "]])]], [Last.])\nEnd"},
  };
  for (const Case& c : cases) expect_whole_as_pieces(c.what, c.markup, 1.1);
}

// A long row whose cells lay out grid rows of their own (a bullet list in an item after a term
// list, a list in each of an item's paragraphs, a numbered list in a cell's item) is laid out
// whole, however its cells' lists were laid out (from the memo too): its pieces would lay those
// lists out again (after the terms, as pieces, 6,274 regions composed against 5,016). Its first
// layout is whole, as with pieces off. The same pages, and no more regions composed than with
// every row laid out whole.
TEST(GridResume, ALongRowWhoseCellsHoldGridsIsLaidOutWhole) {
  const std::string page = "#set page(width: 250pt, height: 200pt, margin: 20pt)\n";
  std::string bullets;
  for (int i = 0; i < 30; ++i)
    bullets += "- Entry " + std::to_string(i) + " with words" + (i % 3 == 0 ? "#footnote[About " + std::to_string(i) + ".]" : "") + "\n";
  const std::string body = noted_paragraphs(25) + "\n\n" + bullets + "\n\n" + noted_paragraphs(15);
  std::string short_lists;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    short_lists += "Paragraph " + n + " of the item runs on for a line or two of words.\n\n+ First " + n +
                   "#footnote[Note " + n + ".]\n+ Second " + n + "\n\n";
  }
  std::string numbered;
  for (int i = 0; i < 120; ++i)
    numbered += "+ Entry " + std::to_string(i) + (i % 3 == 0 ? "#footnote[About " + std::to_string(i) + ".]" : "") + "\n";
  struct Case {
    const char* what;
    std::string markup;
  };
  const Case cases[] = {
      {"a list in an item after terms", page + "/ Term: " + noted_paragraphs(3) + "\n#list([" + body + "], [Last])\nEnd"},
      {"lists in a long item", page + "#list([" + short_lists + "])\nEnd"},
      {"a numbered list in a cell's item", page + "#table(columns: 2, [Side], [#list([\n" + numbered + "])])\nEnd"},
  };
  for (const Case& c : cases) expect_whole_as_pieces(c.what, c.markup, 1.02);
}

// A grid's state at the start of each region keeps no place for the regions it has handed on
// as frames: the places its checkpoints copy grow with the pages, where copying the finished
// regions with each gave their square. The pages are those of a layout from the start.
TEST(GridResume, AGridsStatesKeepNoPlaceForTheRegionsItHandedOn) {
  const std::string page = "#set page(width: 320pt, height: 200pt, margin: 20pt)\n";
  auto table = [](int n) {
    std::string out = "#block[#table(columns: 3";
    for (int i = 0; i < n; ++i)
      out += ", [y" + std::to_string(i) + "], [Town " + std::to_string(i) + "], [Here" +
             (i % 2 == 0 ? "#footnote[Source " + std::to_string(i) + ".]" : std::string()) + "]";
    return out + ")]";
  };
  auto copied = [&](int n) {
    const std::uint64_t before = grid_checkpoint_regions_copied();
    const Compiled run = compile_markup(page + table(n));
    return std::pair{run.pages, std::size_t(grid_checkpoint_regions_copied() - before)};
  };
  auto [pages_once, once] = copied(150);
  auto [pages_twice, twice] = copied(300);
  EXPECT_GE(pages_once, 20u);
  EXPECT_GE(pages_twice, 2 * pages_once - 2);
  EXPECT_LE(double(twice), 2.4 * double(once) + 16) << twice << " against " << once;
  EXPECT_EQ(compile_resuming_regions(page + table(300), true).pages, compile_resuming_regions(page + table(300), false).pages);
}

// A cell over many pages holding a list of short noted items: laid out whole, its list was laid
// out again to its end at every page its notes shortened, each item's cells begun anew (200
// items: 34,974 cell layouts begun, those kept under the regions they read found again).
// Spanning that many regions it goes a page at a time, its list going on from the page before:
// the same pages as laid out whole, and under half the cell layouts begun (13,020).
TEST(GridResume, ACellOverManyPagesHoldingANotedListGoesOnFromThePageBefore) {
  RowsByRegion by_region;
  std::string items;
  for (int i = 0; i < 200; ++i)
    items += "- Entry " + std::to_string(i) + " of the list runs on for a line" +
             (i % 3 == 0 ? "#footnote[About " + std::to_string(i) + ".]" : "") + "\n";
  const std::string markup = "#set page(width: 300pt, height: 150pt, margin: 20pt, columns: 2)\n"
                             "#table(columns: 2, [Side], [\n" + items + "])\nEnd";
  auto begun = [&] {
    return compile_resuming(markup, true, [](auto&& run_layout) {
      const std::uint64_t before = grid_cell_sessions_made();
      run_layout();
      return std::size_t(grid_cell_sessions_made() - before);
    });
  };
  ResumeRun pieces = begun();
  bool before = set_grid_rows_by_region(false);
  ResumeRun whole = begun();
  set_grid_rows_by_region(before);
  expect_resumed_alike(pieces, whole, "a noted list in a long cell");
  EXPECT_GE(compile_markup(markup).pages, 70u);
  EXPECT_LT(pieces.work * 2, whole.work) << pieces.work << " against " << whole.work;
}

// A cell spanning rows whose last row runs over many pages (a noted table in it, under a noted
// repeated header) goes with that row's pieces, drawn into each page as it is finished: the
// pages before are handed on, and a layout over other heights goes on from the cell's kept
// layouts instead of measuring and laying it out to its end again. The same pages, warnings
// and words as laid out whole, about as many regions composed, and the frames of the cell laid
// out over all its regions at once no longer growing with the square of the pages (80 / 160
// rows, 13 / 24 pages: 828 / 3,168 frames laid out whole, x3.8; with the row's pieces 156 / 300).
TEST(GridResume, ACellSpanningRowsThatEndInALongRowGoesOnFromThePageBefore) {
  const std::string page = "#set page(width: 300pt, height: 260pt, margin: 25pt)\n";
  auto inner = [](int n) {
    std::string t = "#table(columns: 2";
    for (int i = 0; i < n; ++i) {
      const std::string k = std::to_string(i);
      t += ", [r" + k + " x" + k + "a x" + k + "b], [s" + k + (i % 3 == 0 ? "#footnote[Note " + k + ".]" : "") + "]";
    }
    return t + ")";
  };
  const std::string header = "table.header([Head], [K#footnote[Head note.]]), ";
  struct Case {
    const char* what;
    std::function<std::string(int)> markup;
  };
  const Case cases[] = {
      {"over two rows", [&](int n) {
         return page + "#table(columns: (auto, 1fr), " + header + "table.cell(rowspan: 2)[" + inner(n) +
                "], [a], [b])\nEnd";
       }},
      {"over three rows, in the second column", [&](int n) {
         return page + "#table(columns: (1fr, auto), " + header + "[a], table.cell(rowspan: 3)[" + inner(n) +
                "], [b], [c])\nEnd";
       }},
      {"right to left", [&](int n) {
         return page + "#set text(dir: rtl)\n#table(columns: (auto, 1fr), " + header + "table.cell(rowspan: 2)[" +
                inner(n) + "], [a], [b])\nEnd";
       }},
      {"filled, under a repeated footer", [&](int n) {
         return page + "#table(columns: (auto, 1fr), " + header + "table.cell(rowspan: 2, fill: red)[" + inner(n) +
                "], [a], [b], table.footer([Foot], [F#footnote[Foot note.]]))\nEnd";
       }},
  };
  // The regions composed, and the frames laid out over all the cell's regions into `frames`.
  auto counted = [](const std::string& markup, std::size_t& frames) {
    return compile_resuming(markup, true, [&](auto&& run_layout) {
      const std::size_t regions = flow::flow_composed_regions();
      const std::uint64_t laid = grid_rowspan_frames_whole();
      run_layout();
      frames = std::size_t(grid_rowspan_frames_whole() - laid);
      return flow::flow_composed_regions() - regions;
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t laid_whole[2] = {0, 0};
    for (int twice = 0; twice < 2; ++twice) {
      const std::string markup = c.markup(twice ? 160 : 80);
      RowsByRegion by_region;
      std::size_t frames = 0, frames_whole = 0;
      ResumeRun pieces = counted(markup, frames);
      set_grid_rows_by_region(false);
      ResumeRun whole = counted(markup, frames_whole);
      set_grid_rows_by_region(true);
      expect_resumed_alike(pieces, whole, c.what);
      EXPECT_GE(compile_markup(markup).pages, twice ? 20u : 10u);
      EXPECT_LE(double(pieces.work), 1.3 * double(whole.work)) << pieces.work << " against " << whole.work;
      if (twice) EXPECT_LT(frames * 4, frames_whole) << frames << " against " << frames_whole;
      laid_whole[twice] = frames;
    }
    EXPECT_GT(laid_whole[0], 0u);
    EXPECT_LE(double(laid_whole[1]), 2.4 * double(laid_whole[0])) << laid_whole[1] << " against " << laid_whole[0];
  }
}

// A list of noted items breaking at every page keeps its items' resumable layouts for the rows
// that break, to go on from them when a page is tried again: kept for every such row, they grew
// with the list (300 / 600 items: 973 / 1,992 held at once); those of rows 32 regions back are
// let go (489 / 490), the same pages.
TEST(GridResume, TheCellLayoutsAListKeepsDoNotGrowWithTheList) {
  auto list = [](int n) {
    std::string out = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n";
    for (int i = 0; i < n; ++i) {
      out += "- ";
      for (int w = 0; w < 10; ++w) out += "w" + std::to_string(1000000 + i * 10 + w) + " ";
      out += "#footnote[Note " + std::to_string(i) + ".]\n";
    }
    return out;
  };
  struct Held {
    std::size_t peak = 0;
    std::string pages;
  };
  auto held = [&](int n, std::size_t regions) {
    const std::size_t before = grid_set_cell_session_regions(regions);
    memo_evict(0);
    grid_cell_sessions_peak_reset();
    Held out;
    out.pages = pages_of(list(n));
    out.peak = grid_cell_sessions_peak();
    grid_set_cell_session_regions(before);
    return out;
  };
  constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  const Held once = held(300, kCellSessionRegions), twice = held(600, kCellSessionRegions);
  const Held all_once = held(300, kAll), all_twice = held(600, kAll);
  EXPECT_EQ(twice.pages, all_twice.pages);
  EXPECT_EQ(once.pages, all_once.pages);
  EXPECT_GE(all_twice.peak, all_once.peak * 3 / 2) << all_twice.peak << " against " << all_once.peak;
  EXPECT_LE(twice.peak, once.peak + 16) << twice.peak << " against " << once.peak;
  EXPECT_LT(twice.peak * 2, all_twice.peak) << twice.peak << " against " << all_twice.peak;
}

}  // namespace
}  // namespace setmark::grid_test

namespace setmark::grid_test {
namespace {

// One paragraph of `words` words, a note every `every`: inline content alone.
std::string noted_words(int words, int every) {
  std::string out;
  for (int i = 0; i < words; ++i) {
    out += " w" + std::to_string(i);
    if (i % every == every - 1) out += "#footnote[Note " + std::to_string(i) + ".]";
  }
  return out;
}

// A long row whose long cell is one noted paragraph, in a numbered list, in a list, in a cell
// under a repeated header and over a repeated footer (`where` 0), in a plain table cell (1), in
// a list item (2).
std::string inline_cell_shape(int where, int words) {
  const std::string page = "#set page(width: 250pt, height: 200pt, margin: 20pt)\n";
  const std::string list =
      "#list([#enum([First], [" + noted_words(words, 12) + "], [Last])\n\n], [After])\n";
  if (where == 0)
    return page + "#grid(columns: (auto, 1fr), gutter: 4pt, grid.header([Head#footnote[Above.]], [x]), "
                  "grid.cell(colspan: 2)[x], grid.cell(colspan: 2)[" + list + "], [x], [y], "
                  "grid.footer([Foot#footnote[Below.]], [x]))\n";
  if (where == 1) return page + "#table(columns: (auto, 1fr), [Side], [" + list + "], [Next], [Row])\n";
  return page + "- First\n- " + list + "- Last\n";
}

// The pages with the regions composed for them, inline cells laid out resumably or not.
ResumeRun composed_inline(const std::string& markup, bool inline_sessions) {
  const bool before = flow::set_inline_flow_sessions(inline_sessions);
  ResumeRun run = compile_resuming_regions(markup, true);
  flow::set_inline_flow_sessions(before);
  return run;
}

// A long row whose long cell holds inline content alone goes on from the page before like one
// of blocks, instead of being laid out whole from its first page at each page the notes around
// it shorten: the same pages, warnings and words.
TEST(GridResume, AnInlineCellOfALongRowGivesThePagesOfOneLaidOutWhole) {
  for (int where : {0, 1, 2}) {
    const std::string markup = inline_cell_shape(where, 600);
    ResumeRun on = composed_inline(markup, true), off = composed_inline(markup, false);
    expect_resumed_alike(on, off, std::to_string(where).c_str());
    EXPECT_GE(compile_markup(markup).pages, 6u) << where;
  }
}

// The cell layouts begun anew over a cold compile of `markup`.
std::uint64_t cell_layouts_begun(const std::string& markup) {
  memo_evict(0);
  const std::uint64_t before = grid_cell_sessions_made();
  pages_of(markup);
  return grid_cell_sessions_made() - before;
}

// The long row of an enumeration in a list, in a cell, is laid out whole again at every try of
// each of its pages; its inline cell went on from nothing, begun anew at each of them (the item
// at one, two and four times, 150 / 300 / 600 words: 314 / 634 / 1,314, 220 / 580 / 1,180 and
// 182 / 418 / 958), and goes on from its kept layouts now (118, 104 and 136 at every length).
TEST(GridResume, AnInlineCellOfALongRowIsNotBegunAnewForEachPage) {
  for (int where : {0, 1, 2}) {
    std::uint64_t begun[3] = {0, 0, 0};
    for (int times : {0, 1, 2}) begun[times] = cell_layouts_begun(inline_cell_shape(where, 150 << times));
    EXPECT_GE(compile_markup(inline_cell_shape(where, 600)).pages, 3 * compile_markup(inline_cell_shape(where, 150)).pages)
        << where;
    EXPECT_GT(begun[0], 0u) << where;
    EXPECT_LE(begun[2], begun[0] + begun[0] / 4) << where << ": " << begun[0] << ", " << begun[1] << ", " << begun[2];
  }
}

// A cell of a long row whose measured frames fill the row's heights (the noted paragraph in the
// enumeration, measured in regions it fills) is placed as measured instead of being laid out
// again, and the row's next layout goes on from that measurement: the same pages, fewer regions
// composed, and no more cell layouts begun than with every such cell laid out again.
TEST(GridResume, ACellPlacedAsMeasuredGoesOnFromItsMeasurement) {
  struct Counted {
    std::string pages;
    std::size_t regions = 0;
    std::uint64_t begun = 0, placed = 0;
  };
  auto counted = [](const std::string& markup, bool place) {
    const bool before = grid_place_measured_layouts(place);
    memo_evict(0);
    Counted out;
    const std::size_t regions = flow::flow_composed_regions();
    const std::uint64_t begun = grid_cell_sessions_made(), placed = grid_measured_layouts_placed();
    out.pages = pages_of(markup);
    out.regions = flow::flow_composed_regions() - regions;
    out.begun = grid_cell_sessions_made() - begun;
    out.placed = grid_measured_layouts_placed() - placed;
    grid_place_measured_layouts(before);
    return out;
  };
  for (int where : {0, 1, 2}) {
    const std::string markup = inline_cell_shape(where, 300);
    const Counted on = counted(markup, true), off = counted(markup, false);
    EXPECT_EQ(on.pages, off.pages) << where;
    EXPECT_EQ(off.placed, 0u) << where;
    EXPECT_GE(on.placed, 5u) << where;
    EXPECT_LE(on.begun, off.begun) << where;
    EXPECT_LT(double(on.regions), 0.95 * double(off.regions)) << where << ": " << on.regions << " against " << off.regions;
  }
}

// Every word and note of a long inline cell in rows laid out whole is printed once, in order,
// over its pages; and the positions its layouts kept are let go with the grid's.
TEST(GridResume, TheTextOfALongInlineCellComesOutWholeAndInOrder) {
  constexpr int kWords = 600, kEvery = 12;
  std::vector<std::string> words, notes;
  for (int i = 0; i < kWords; ++i) {
    words.push_back("w" + std::to_string(i));
    if (i % kEvery == kEvery - 1) notes.push_back(std::to_string(i) + ".");
  }
  for (int where : {0, 1, 2}) {
    memo_evict(0);
    const std::size_t held = flow::flow_position_bytes_alive();
    Compiled c = compile_markup(inline_cell_shape(where, kWords));
    EXPECT_EQ(flow::flow_position_bytes_alive(), held) << where;
    EXPECT_TRUE(c.errors.empty()) << where << ": " << joined(c.errors);
    const std::vector<std::string> seen = c.visible();
    EXPECT_EQ(with_prefix(seen, "w"), words) << where;
    std::vector<std::string> noted;  // the word after each "Note"
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
      if (seen[i] == "Note") noted.push_back(seen[i + 1]);
    EXPECT_EQ(noted, notes) << where;
  }
}

}  // namespace
}  // namespace setmark::grid_test

namespace setmark::grid_test {
namespace {

// A table in the first item of a numbered list whose rows are laid out again at each page: the
// table's rest runs on past the regions its first layout was made for and overflows the room
// its notes leave, which is warned of once.
const char* const kOverflowingRestInItem = R"smk(#set page(width: 420pt, height: 150pt, margin: 20pt)
#enum(full: true, start: 3, [#columns(3, gutter: 12pt)[w00001 #emph[w00002 #emph[x] w00006 w00007] w00008 w00009 w00010#footnote[*w00011* w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020] #box(stroke: 0.5pt, inset: 2pt)[x] w00022 w00023 w00024 w00025 w00026 #strong[notwithstanding w00027 w00028] w00029 #box(stroke: 0.5pt, inset: 2pt)[x] w00032 #strong[w00033 w00034 $"w00035"/2$ w00036] w00037#footnote[x] w00044 w00045
]
#table(columns: (60pt, 1fr), table.header([_w00130_ w00131 w00132 w00133 w00134 `w00135`
]), [w00142 w00143 w00144 w00145 w00146#footnote[w00147 w00148 #emph[x] w00151 #strong[x] #emph[x] w00159 w00160] w00161 w00162 w00163 w00164 w00165 w00166 w00167 w00168 w00169 w00170 w00171 w00172 w00173 w00174 w00175 w00176 w00177 w00178 w00179 w00180 w00181

], [*w00240 w00241 w00242* w00243#footnote[x] w00246
], [x], table.footer([w00821 w00822 #box(stroke: 0.5pt, inset: 2pt)[x]
]))
], [#block(breakable: false)[correspondence w00825 w00826 w00827 w00828 w00829 w00830 w00831 w00832 w00833 w00834 w00835 w00836 w00837 $sqrt("w00838") + x^2$ w00839 w00840 w00841 #strong[x] w00845 w00846 w00847 w00848 w00849 w00850 w00851 w00852 w00853
], [_w00970_ w00971 w00972 w00973 w00974 `w00975` w00976 #emph[x] w00981

], [w00982 w00983 #box(stroke: 0.5pt, inset: 2pt)[x] w00987 w00988 w00989 w00990

], [w00991 `w00992` w00993 `w00994` w00995 w00996 _w00997 w00998_

w00999 w01000 w01001

], [w01002 w01003 w01004 w01005 w01006 w01007 w01008 w01009 w01010 w01011#footnote[w01012 w01013 w01014 w01015 *w01016 w01017 w01018* w01019 w01020 w01021 w01022 w01023 w01024 w01025 w01026 w01027 #box(stroke: 0.5pt, inset: 2pt)[x] $sum_(i=1)^n i + "w01029"$ w01030 w01031 w01032 w01033 w01034 w01035 w01036 w01037 w01038 w01039 w01040 w01041] w01042 w01043 w01044 w01045 w01046 #box(stroke: 0.5pt, inset: 2pt)[x] w01049 w01050 w01051 w01052 w01053 w01054 w01055

])
], [```
```
w01058 w01059 w01060 w01061#footnote[x] w01066 lighthouse w01067 `w01068` w01069 w01070 w01071 w01072 #strong[w01073 w01074 w01075#footnote[w01076 w01077 w01078 w01079 w01080 w01081 #emph[x] w01084 w01085] w01086] `w01087` w01088 #strong[w01089 $sum_(i=1)^n i + "w01090"$] w01091 #strong[w01092 w01093 w01094 w01095] `w01096` w01097 w01098 w01099 w01100 w01101 #emph[w01102 #box(stroke: 0.5pt, inset: 2pt)[w01103 w01104 w01105] w01106] w01107 w01108 w01109 w01110 w01111
])
```
```)smk";

std::size_t rest_overflows(const ResumeRun& run) {
  std::size_t n = 0;
  for (const std::string& w : run.warnings)
    if (w.find("block broken across pages overflows the room left on a page @ table(") == 0) ++n;
  return n;
}

// A grid begun again in a cell at each page keeps what the layouts of its own cells found: the
// warning of the table's overflowing rest is given once, resumed or laid out from the start.
TEST(GridResume, AGridBegunAgainInACellKeepsTheWarningOfItsOverflowingRest) {
  ResumeRun whole = compile_resuming_regions(kOverflowingRestInItem, false);
  ResumeRun resumed = compile_resuming_regions(kOverflowingRestInItem, true);
  EXPECT_EQ(rest_overflows(whole), 1u) << joined(whole.warnings);
  EXPECT_EQ(rest_overflows(resumed), 1u) << joined(resumed.warnings);
  expect_resumed_alike(resumed, whole, "resumed");
}

// A block broken into regions whose last frame is taller than its region warns once, whichever
// layout the frame came from: laid out afresh there (what is left outgrows the last column of a
// box), or kept from the layout its earlier frames came from (the table in the item above, whose
// item's frame, kept too, overflows with it). The blocks laid out afresh around an overflowing
// frame overflow with it, one fault warned of at that frame alone: the table's item in an item
// of a list in a grid's cell.
TEST(GridResume, ABrokenBlockWarnsOfItsOverflowingFrameWhicheverLayoutGaveIt) {
  const std::string fresh = R"smk(#set page(width: 200pt, height: 200pt, margin: 20pt)
#box(height: 100pt, width: 100%)[#columns(2)[#block(height: 300pt, breakable: true)[a b c]]]
)smk";
  const std::string item = kOverflowingRestInItem;
  const std::size_t body = item.find('\n') + 1;
  const std::string nested = item.substr(0, body) + "#grid(columns: 1, [#list([\n" + item.substr(body) + "])])\n";
  const struct {
    std::string markup;
    std::vector<std::string> spans;  // where each warning is, in order
  } cases[] = {{fresh, {"block("}}, {item, {"table(", "enum("}}, {nested, {"table("}}};
  for (const auto& c : cases) {
    const std::vector<std::string> warnings = compile_markup(c.markup).warnings;
    std::vector<std::string> at;
    const std::string message = "block broken across pages overflows the room left on a page @ ";
    for (const std::string& w : warnings)
      if (w.starts_with(message)) at.push_back(w.substr(message.size()));
    for (std::string& a : at) a = a.substr(0, a.find('(') + 1);
    EXPECT_EQ(at, c.spans) << joined(warnings);
  }
}

// Each page a list or a table of noted rows reaches is laid out once its notes are known, with
// one region more than the layout before it knew: the grid goes on from the state at the last
// row it laid out in the region before, not from that region's first row, whose rows it laid
// out again at every page (a list of 200 items in two columns: 4,156 rows and 22,734 cell
// layouts, 3,482 and 20,480 so). The pages and warnings are those of the layout without.
TEST(GridResume, AGridGoesOnFromTheLastRowOfTheRegionBeforeTheOneThatChanged) {
  auto list_items = [](int n, const char* mark) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += std::string(mark) + " Entry " + std::to_string(i) + " of the list runs on for a line" +
             (i % 3 == 0 ? "#footnote[About " + std::to_string(i) + ".]" : "") + "\n";
    return out;
  };
  auto pairs = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += ", [r" + std::to_string(i) + "], [Some text" + (i % 3 == 0 ? "#footnote[n]" : "") + "]";
    return out;
  };
  const std::string page = "#set page(width: 300pt, height: 200pt, margin: 20pt)\n";
  const std::string columns = "#set page(width: 300pt, height: 200pt, margin: 20pt, columns: 2)\n";
  const struct {
    const char* what;
    std::string markup;
  } cases[] = {
      {"a list in two columns", columns + list_items(200, "-")},
      {"a list", page + list_items(200, "-")},
      {"a table", page + "#table(columns: 2" + pairs(200) + ")\n"},
  };
  struct Run {
    std::string pages;
    std::vector<std::string> warnings;
    std::uint64_t rows = 0;
    std::size_t cells = 0;
  };
  auto run = [](const std::string& markup, bool kept) {
    const bool before = grid_keep_row_states(kept);
    Run out;
    memo_evict(0);
    const std::uint64_t rows = grid_session_rows_run();
    {
      CountedCellLayouts counted;
      out.pages = pages_of(markup);
      out.cells = counted.layouts();
    }
    out.rows = grid_session_rows_run() - rows;
    memo_evict(0);
    out.warnings = compile_markup(markup).warnings;
    grid_keep_row_states(before);
    return out;
  };
  for (const auto& c : cases) {
    const Run without = run(c.markup, false), kept = run(c.markup, true);
    EXPECT_EQ(kept.pages, without.pages) << c.what;
    EXPECT_EQ(kept.warnings, without.warnings) << c.what;
    EXPECT_LE(double(kept.rows), 0.88 * double(without.rows)) << c.what << ": " << kept.rows << " against " << without.rows;
    EXPECT_LE(double(kept.cells), 0.94 * double(without.cells)) << c.what << ": " << kept.cells << " against " << without.cells;
  }
}


// A list in the first cell of a long grid whose notes leave some pages less than no room. The
// cell's kept layout goes on at each page over a backlog one region longer, and the list's rest
// asks how many frames the list's first layout took; that layout was laid out over the shorter
// backlog of the layout the list began in, and past its end answered for regions there are not,
// so the rest waited for a taller region to the end of every backlog (20,340 cell layouts begun,
// and warnings in another order than the list's rests laid out whole give); asked about the
// regions of the layout going on, 256.
TEST(GridResume, AKeptCellGoingOnOverALongerBacklogAsksItsRestsPlanAboutItsOwnRegions) {
  const std::string markup = R"smk(#set page(width: 250pt, height: 200pt, margin: 20pt)
#align(left)[#quote(block: true, attribution: [Anon])[== 
#grid(columns: (1fr, 1fr, 1fr, 1fr), gutter: 4pt, grid.header(repeat: false, [
]), [#strong[``] 
])
  #[#set enum(numbering: "1.a)", reversed: true)
    #[#set enum(full: true)
    ]
  ]
]
]
** #box(stroke: 0.5pt, inset: 2pt)[] #emph[$sum_(i=1)^n i + ""$ ] #footnote[#[#block(breakable: false)[
]
] ] #place(top + right, dy: 10%)[] #footnote[#box(stroke: 0.5pt, inset: 2pt)[] ] 
#list([#grid(columns: (60pt,), gutter: 4pt, grid.header([#strong[w00548 w00549 w00550#footnote[#box(stroke: 0.5pt, inset: 2pt)[] ] `w00559`] w00560 w00561 w00562 w00563 w00564
]), [#list([w00565 #place(horizon + left, dx: 12pt)[] w00567
], [#footnote[#box(stroke: 0.5pt, inset: 2pt)[] #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[
]
] ] #box(stroke: 0.5pt, inset: 2pt)[#place(horizon + left, dy: 10%)[] w00697 w00698] #footnote[#box(stroke: 0.5pt, inset: 2pt)[] ] `` w00716 *w00717 w00718 w00719* w00720 w00721 w00722 w00723 w00724
])
], [#table(columns: (auto, 1fr), table.header([
]), table.cell(rowspan: 3)[#strong[#footnote[#box(stroke: 0.5pt, inset: 2pt)[#place(center, dx: 5%, dy: 3%)[] ] ]] w00963 w00964 w00965#footnote[`` ** #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#box(stroke: 0.5pt, inset: 2pt)[#place(bottom + right, dy: -10%)[]] 
]
] #emph[] ]
], [#box(stroke: 0.5pt, inset: 2pt)[#place(top + right)[] ] 
], [#strong[] `` $sum_(i=1)^n i + ""$ `` #strong[__] #footnote[$""/2$ #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[$sqrt("") + x^2$ #strong[] `` #strong[] #box(stroke: 0.5pt, inset: 2pt)[] 
]
] `` #box(stroke: 0.5pt, inset: 2pt)[] #box(stroke: 0.5pt, inset: 2pt)[#place(horizon + right, dx: -12pt)[]] `` ] #box(stroke: 0.5pt, inset: 2pt)[] $sqrt("") + x^2$ `` ``
], [`` 
], table.cell(colspan: 2)[`` $sum_(i=1)^n i + ""$ $sqrt("") + x^2$ $x^2 + ""$ `` #emph[#footnote[#box(stroke: 0.5pt, inset: 2pt)[#place(top + right, dy: 10%)[] ] ] ] #footnote[#strong[] #box(stroke: 0.5pt, inset: 2pt)[] #[#list([
])
]] 
]))
#figure([#footnote[] #box(stroke: 0.5pt, inset: 2pt)[] 
], placement: auto)
], [#grid(columns: (60pt,), gutter: 4pt, grid.cell(rowspan: 2)[$sum_(i=1)^n i + ""$
])
])
], [#figure([#box(stroke: 0.5pt, inset: 2pt)[#place(center, dx: 5%, dy: 3%)[] ] 
], placement: bottom)
], [#block(breakable: true)[#figure([
])
]
], [#place(top, float: true, clearance: 1em)[#figure([#table(columns: (1fr, 1fr, 1fr, 1fr), [#emph[] $x^2 + ""$ #footnote[] #emph[] #footnote[#strong[] ] __ $sum_(i=1)^n i + ""$ 
], [#emph[#box(stroke: 0.5pt, inset: 2pt)[]] #strong[`` ] #footnote[`` #box(stroke: 0.5pt, inset: 2pt)[#place(horizon + left)[]] #[#list([
])
]] 
])
])
]
], [#align(right)[#terms(([], [#emph[]
#footnote[#[#list([
])
]] #footnote[] #emph[**] #box(stroke: 0.5pt, inset: 2pt)[] #place(center, dx: 12pt)[] #place(top + left, dy: 10%)[] $sum_(i=1)^n i + ""$ #place(bottom, dy: -10%)[] #box(stroke: 0.5pt, inset: 2pt)[#place(top + right, dx: -6pt, dy: 4pt)[] ] `` #box(stroke: 0.5pt, inset: 2pt)[] 
]), ([], [#grid(columns: (auto, 1fr, 1fr, 1fr), gutter: 4pt, grid.header(repeat: false, [#box(stroke: 0.5pt, inset: 2pt)[] 
]))
]))
]
])
#list([#box(stroke: 0.5pt, inset: 2pt)[#place(horizon + right, dx: -5%, dy: 3%)[] ] #emph[#emph[#footnote[`` #box(stroke: 0.5pt, inset: 2pt)[] #[#list([
])
]] #box(stroke: 0.5pt, inset: 2pt)[]] ] #place(bottom + left, dx: 5%, dy: -3%)[] `` ** #place(top + left, dy: 10%)[] 
], [#[#set enum(start: 3)
]
])
#strong[**] #footnote[] ** #footnote[#box(stroke: 0.5pt, inset: 2pt)[] #[#list([

])

]] $sqrt("") + x^2$ #footnote[#strong[] ] #strong[#place(horizon + left, dy: 10%)[]] #footnote[#[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#strong[#box(stroke: 0.5pt, inset: 2pt)[] `` **] #strong[] 

]

] ] )smk";
  const std::uint64_t begun = cell_layouts_begun(markup);
  EXPECT_GT(begun, 0u);
  EXPECT_LE(begun, 1000u);
  expect_resumed_alike(compiled(markup, true), compiled(markup, false), "a list in a long noted cell");
}
}  // namespace
}  // namespace setmark::grid_test
