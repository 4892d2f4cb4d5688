// A table whose repeated header is laid out at every page it reaches, laid out again over
// other pages (in a cell of a row that breaks across them, whose notes change its room): the
// header's rows are laid out once for each page and kept, with the pages and warnings of rows
// laid out anew at each layout.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "layout/grid/layouter.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "library/introspection/first_pass.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// Over the two passes of a first pass that numbers the notes as an empty document does.
CountedRun header_compiled(const std::string& markup, bool kept) {
  const bool order = set_first_pass_content_order(false);
  CountedRun out = compile_counting(markup, grid_keep_header_rows, kept, grid_header_layouts);
  set_first_pass_content_order(order);
  return out;
}

const std::string kHeaderPage = "#set page(width: 260pt, height: 200pt, margin: 20pt)\n";

std::string header_rows(int n, int noted_every) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    out += ", [Row " + k + " of the inner table], [says a little" +
           (i % noted_every == 0 ? "#footnote[About row " + k + ".]" : "") + "]";
  }
  return out;
}

std::string inner_table(int n, const std::string& header) {
  return "#table(columns: (1fr, auto), " + header + header_rows(n, 3) + ")";
}

const std::string kHeader = "table.header([Name#footnote[Of the header.]], [What])";

// A table of fixed column widths whose header and footer hold nothing located, under its noted
// rows: in a cell of a table (0), in a list item (1) or on its own (2).
std::string plain_shape(int where, int n) {
  const std::string table =
      "#table(columns: (1fr, 70pt), table.header([Name], [What])" + header_rows(n, 3) + ", table.footer([Sum], [All]))";
  if (where == 0) return kHeaderPage + "#table(columns: (1fr, 50pt), [" + table + "], [Side#footnote[Beside.]])\n";
  if (where == 1) return kHeaderPage + "- First\n- " + table + "\n- Last\n";
  return kHeaderPage + table + "\n";
}

struct HeaderShape {
  const char* what;
  std::string (*markup)(int);
};

const HeaderShape kHeaderShapes[] = {
    {"a table in a cell of a table",
     [](int n) { return kHeaderPage + "#table(columns: (1fr, 50pt), [" + inner_table(n, kHeader) + "], [Side#footnote[Beside.]])\n"; }},
    {"a table in a cell of a table in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 30pt), [#table(columns: (1fr, 30pt), [" + inner_table(n, kHeader) +
              "], [In])], [Out])\n";
     }},
    {"a table in a list item",
     [](int n) { return kHeaderPage + "- First\n- " + inner_table(n, kHeader) + "\n- Last\n"; }},
    {"a table with a gutter and two header rows in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 50pt), [#table(columns: (1fr, auto), row-gutter: 3pt, " +
              "table.header([One], [Two], [Three#footnote[Third.]], [Four])" + header_rows(n, 2) + ")], [Side])\n";
     }},
    {"a header showing its page's number and a row relative to the page in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 50pt), [#table(columns: (1fr, auto), " +
              "table.header([Page #context counter(page).display()], [What]), " + header_rows(n, 3) .substr(2) +
              ")], [Side#footnote[Beside.]])\n#table(columns: (1fr, auto), rows: (5%, auto), table.header([Tall], [Head]), " +
              header_rows(n / 2, 4).substr(2) + ")\n";
     }},
    {"a header with a cell spanning its two rows in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 50pt), [#table(columns: (1fr, auto), " +
              "table.header(table.cell(rowspan: 2)[Both#footnote[Spanning.]], [One], [Two])" + header_rows(n, 3) +
              ")], [Side])\n";
     }},
    {"a table with a header and footer in a quote in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 40pt), [#quote(block: true)[#table(columns: (1fr, auto), " + kHeader +
              header_rows(n, 3) + ", table.footer([Sum], [All]))]], [Side])\n";
     }},
    {"a header without notes in a cell", [](int n) { return plain_shape(0, n); }},
    {"a header without notes in a list item", [](int n) { return plain_shape(1, n); }},
};

TEST(GridHeader, KeptRowsGiveThePagesOfRowsLaidOutAnew) {
  for (const HeaderShape& shape : kHeaderShapes) {
    const std::string markup = shape.markup(24);
    CountedRun fresh = header_compiled(markup, false);
    CountedRun kept = header_compiled(markup, true);
    expect_counted_alike(kept, fresh, shape.what);
    EXPECT_GE(compile_markup(markup).pages, 4u) << shape.what;
  }
}

// The inner table's layouts, each over the pages the rows around it offer, reach a page more
// at each: laid out anew, its header was laid out more often than its rows' count doubles (224
// and 834 times for 20 and 40 rows in a cell of a table, 142 and 428 in a list item); kept,
// once for each page it reaches.
TEST(GridHeader, KeptRowsGrowWithThePages) {
  for (const HeaderShape& shape : {kHeaderShapes[0], kHeaderShapes[2]}) {
    CountedRun small = header_compiled(shape.markup(20), true);
    CountedRun large = header_compiled(shape.markup(40), true);
    EXPECT_LE(large.counted, small.counted * 2 + 8) << shape.what << ": " << small.counted << " then " << large.counted;
  }
}

CountedRun footer_compiled(const std::string& markup, bool kept) {
  return compile_counting(markup, grid_keep_footer_rows, kept, grid_footer_layouts);
}

std::string footed_table(int n, const std::string& footer) {
  return "#table(columns: (1fr, auto), " + kHeader + header_rows(n, 3) + ", " + footer + ")";
}

const std::string kFooter = "table.footer([Sum#footnote[Of the footer.]], [All])";

const HeaderShape kFooterShapes[] = {
    {"a footer in a cell of a table",
     [](int n) { return kHeaderPage + "#table(columns: (1fr, 50pt), [" + footed_table(n, kFooter) + "], [Side#footnote[Beside.]])\n"; }},
    {"a footer in a cell of a table in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 30pt), [#table(columns: (1fr, 30pt), [" + footed_table(n, kFooter) +
              "], [In])], [Out])\n";
     }},
    {"a footer in a list item",
     [](int n) { return kHeaderPage + "- First\n- " + footed_table(n, kFooter) + "\n- Last\n"; }},
    {"a footer without a header, two rows and a gutter in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 50pt), [#table(columns: (1fr, auto), row-gutter: 3pt" +
              header_rows(n, 2) + ", table.footer([One], [Two], [Three#footnote[Third.]], [Four]))], [Side])\n";
     }},
    {"a footer showing its page's number, and one relative to the page",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 50pt), [" +
              footed_table(n, "table.footer([Page #context counter(page).display()], [Of])") +
              "], [Side#footnote[Beside.]])\n#table(columns: (1fr, auto), rows: (auto,) * " + std::to_string(n / 2) +
              " + (6%, auto), " + header_rows(n / 2, 4).substr(2) + ", table.footer([Tall], [Foot], [Low], [Er]))\n";
     }},
    {"a footer with a cell spanning its two rows in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 50pt), [" +
              footed_table(n, "table.footer(table.cell(rowspan: 2)[Both#footnote[Spanning.]], [One], [Two])") +
              "], [Side])\n";
     }},
    {"a footer in a quote in a cell",
     [](int n) {
       return kHeaderPage + "#table(columns: (1fr, 40pt), [#quote(block: true)[" + footed_table(n, kFooter) +
              "]], [Side])\n";
     }},
    {"a footer without notes in a cell", [](int n) { return plain_shape(0, n); }},
    {"a footer without notes in a list item", [](int n) { return plain_shape(1, n); }},
};

TEST(GridFooter, KeptRowsGiveThePagesOfRowsLaidOutAnew) {
  for (const HeaderShape& shape : kFooterShapes) {
    const std::string markup = shape.markup(24);
    CountedRun fresh = footer_compiled(markup, false);
    CountedRun kept = footer_compiled(markup, true);
    expect_counted_alike(kept, fresh, shape.what);
    Compiled c = compile_markup(markup);
    EXPECT_GE(c.pages, 4u) << shape.what;
    EXPECT_TRUE(c.errors.empty()) << shape.what;
  }
}

// Measured at each region's start and laid out at its finish, in every layout of the inner
// table over the pages the rows around it offer: laid out anew, its footer's work grows faster
// than its rows; kept, once for each page it reaches.
TEST(GridFooter, KeptRowsGrowWithThePages) {
  for (const HeaderShape& shape : {kFooterShapes[0], kFooterShapes[2]}) {
    CountedRun small = footer_compiled(shape.markup(20), true);
    CountedRun large = footer_compiled(shape.markup(40), true);
    EXPECT_LE(large.counted, small.counted * 2 + 8) << shape.what << ": " << small.counted << " then " << large.counted;
  }
}

// Rows that draw no location are the same rows in every region, whatever its disambiguator: laid
// out a few times for all the pages of every layout of the table (once for each kind of layout:
// measuring the outer columns, without and with reads noted), rather than once a page (kept by
// their disambiguator, 18 and 33 times for 20 and 40 rows in a cell).
TEST(GridHeader, RowsDrawingNoLocationAreLaidOutAFewTimesForAllPages) {
  for (int where : {0, 1, 2}) {
    const std::string small = plain_shape(where, 20), large = plain_shape(where, 40);
    EXPECT_GE(compile_markup(large).pages, 2 * compile_markup(small).pages - 1) << where;
    for (auto counted : {header_compiled, footer_compiled}) {
      const std::uint64_t a = counted(small, true).counted, b = counted(large, true).counted;
      EXPECT_LE(b, a + 2) << where << ": " << a << " then " << b;
      EXPECT_LE(b, 12u) << where;
    }
  }
}

// A grid whose breakable cells span an auto row and two fixed ones over gutter rows, under a
// repeated header and over a repeated footer, in a cell of a table: the rowspans' heights are
// simulated over the pages to come, each with its footer (`where` 0), or on their own (1).
// Measured anew, the footer was measured for each page simulated and each page laid out (98 and
// 194 times for 12 and 24 rows in a cell); kept, twice in all.
std::string simulated_rowspans(int where, int n) {
  std::string cells;
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    cells += ", grid.cell(rowspan: 3, breakable: true)[Spanning " + k + " runs on over a few lines of the page]" +
             ", [a" + k + "], [b" + k + "], [c" + k + "]";
  }
  const std::string grid = "#grid(columns: (1fr, 40pt), rows: (20pt,) + (auto, 20pt, 30pt) * " + std::to_string(n) +
                           " + (20pt,), row-gutter: 6pt, grid.header([H1], [H2])" + cells +
                           ", grid.footer([F1], [F2]))";
  if (where == 0) return kHeaderPage + "#table(columns: (1fr, 50pt), [" + grid + "], [Side#footnote[Beside.]])\n";
  return kHeaderPage + grid + "\n";
}

TEST(GridFooter, RowspansSimulatedOverPagesTakeTheKeptFooter) {
  for (int where : {0, 1}) {
    const std::string small = simulated_rowspans(where, 12), large = simulated_rowspans(where, 24);
    EXPECT_GE(compile_markup(large).pages, 2 * compile_markup(small).pages - 1) << where;
    CountedRun fresh_small = footer_compiled(small, false), fresh_large = footer_compiled(large, false);
    CountedRun kept_small = footer_compiled(small, true), kept_large = footer_compiled(large, true);
    expect_counted_alike(kept_large, fresh_large, "simulated rowspans");
    EXPECT_GT(fresh_large.counted, fresh_small.counted + 10) << where;
    EXPECT_LE(kept_large.counted, kept_small.counted + 2) << where;
  }
}

// A list whose item holds a table with a header `header_words` long, after a line whose note
// takes most of the first page.
std::string table_in_list_after_note(int header_words) {
  std::string note, head, rows;
  for (int i = 0; i < 120; ++i) note += " note" + std::to_string(i);
  for (int i = 0; i < header_words; ++i) head += " head" + std::to_string(i);
  for (int i = 0; i < 40; ++i) rows += ", [row " + std::to_string(i) + "]";
  return "#set page(width: 300pt, height: 400pt, margin: 25pt)\nA line#footnote[" + note +
         "]\n\n- #table(columns: (auto, auto), table.header([" + head + "], [side])" + rows + ")\n";
}

TEST(GridHeader, OnlyAHeaderThePagesCannotRepeatWarns) {
  // The list sizes its columns in the room the note leaves the first page, shorter than the
  // header; the pages the table is laid out over hold it.
  struct Case {
    int header_words;
    bool warned;
  };
  const Case cases[] = {{40, false}, {160, true}};
  for (const Case& c : cases) {
    const Compiled out = compile_markup(table_in_list_after_note(c.header_words));
    const std::string what = std::to_string(c.header_words) + " words";
    EXPECT_TRUE(out.errors.empty()) << what;
    bool warned = false;
    for (const std::string& w : out.warnings) warned = warned || w.starts_with("header is too tall to repeat");
    EXPECT_EQ(warned, c.warned) << what;
    std::set<std::size_t> pages;
    for (const PageWord& w : out.words)
      if (w.text.starts_with("row")) pages.insert(w.page);
    const std::size_t pages_with_rows = pages.size();
    EXPECT_GT(pages_with_rows, 1u) << what;
    // Repeated, the header stands above the rows of every page.
    if (!c.warned) EXPECT_EQ(out.count("head0"), pages_with_rows) << what;
  }
}

}  // namespace
}  // namespace setmark::grid_test
