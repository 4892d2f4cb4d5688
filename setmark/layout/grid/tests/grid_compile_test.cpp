// Tables compiled whole: every word of every cell is on the pages, once and in order, or
// the compile warns where it is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/cell_layout.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "layout/grid/tests/nested_tables.hpp"
#include "layout/pages/page_seams.hpp"
#include "library/introspection/first_pass.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// "prefix0 prefix1 … prefix(n-1)" as markup cells: `[prefix0], [prefix1], …`.
std::string cells(const std::string& prefix, int n) {
  return "..range(" + std::to_string(n) + ").map(i => [" + prefix + "#i])";
}
std::vector<std::string> tokens(const std::string& prefix, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 8,292: laying out again every cell that fills its row took 1,700 more. Of these, about
// 2,000 are the floors of cells wider than their column's share, most answered by the flow's
// cache.
constexpr std::size_t kNestedCellLayouts = 8800;

struct Conserved {
  const char* what;
  std::string markup;
  std::vector<std::string> in_order;  // each printed once, in this order
  std::vector<std::string> once;      // each printed once, anywhere
  std::vector<std::string> repeated;  // printed on every page the table takes (at least twice)
};

void expect_conserved(const Conserved& c, const Compiled& r) {
  EXPECT_TRUE(r.errors.empty()) << c.what << ": " << joined(r.errors);
  std::vector<std::string> seen;
  for (const std::string& w : r.visible())
    if (std::find(c.in_order.begin(), c.in_order.end(), w) != c.in_order.end()) seen.push_back(w);
  EXPECT_EQ(joined(seen), joined(c.in_order)) << c.what << "\n" << joined(r.visible());
  for (const std::string& w : c.once) EXPECT_EQ(r.count(w), 1u) << c.what << ": " << w << "\n" << joined(r.visible());
  for (const std::string& w : c.repeated) {
    EXPECT_GE(r.count(w), 2u) << c.what << ": " << w;
    EXPECT_LE(r.count(w), r.pages) << c.what << ": " << w;
  }
}

// The shape entries of each page (a table's lines and fills) and how many items they hold
// between them; equal shapes holding items of their own are counted as `unshared`.
struct PageShapes {
  std::size_t entries = 0, items = 0, unshared = 0;
};
void collect_shapes(const Frame& f, std::vector<const ShapeItem*>& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) collect_shapes(g->frame, out);
    if (const auto* s = frame_node_if<ShapeItem>(&e.node)) out.push_back(s);
  }
}

// A table's lines and fills repeat row after row: on each page equal ones share one item,
// where each held a copy of its own before.
TEST(GridCompile, EqualLinesAndFillsOfAPageShareTheirItem) {
  const std::string markup =
      "#set page(width: 200pt, height: 300pt, margin: 10pt)\n"
      "#table(columns: 3, stroke: 0.5pt + blue, fill: (x, y) => if calc.even(y) { luma(90%) }, " +
      cells("cell", 120) + ")\n";
  std::vector<PageShapes> pages;
  with_compiled(markup, [&](const FsEnvironment&, const CompileResult& r) {
    ASSERT_TRUE(r.errors.empty());
    ASSERT_TRUE(r.document);
    for (const LaidOutPage& p : r.document->pages) {
      std::vector<const ShapeItem*> shapes;
      collect_shapes(p.frame, shapes);
      PageShapes ps;
      ps.entries = shapes.size();
      std::vector<const ShapeItem*> distinct;
      for (const ShapeItem* s : shapes) {
        if (std::find(distinct.begin(), distinct.end(), s) == distinct.end()) distinct.push_back(s);
      }
      ps.items = distinct.size();
      for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = i + 1; j < distinct.size(); ++j)
          ps.unshared += shape_eq(distinct[i]->shape, distinct[j]->shape);
      pages.push_back(ps);
    }
  });
  ASSERT_GE(pages.size(), 2u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_GE(pages[i].entries, 20u) << "page " << i + 1;
    EXPECT_EQ(pages[i].unshared, 0u) << "page " << i + 1;
    EXPECT_LE(pages[i].items * 4, pages[i].entries) << "page " << i + 1;
  }
}

TEST(GridCompile, RowsOfLongTablesArePrintedOnceInOrder) {
  const std::string small = "#set page(height: 150pt, width: 240pt)\n";
  const Conserved cases[] = {
      {"a repeated header over five pages, then text",
       "#set page(height: 200pt)\n#table(columns: 1, table.header[HDRX], ..range(30).map(i => [Row #i]))\n"
       "After table.",
       [] {
         std::vector<std::string> out;
         for (int i = 0; i < 30; ++i) out.insert(out.end(), {"Row", std::to_string(i)});
         return out;
       }() + std::vector<std::string>{"After", "table."},
       {},
       {"HDRX"}},
      {"a breakable rowspan across a page break",
       small + "#table(columns: 2, table.cell(rowspan: 14)[S0], " + cells("c", 14) + ", " + cells("d", 20) + ")\nEnd0",
       std::vector<std::string>{"S0"} + tokens("c", 0, 14) + tokens("d", 0, 20) + std::vector<std::string>{"End0"}},
      {"an unbreakable rowspan moved to the next page",
       small + "#table(columns: 2, " + cells("a", 10) + ", table.cell(rowspan: 4, breakable: false)[S0], " +
           cells("c", 4) + ", " + cells("d", 10) + ")\nEnd0",
       tokens("a", 0, 10) + std::vector<std::string>{"S0"} + tokens("c", 0, 4) + tokens("d", 0, 10) +
           std::vector<std::string>{"End0"}},
      {"colspans",
       small + "#table(columns: 3, ..range(20).map(r => if calc.rem(r, 3) == 0 { (table.cell(colspan: 2)[k#(3 * r)], "
               "[k#(3 * r + 1)]) } else { ([k#(3 * r)], [k#(3 * r + 1)], [k#(3 * r + 2)]) }).flatten())\nEnd0",
       [] {
         std::vector<std::string> out;
         for (int r = 0; r < 20; ++r)
           for (int c = 0; c < (r % 3 == 0 ? 2 : 3); ++c) out.push_back("k" + std::to_string(3 * r + c));
         return out;
       }() + std::vector<std::string>{"End0"}},
      {"a repeated header and footer",
       small + "#table(columns: 2, table.header[HA][HB], " + cells("b", 40) + ", table.footer[FA][FB])\nEnd0",
       tokens("b", 0, 40) + std::vector<std::string>{"End0"},
       {},
       {"HA", "HB", "FA", "FB"}},
      {"gutters with a repeated header and footer",
       small + "#table(columns: 2, gutter: 6pt, table.header[HA][HB], " + cells("b", 40) +
           ", table.footer[FA][FB])\nEnd0",
       tokens("b", 0, 40) + std::vector<std::string>{"End0"},
       {},
       {"HA", "HB", "FA", "FB"}},
      {"rowspans under a repeated header with gutters",
       small + "#table(columns: 2, row-gutter: 4pt, table.header[HA][HB], " +
           "..range(8).map(i => (table.cell(rowspan: 3)[s#i], [t#i], [u#i], [v#i])).flatten())\nEnd0",
       [] {
         std::vector<std::string> out;
         for (int i = 0; i < 8; ++i)
           for (const char* p : {"s", "t", "u", "v"}) out.push_back(p + std::to_string(i));
         return out;
       }() + std::vector<std::string>{"End0"},
       {},
       {"HA"}},
      {"a header without repeat",
       small + "#table(columns: 2, table.header(repeat: false)[HA][HB], " + cells("b", 40) + ")\nEnd0",
       std::vector<std::string>{"HA", "HB"} + tokens("b", 0, 40) + std::vector<std::string>{"End0"}},
      {"a footer without repeat",
       small + "#table(columns: 2, " + cells("b", 40) + ", table.footer(repeat: false)[FA][FB])\nEnd0",
       tokens("b", 0, 40) + std::vector<std::string>{"FA", "FB", "End0"}},
  };
  for (const Conserved& c : cases) expect_conserved(c, compile_markup(c.markup));
}


// A rowspan whose content takes no height (placed content) over rows nothing else gives a
// height is laid out with its rows, at the grid's end or once a later row is placed (it was
// never laid out, and its content lost).
TEST(GridCompile, RowspansOfPlacedContentAlonePrintIt) {
  const Conserved cases[] = {
      {"alone in the grid", "#grid(columns: (auto,), grid.cell(rowspan: 2)[#place(top + left)[P0]])\nEnd0", {"P0", "End0"}},
      {"before a row of text", "#grid(columns: (auto,), grid.cell(rowspan: 2)[#place(top + left)[P0]], [T0])\nEnd0",
       {"T0", "End0"}, {"P0"}},
      {"with gutters, beside another",
       "#grid(columns: (20pt, 20pt), gutter: 4pt, grid.cell(rowspan: 3)[#place(top + left)[P0]], "
       "grid.cell(rowspan: 2)[#place(bottom + right)[P1]])\nEnd0",
       {"End0"}, {"P0", "P1"}},
      {"after rows of text", "#grid(columns: (auto,), [T0], grid.cell(rowspan: 2)[#place(horizon)[P0]])\nEnd0",
       {"T0", "End0"}, {"P0"}},
      // Its rows are never placed: an empty row, gutters, no cell of their own.
      {"after an empty row, with gutters",
       "#grid(columns: (auto,), gutter: 4pt, [], grid.cell(rowspan: 2)[#place(top + left)[P0]])\nEnd0", {"P0", "End0"}},
      {"a box of no size, after an empty row, with gutters",
       "#grid(columns: (auto,), gutter: 4pt, [], grid.cell(rowspan: 2)[#box(width: 0pt, height: 0pt)[B0]])\nEnd0",
       {"End0"}, {"B0"}},
      // Its rows go to the next page with nothing to place: the gutter after them is the first
      // row placed there.
      {"at a page's end, before an empty row",
       "#set page(width: 300pt, height: 260pt, margin: 25pt)\n#v(180pt)\n"
       "#grid(columns: (auto,), gutter: 4pt, [T0 T1], [T2], grid.cell(rowspan: 2)[#place(top + left)[P0]], [])\nEnd0",
       {"T0", "T1", "T2", "End0"}, {"P0"}},
  };
  for (const Conserved& c : cases) expect_conserved(c, compile_markup(c.markup));
}

// A set rule that gives some sides of the table's stroke or inset keeps the defaults of the
// others: the table is drawn as if those were written out.
TEST(GridCompile, SetRulesFoldStrokeAndInsetSideBySide) {
  const std::string page = "#set page(width: 200pt, height: 100pt)\n";
  const std::string body = "#table(columns: 2)[A][B][C][D]";
  struct Case {
    const char* set;
    const char* written;
  };
  const Case cases[] = {
      {"#set table(stroke: (left: red))", "#set table(stroke: (left: red + 1pt, rest: 1pt))"},
      {"#set table(stroke: (bottom: blue))\n#set table(stroke: (top: green))",
       "#set table(stroke: (bottom: blue + 1pt, top: green + 1pt, rest: 1pt))"},
      {"#set table(inset: (x: 2pt))", "#set table(inset: (x: 2pt, y: 5pt))"},
      {"#set table(inset: (left: 0pt))\n#set table(inset: (top: 1pt))",
       "#set table(inset: (left: 0pt, top: 1pt, right: 5pt, bottom: 5pt))"},
  };
  for (const Case& c : cases) {
    std::string folded = pages_of(page + c.set + "\n" + body);
    EXPECT_EQ(folded, pages_of(page + c.written + "\n" + body)) << c.set;
    EXPECT_NE(folded, pages_of(page + body)) << c.set;
  }
}

// The first paragraph of a term item takes no first-line indent, whatever the paragraph
// settings: each term starts where it starts without one. A later paragraph of the item
// follows a paragraph and takes it.
TEST(GridCompile, TermListParagraphsIndentOnlyAfterTheFirst) {
  const std::string page = "#set page(width: 300pt, height: 200pt)\n";
  const std::string items[] = {
      "#terms(tight: false, ([Term], [Words]))",
      "#terms(([Term], [Words]))",
      "#terms(tight: false, ([Term], [Words #parbreak() More]))",
  };
  const std::string indents[] = {
      "#set par(first-line-indent: (amount: 30pt, all: true))\n",
      "#set par(first-line-indent: 30pt)\nBefore\n\n",
  };
  auto x_of = [](const Compiled& c, std::string_view word) {
    for (const PageWord& w : c.words)
      if (w.text.starts_with(word)) return w.x;
    return -1.0;
  };
  for (const std::string& item : items) {
    Compiled plain = compile_markup(page + item);
    ASSERT_TRUE(plain.errors.empty()) << item;
    for (const std::string& indent : indents) {
      Compiled indented = compile_markup(page + indent + item);
      ASSERT_TRUE(indented.errors.empty()) << item;
      EXPECT_EQ(x_of(indented, "Term"), x_of(plain, "Term")) << indent << item;
      if (item.find("More") != std::string::npos)
        EXPECT_DOUBLE_EQ(x_of(indented, "More"), x_of(plain, "More") + 30) << indent << item;
    }
  }
}

// An auto column leaves a fraction column room for its content, on the page.
TEST(GridCompile, FractionColumnsKeepRoomBesideAutoColumns) {
  Compiled r = compile_markup(
      "#set page(height: 200pt, width: 250pt)\n#table(columns: (auto, 1fr), [w00001 correspondence w00002], "
      "[w00005])");
  for (const char* w : {"w00001", "correspondence", "w00002", "w00005"}) EXPECT_EQ(r.count(w), 1u) << w;
  EXPECT_EQ(joined(with_prefix(r.visible(), "w0000")), "w00001 w00005 w00002") << joined(r.visible());
}

// Auto columns whose content fits beside the fraction columns' longest words keep their
// width: a long paragraph in a fraction column takes what they leave, and does not halve them.
TEST(GridCompile, AutoColumnsKeepTheirWidthBesideLongFractionCells) {
  const std::string page = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n";
  const std::string para = "[" + joined(tokens("p", 10, 40)) + "]";
  struct Case {
    const char* what;
    std::string columns, cells;
  };
  const Case cases[] = {
      {"auto first", "(auto, 1fr)", "[alpha1 alpha2 alpha3], " + para},
      {"auto last", "(1fr, auto)", para + ", [alpha1 alpha2 alpha3]"},
      {"two fractions", "(auto, 2fr, 1fr)", "[alpha1 alpha2 alpha3], " + para + ", " + para},
  };
  for (const Case& c : cases) {
    Compiled r = compile_markup(page + "#table(columns: " + c.columns + ", " + c.cells + ")");
    EXPECT_TRUE(r.errors.empty()) << c.what << ": " << joined(r.errors);
    EXPECT_TRUE(r.warnings.empty()) << c.what << ": " << joined(r.warnings);
    EXPECT_TRUE(r.overlaps().empty()) << c.what << ": " << joined(r.overlaps());
    std::vector<const PageWord*> label;
    for (const PageWord& w : r.words) {
      EXPECT_TRUE(w.on_page) << c.what << ": " << w.text;
      EXPECT_LE(w.x + w.width, 275.0 + 1e-6) << c.what << ": " << w.text;
      if (w.text.rfind("alpha", 0) == 0) label.push_back(&w);
    }
    ASSERT_FALSE(label.empty()) << c.what;
    // The label is one line: its words share a baseline (one run, or runs side by side).
    std::string line;
    for (const PageWord* w : label) {
      EXPECT_EQ(w->y, label.front()->y) << c.what << ": " << w->text;
      line += (line.empty() ? "" : " ") + w->text;
    }
    EXPECT_EQ(line, "alpha1 alpha2 alpha3") << c.what;
  }
}

// So does a cell that spans fraction columns only: it was left out of their measure, and the
// auto column beside it took the page's width.
TEST(GridCompile, CellsSpanningFractionColumnsKeepTheirRoom) {
  Compiled r = compile_markup(
      "#set page(width: 420pt, height: 150pt, margin: 20pt)\n#table(columns: (auto, 1fr, 1fr, 1fr), "
      "[w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010], table.cell(colspan: 2)[w00011])");
  ASSERT_EQ(r.count("w00011"), 1u);
  for (const PageWord& w : r.words) {
    EXPECT_TRUE(w.on_page) << w.text;
    if (w.text == "w00011") EXPECT_LE(w.x + w.width, 400.0);
  }
}

// `n` words "prefix0" … on lines of their own.
std::string numbered_lines(const std::string& prefix, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " \\ " : "") + prefix + std::to_string(i);
  return out;
}

bool warned(const Compiled& r, const std::string& message, const std::string& at) {
  for (const std::string& w : r.warnings)
    if (w.find(message) != std::string::npos && w.find(" @ ") != std::string::npos &&
        w.substr(w.find(" @ ")).find(at) != std::string::npos)
      return true;
  return false;
}

TEST(GridCompile, TallCellsHeadersAndFootersLoseNothing) {
  const std::string small = "#set page(height: 150pt, width: 240pt)\n";
  struct Case {
    Conserved conserved;
    std::string warning;  // "" for none; else a warning whose span's text holds `at`
    std::string at;
  };
  std::string paragraph;
  for (int i = 0; i < 150; ++i) paragraph += (i ? " " : "") + std::string("p") + std::to_string(i);
  const Case cases[] = {
      {{"a long first cell beside short ones",
        "#set page(height: 260pt, width: 300pt)\n#table(columns: (1fr, 1fr, 1fr), [" + paragraph +
            "], [q1], [q2], [extraordinary window w00034], [q4], [q5])\nEnd0",
        tokens("p", 0, 150) + std::vector<std::string>{"extraordinary", "window", "w00034", "End0"},
        {"q1", "q2", "q4", "q5"}},
       "",
       ""},
      {{"a repeated header taller than the page",
        small + "#table(columns: 1, table.header[" + numbered_lines("h", 30) + "], " + cells("b", 10) + ")\nEnd0",
        tokens("h", 0, 30) + tokens("b", 0, 10) + std::vector<std::string>{"End0"}},
       "header is too tall",
       "h0"},
      {{"a repeated footer taller than the page",
        small + "#table(columns: 1, " + cells("b", 10) + ", table.footer[" + numbered_lines("f", 30) + "])\nEnd0",
        tokens("b", 0, 10) + tokens("f", 0, 30) + std::vector<std::string>{"End0"}},
       "footer is too tall",
       "f0"},
      {{"header and footer together taller than the page",
        small + "#table(columns: 1, table.header[" + numbered_lines("h", 5) + "], " + cells("b", 10) + ", table.footer[" +
            numbered_lines("f", 6) + "])\nEnd0",
        tokens("b", 0, 10) + std::vector<std::string>{"End0"},
        tokens("f", 0, 6),
        {"h0", "h4"}},
       "footer is too tall",
       "f0"},
      {{"a rowspan after rows that overflow a figure",
        "#set page(width: 420pt, height: 200pt, margin: 30pt)\n#figure(table(columns: (60pt,), [" + numbered_lines("o", 9) +
            "], table.cell(rowspan: 3)[S0]))\nEnd0",
        tokens("o", 0, 9) + std::vector<std::string>{"S0", "End0"}},
       "block that cannot break is taller than the page",
       "figure"},
      {{"a header without repeat taller than the page",
        small + "#table(columns: 1, table.header(repeat: false)[" + numbered_lines("h", 30) + "], " + cells("b", 10) +
            ")\nEnd0",
        tokens("h", 0, 30) + tokens("b", 0, 10) + std::vector<std::string>{"End0"}},
       "header is too tall",
       "h0"},
  };
  for (const Case& c : cases) {
    Compiled r = compile_markup(c.conserved.markup);
    expect_conserved(c.conserved, r);
    if (c.warning.empty())
      EXPECT_TRUE(r.warnings.empty()) << c.conserved.what << ": " << joined(r.warnings);
    else
      EXPECT_TRUE(warned(r, c.warning, c.at)) << c.conserved.what << ": " << joined(r.warnings);
  }
}

// Rows the author keeps together, or of a fixed height, taller than the page overflow it,
// and the compile says so at their cells.
TEST(GridCompile, RowsThatCannotBreakWarnWhenTheyOverflow) {
  const std::string small = "#set page(height: 150pt, width: 240pt)\n";
  struct Case {
    std::string markup;
    std::string at;
  };
  const Case cases[] = {
      {small + "#table(columns: 2, table.cell(rowspan: 2, breakable: false)[" + numbered_lines("o", 20) + "], [x1], [x2])",
       "o0"},
      {small + "#table(columns: 1, rows: (300pt,), [r0])", "r0"},
  };
  for (const Case& c : cases) {
    Compiled r = compile_markup(c.markup);
    EXPECT_TRUE(warned(r, "taller than the page", c.at)) << c.markup << ": " << joined(r.warnings);
  }
  // A row whose cell holds a box taller than the room its footer leaves: the cell's frame is
  // no taller than its region, so the row fits and says nothing.
  for (const char* cell : {"[b0 #box(inset: 2pt)[b1 \\ b2 \\ b3]]", "[c0 \\ c1 #box(inset: 2pt)[c2 \\ c3 \\ c4]], [d0 \\ d1]"})
    EXPECT_FALSE(warned(compile_markup("#set page(width: 420pt, height: 150pt, margin: 20pt)\n#table(columns: (auto, "
                                       "auto, auto, auto), " + std::string(cell) +
                                       ", table.footer([], [f0 f1], [f2 f3], [f4 \\ f5 \\ f6 \\ f7 \\ f8]))"),
                        "taller than the page", ""));
  // Rows that fit say nothing.
  EXPECT_TRUE(compile_markup(small + "#table(columns: 2, table.cell(rowspan: 2, breakable: false)[o1], [x1], [x2])")
                  .warnings.empty());
}

// A cell that cannot break keeps only its own rows together: rows of a fixed height (whose
// cells cannot break) each go to the next page when they do not fit, rather than joining
// the next such row into one group that overflows the page.
TEST(GridCompile, FixedRowsMoveToTheNextPageOneByOne) {
  const std::string small = "#set page(height: 100pt, margin: 10pt)\n";
  struct Case {
    const char* what;
    std::string markup;
    std::vector<std::size_t> pages;  // the page of each word, in order
  };
  const Case cases[] = {
      {"two fixed rows", small + "#grid(rows: (50pt, 50pt), [r0], [r1])", {1, 2}},
      {"three fixed rows", small + "#grid(rows: (50pt, 50pt, 50pt), [r0], [r1], [r2])", {1, 2, 3}},
      {"a table of fixed rows", small + "#table(rows: (50pt, 50pt), [r0], [r1])", {1, 2}},
      {"fixed rows that fit together", small + "#grid(rows: (30pt, 30pt), [r0], [r1])", {1, 1}},
      {"a rowspan kept together, then a fixed row", small +
       "#v(30pt)\n#grid(columns: 2, rows: (auto, auto, 40pt), grid.cell(rowspan: 2, breakable: false)[r0], [r1], [r2], [r3])",
       {1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    Compiled r = compile_markup(c.markup);
    std::vector<std::size_t> pages;
    for (const PageWord& w : r.words)
      if (w.text.rfind("r", 0) == 0) pages.push_back(w.page);
    EXPECT_EQ(pages, c.pages) << c.what << ": " << joined(r.visible());
    EXPECT_TRUE(r.warnings.empty()) << c.what << ": " << joined(r.warnings);
  }
}

// Lists and tables inside the cells of others are measured in no width and in one region of
// the page's height before they are laid out: only their own layout may warn, and only
// when something of theirs overflows.
TEST(GridCompile, NestedGridsWarnOnlyWhenTheyOverflow) {
  const std::string small = "#set page(width: 200pt, height: 120pt, margin: 10pt)\n";
  struct Case {
    const char* what;
    std::string markup;
    std::string at;  // the warned text, empty when nothing overflows
  };
  const Case cases[] = {
      {"nested lists over pages", small + "#for i in range(6) [\n- #lorem(12)\n  - #lorem(14)\n  - #lorem(10)\n]\n", ""},
      {"a nested enum over pages", small + "#for i in range(4) [\n+ #lorem(20)\n  + #lorem(24)\n]\n", ""},
      {"a list in a table cell over pages", small + "#table(columns: 2, [a], [#for i in range(4) [- #lorem(20)\n]])", ""},
      {"a table in a table over pages", small + "#table(columns: 2, [a], table([#lorem(60)]))", ""},
      {"a nested list's box taller than the page",
       small + "- outer\n  - #box(width: 20pt, height: 300pt, fill: red)[tall]\n", "tall"},
      {"a nested table's rows of a fixed height", small + "#table(columns: 2, [a], table(rows: (300pt,), [fixed]))",
       "fixed"},
  };
  for (const Case& c : cases) {
    Compiled r = compile_markup(c.markup);
    EXPECT_TRUE(r.errors.empty()) << c.what << ": " << joined(r.errors);
    if (c.at.empty())
      EXPECT_TRUE(r.warnings.empty()) << c.what << ": " << joined(r.warnings);
    else
      EXPECT_TRUE(warned(r, "taller than the page", c.at)) << c.what << ": " << joined(r.warnings);
  }
}

// Three tables of three columns, each cell "prefixN prefixN+1", nested `depth` levels below
// this one.
std::string nested_threes(int depth, int& next) {
  std::string out = "table(columns: 3";
  for (int c = 0; c < 3; ++c) {
    if (depth == 0) {
      out += ", [w" + std::to_string(next) + " w" + std::to_string(next + 1) + "]";
      next += 2;
    } else {
      out += ", " + nested_threes(depth - 1, next);
    }
  }
  return out + ")";
}

// Auto columns shrunk to share the width never get narrower than their longest word (or
// nested table): where they still fit, nothing is drawn over anything and nothing is said;
// where they do not, the table runs past the page, its words still apart, and the compile
// says so.
TEST(GridCompile, ShrunkColumnsKeepTheirWordsApart) {
  const std::string page = "#set page(width: 300pt, height: 400pt)\n";
  int next = 0;
  std::string nested = page + "#" + nested_threes(2, next);
  struct Case {
    const char* what;
    std::string markup;
    std::vector<std::string> words;  // each once, in reading order when the table fits
    bool fits;
  };
  const Case cases[] = {
      {"a nested table beside a long paragraph",
       page + "#table(columns: 2, table(columns: 3, [nest0000], [nest0001], [nest0002]), [], [], [" +
           joined(tokens("p", 0, 30)) + "])",
       tokens("nest000", 0, 3) + tokens("p", 0, 30), true},
      {"tables nested three deep on a small page", nested, tokens("w", 0, next), false},
      {"an auto column between fixed ones wider than the page",
       page + "#table(columns: (150pt, auto, 150pt), [r0], [a0 a1], [r1])", {"r0", "a0", "a1", "r1"}, false},
  };
  for (const Case& c : cases) {
    Compiled r = compile_markup(c.markup);
    EXPECT_TRUE(r.errors.empty()) << c.what << ": " << joined(r.errors);
    EXPECT_TRUE(r.overlaps().empty()) << c.what << ": " << joined(r.overlaps());
    for (const std::string& w : c.words) {
      std::size_t n = 0;
      for (const std::string& seen : r.all()) n += seen == w;
      EXPECT_EQ(n, 1u) << c.what << ": " << w;
    }
    std::size_t wide = 0;
    for (const std::string& w : r.warnings) wide += w.find("cannot be narrowed") != std::string::npos;
    if (c.fits) {
      EXPECT_EQ(joined(r.visible()), joined(c.words)) << c.what;
      EXPECT_TRUE(r.warnings.empty()) << c.what << ": " << joined(r.warnings);
    } else {
      // Said once, of the outermost table: the nested ones fit the cells made for them.
      EXPECT_EQ(wide, 1u) << c.what << ": " << joined(r.warnings);
    }
  }
}

// A cell that fills its row is placed as its measurement laid it out: tables nested three
// deep ask for that many fewer cell layouts, and print every word once, in order.
TEST(GridCompile, NestedTablesAreNotLaidOutAgainToFillTheirRows) {
  std::size_t layouts = 0;
  Compiled r;
  {
    CountedCellLayouts counted;
    memo_evict(0);
    r = compile_markup(nested_document(3, 2));
    layouts = counted.layouts();
  }
  EXPECT_TRUE(r.errors.empty()) << joined(r.errors);
  EXPECT_LE(layouts, kNestedCellLayouts);
  // Header words repeat where a nested table breaks; every word is there.
  for (int i = 0; i < 60; ++i) EXPECT_GE(r.count("w" + std::to_string(i)), 1u) << i;
}

}  // namespace
}  // namespace setmark::grid_test

namespace setmark::grid_test {
namespace {

// A numbered list whose item holds a table over several pages, with a note in the table's
// repeated header and in some rows: every page gets notes and a height of its own, and the
// list is laid out again from its start at each page, over the heights of the pages so far.
std::string list_holding_a_noted_table() {
  std::string doc = "#set page(width: 300pt, height: 220pt, margin: 20pt)\n#enum([First item.], [\n";
  doc += "#table(columns: (auto, 1fr), table.header([Key#footnote[The key's note.]], [Value]),\n";
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    doc += "  [k" + n + "], [v" + n + " some words of the row" + (i % 7 == 3 ? "#footnote[Note of row " + n + ".]" : "") + "],\n";
  }
  return doc + ")\n], [Last item.])\n";
}

// A cold compile of `markup` with the measurements kept under their first regions or not: the
// memo misses it took and its pages.
void compile_cold_measuring(const std::string& markup, bool keep, std::uint64_t& misses, std::string& pages) {
  bool previous = grid_keep_first_region_measures(keep);
  memo_evict(0);
  MemoStats before = memo_stats();
  with_compiled(markup, [&](const FsEnvironment&, const CompileResult& r) {
    ASSERT_TRUE(r.document);
    for (const auto& page : r.document->pages) pages += frame_dump(page.frame) + "\n--\n";
  });
  misses = memo_stats().misses - before.misses;
  grid_keep_first_region_measures(previous);
}

// Each row's cells were measured in the regions left when the row is reached, and the pages
// further on change their heights at every page, so every row of the earlier pages was laid
// out again at each page. A measurement that fits the first of its regions is now found under
// that region alone: the compile lays out fewer flows and gives the same pages.
TEST(GridCompile, MeasurementsThatFitTheirFirstRegionAreFoundAgainWhenLaterPagesChange) {
  const std::string markup = list_holding_a_noted_table();
  std::uint64_t without = 0, with = 0;
  std::string pages_without, pages_with;
  compile_cold_measuring(markup, false, without, pages_without);
  const std::uint64_t hits_before = grid_first_region_measure_hits();
  compile_cold_measuring(markup, true, with, pages_with);
  EXPECT_GT(grid_first_region_measure_hits(), hits_before);
  EXPECT_LT(with, without);
  EXPECT_EQ(pages_with, pages_without);
  EXPECT_GE(std::count(pages_with.begin(), pages_with.end(), '-'), 6);  // three pages at least
}

// A measurement is kept without its cell's locator: the same list and table again on another
// page takes the measurements of its first copy's cells that draw no location, and prints its
// words as the first copy does.
TEST(GridCompile, MeasurementsOfTheSameTableAtAnotherPlaceAreFoundAgain) {
  auto document = [](int copies) {
    std::string doc = list_holding_a_noted_table();
    doc.replace(doc.find("#enum("), 6, "#let t = enum(");
    doc += "#(";
    for (int c = 0; c < copies; ++c) doc += "t, pagebreak(), ";
    return doc + ").join()\n";
  };
  auto hits = [&](int copies, Compiled& out) {
    memo_evict(0);
    const std::uint64_t before = grid_first_region_measure_hits();
    out = compile_markup(document(copies));
    return grid_first_region_measure_hits() - before;
  };
  // On one thread, so that the second copy's run comes after the first's: runs laid out at
  // once both miss.
  const std::size_t saved[2] = {page_run_threads(), marginal_ahead_threads()};
  page_run_threads() = marginal_ahead_threads() = 1;
  Compiled one, two;
  const std::uint64_t alone = hits(1, one), twice = hits(2, two);
  page_run_threads() = saved[0];
  marginal_ahead_threads() = saved[1];
  ASSERT_TRUE(two.errors.empty()) << joined(two.errors);
  // The second copy finds the measurements of the first, twelve at least.
  EXPECT_GE(twice, 2 * alone + 12) << alone;
  EXPECT_EQ(one.count("k39"), 1u);
  EXPECT_EQ(two.count("k39"), 2u);
  EXPECT_EQ(two.count("v0"), 2u);
}

// A list item holding a table whose cells run over two pages and more, with notes in them:
// every page gets a height of its own, and the item is laid out again from its start at each.
std::string list_holding_a_table_of_long_cells() {
  std::string doc = "#set page(width: 260pt, height: 200pt, margin: 20pt)\n#list([First item.], [\n";
  doc += "#table(columns: (auto, 1fr),\n";
  for (int i = 0; i < 8; ++i) {
    std::string n = std::to_string(i), words;
    for (int j = 0; j < 60; ++j) words += " r" + n + "w" + std::to_string(j);
    doc += "  [k" + n + "], [" + words + "#footnote[Note of row " + n + ".]],\n";
  }
  return doc + ")\n], [Last item.])\n";
}

// A cell that breaks over several pages was measured under all the regions left, and the
// pages further on change at every page: it is now found under the regions it filled, and the
// compile gives the same pages with fewer layouts.
TEST(GridCompile, MeasurementsOverSeveralRegionsAreFoundAgainWhenLaterPagesChange) {
  const std::string markup = list_holding_a_table_of_long_cells();
  std::uint64_t without = 0, with = 0;
  std::string pages_without, pages_with;
  compile_cold_measuring(markup, false, without, pages_without);
  const std::uint64_t hits_before = grid_several_region_measure_hits();
  compile_cold_measuring(markup, true, with, pages_with);
  EXPECT_GT(grid_several_region_measure_hits(), hits_before);
  EXPECT_LT(with, without);
  EXPECT_EQ(pages_with, pages_without);
  EXPECT_GE(std::count(pages_with.begin(), pages_with.end(), '-'), 10);  // five pages at least
}

// A bullet list whose item holds a table of long narrow cells on short pages of two columns,
// with a note in every fourth row: a cell's lines are kept with the ones after them, so a cell
// at the foot of a column looks at the next column's height, and the item is laid out again
// from its start at every column its notes shorten.
std::string list_holding_a_table_of_kept_lines() {
  std::string doc = "#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)\n#list([First item.], [\n";
  doc += "#table(columns: (auto, auto),\n";
  for (int i = 0; i < 30; ++i) {
    std::string n = std::to_string(i), words;
    for (int j = 0; j < 20; ++j) words += (j ? " r" : "r") + n + "w" + std::to_string(j);
    doc += "  [k" + n + "], [" + words + (i % 4 == 0 ? "#footnote[Note of row " + n + ".]" : "") + "],\n";
  }
  return doc + ")\n], [Last item.])\n";
}

// A measurement whose lines looked at the height the regions repeat, and at no other later
// region, is kept under its first regions and that height. A line looks at the region right
// after its own, and a measurement kept under its first regions has one after each of them, so
// its lines never look at the repeated height alone: keeping them or not finds as many again,
// and the pages are the same.
TEST(GridCompile, MeasurementsThatLookOnlyAtTheRepeatedHeightAreFoundAgain) {
  const std::string markup = list_holding_a_table_of_kept_lines();
  struct Run {
    std::uint64_t found = 0, misses = 0;
    std::string pages;
  };
  auto run = [&](bool keep) {
    Run r;
    // Laid out whole: a resumable layout of the list keeps its item's layouts itself.
    const bool rests = flow::set_resumable_rests(false);
    const bool previous = grid_keep_repeated_height_measures(keep);
    const std::uint64_t first = grid_first_region_measure_hits(), several = grid_several_region_measure_hits();
    compile_cold_measuring(markup, true, r.misses, r.pages);
    r.found = grid_first_region_measure_hits() - first + grid_several_region_measure_hits() - several;
    grid_keep_repeated_height_measures(previous);
    flow::set_resumable_rests(rests);
    return r;
  };
  run(true);  // the caches that outlive a compile filled
  const Run without = run(false), with = run(true);
  EXPECT_EQ(with.found, without.found);
  EXPECT_EQ(with.pages, without.pages);
  EXPECT_GE(std::count(with.pages.begin(), with.pages.end(), '-'), 10);  // five pages at least
}

// A bullet list whose item holds a table whose cells hold tables of their own with a repeated
// header (which reads the tallest of the regions to come), with a note in every third row.
std::string list_holding_tables_of_headed_tables() {
  std::string doc = "#set page(width: 300pt, height: 180pt, margin: 20pt)\n#list([First item.], [\n";
  doc += "#table(columns: (auto, 1fr),\n";
  for (int i = 0; i < 8; ++i) {
    std::string n = std::to_string(i), rows;
    for (int j = 0; j < 6; ++j) rows += ", [r" + n + "c" + std::to_string(j) + (j % 3 == 0 ? "#footnote[Note " + n + "/" + std::to_string(j) + ".]" : "") + "]";
    doc += "  [k" + n + "], [#table(columns: 1, table.header([h" + n + "])" + rows + ")],\n";
  }
  return doc + ")\n], [Last item.])\n";
}

// A measurement that read the regions right after those it filled (a line kept with the next
// ones) or the tallest of the regions after them (a table's repeated header) was laid out
// again whenever any later page changed; it is now kept under the regions it read and that
// tallest height, and found again when only pages further on change: fewer layouts, the same
// pages and words.
TEST(GridCompile, MeasurementsThatReadTheRegionsAfterTheirOwnAreFoundAgainWhenPagesFurtherOnChange) {
  struct Case {
    const char* name;
    std::string markup;
  };
  const Case cases[] = {
      {"lines kept with the next ones", list_holding_a_table_of_kept_lines()},
      {"tables with a repeated header", list_holding_tables_of_headed_tables()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Run {
      std::uint64_t misses = 0;
      std::string pages;
      Compiled compiled;
    };
    auto run = [&](bool keep) {
      Run r;
      // Laid out whole: a resumable layout of the list keeps its item's layouts itself.
      const bool rests = flow::set_resumable_rests(false);
      const bool previous = grid_keep_read_ahead_measures(keep);
      compile_cold_measuring(c.markup, true, r.misses, r.pages);
      r.compiled = compile_markup(c.markup);
      grid_keep_read_ahead_measures(previous);
      flow::set_resumable_rests(rests);
      return r;
    };
    const Run without = run(false), with = run(true);
    EXPECT_LT(with.misses, without.misses);
    EXPECT_EQ(with.pages, without.pages);
    auto words = [](const Compiled& r) {
      std::string out;
      for (const PageWord& w : r.words) out += std::to_string(w.page) + ":" + w.text + " ";
      return out;
    };
    EXPECT_EQ(words(with.compiled), words(without.compiled));
    EXPECT_EQ(with.compiled.warnings, without.compiled.warnings);
    EXPECT_TRUE(with.compiled.errors.empty()) << joined(with.compiled.errors);
    EXPECT_GE(std::count(with.pages.begin(), with.pages.end(), '-'), 10);  // five pages at least
  }
}

// A footnote in a repeated header or footer is noted once, where the rows first stand; its
// repetitions show neither its marker nor its note again. Each repetition used to add its
// note anew on every page, and on a small page the header and its notes left no room for the
// rows: page after page of nothing but the header.
TEST(GridCompile, NotesOfRepeatedHeadersAndFootersAreGivenOnce) {
  const std::string page = "#set page(width: 300pt, height: 150pt, margin: 20pt)\n";
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += ", [r" + std::to_string(i) + " first cell], [s" + std::to_string(i) + "]";
  struct Case {
    const char* name;
    std::string markup;
    const char* note;
  };
  const Case cases[] = {
      {"a header", page + "#table(columns: 2, table.header([Head#footnote[HNOTE runs on over two lines of the page at least.]], [Two])" + rows + ")\nEnd0", "HNOTE"},
      {"a footer", page + "#table(columns: 2, table.header([Head], [Two])" + rows + ", table.footer([Foot#footnote[FNOTE]], [Sum]))\nEnd0", "FNOTE"},
      // The first header stands alone in the first column and is taken out there: the note
      // goes with the one in the next column.
      {"a header moved on", "#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)\n#grid(columns: (1fr, 1fr, 1fr), gutter: 4pt, grid.header([w1 w2 w3 w4#footnote[MNOTE] w6 w7 w8\n\n]), [w9\n\n])", "MNOTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Compiled r = compile_markup(c.markup);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.count(c.note), 1u);
    EXPECT_EQ(r.count("¹"), 2u);  // the marker and its note
    EXPECT_EQ(r.count("²"), 0u);
    for (int i = 0; c.note[0] != 'M' && i < 12; ++i) EXPECT_EQ(r.count("r" + std::to_string(i)), 1u) << i;
    EXPECT_LE(r.pages, 14u);
  }
}

// A header that stands alone at the foot of a page is taken out there and laid out again on
// the next page; its rowspans go with it. The one taken out was printed over the next page's.
TEST(GridCompile, AHeaderMovedOnPrintsItsRowspansOncePerPage) {
  struct Case {
    const char* name;
    std::string header;
  };
  const Case cases[] = {
      {"a rowspan in the header's first column", "table.cell(rowspan: 2)[HSPAN], [H1], [H2], [H3], [H4]"},
      {"a rowspan over the whole header", "[H1], table.cell(rowspan: 3)[HSPAN], [H2], [H3], [H4], [H5], [H6]"},
      {"a rowspan and a colspan", "table.cell(rowspan: 2, colspan: 2)[HSPAN], [H1], [H2]"},
  };
  for (const Case& c : cases)
    for (int before : {104, 112, 120}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(before) + "pt before");
      const std::string markup = "#set page(width: 300pt, height: 200pt, margin: 20pt)\n#v(" +
                                 std::to_string(before) + "pt)\n#table(columns: 3, table.header(" + c.header +
                                 "), [a#block(breakable: false, height: 50pt)], [b], [c], [d], [e], [f])\nEnd0";
      Compiled r = compile_markup(markup);
      EXPECT_TRUE(r.errors.empty()) << joined(r.errors);
      std::vector<std::size_t> spans(r.pages + 1), heads(r.pages + 1);
      for (const PageWord& w : r.words) {
        if (w.text == "HSPAN") ++spans[w.page];
        if (w.text == "H1") ++heads[w.page];
      }
      EXPECT_EQ(spans, heads);
      EXPECT_EQ(r.count("H1"), 1u);  // not on the first page, where no row follows it
      for (const char* word : {"a", "b", "c", "d", "e", "f", "End0"}) EXPECT_EQ(r.count(word), 1u) << word;
    }
}


// The lines of a cell's or a block's text are kept for every height of their region, since
// text sets alike in each; a line holding a box sized in the region is set in each height.
TEST(GridCompile, BoxesSizedInTheRegionAreSetInEachHeightTheirLinesMeet) {
  struct Case {
    const char* name;
    const char* body;
  };
  const Case cases[] = {
      {"cells", "#table(columns: 1, rows: (40pt, 100pt), inset: 0pt, t, t)"},
      {"paragraphs", "#block(height: 40pt)[#t\n\n#t]\n#block(height: 100pt)[#t\n\n#t]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memo_evict(0);
    const std::string pages = pages_of(
        "#set page(width: 200pt, height: auto, margin: 10pt)\n"
        "#let t = [cell words #box(height: 50%, width: 4pt, fill: red)]\n" +
        std::string(c.body) + "\n");
    EXPECT_NE(pages.find("Rect(4pt, 20pt)"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Rect(4pt, 50pt)"), std::string::npos) << pages;
  }
}

// A table's cell is a breakable block alone in the cell's flow: the flow's memo entry holds
// its layout, and the block's own entry beside it was found again for few of its layouts. Not
// stored, the same pages with an entry fewer per cell at least (240 cells: 5,862 against 6,534),
// over the two passes of a first pass that numbers the notes as an empty document does.
TEST(GridCompile, ACellsBlockAloneInItsFlowIsKeptByTheFlowsEntryAlone) {
  std::string markup = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n#table(columns: 3";
  for (int i = 0; i < 240; ++i)
    markup += ", [w" + std::to_string(3 * i) + " w" + std::to_string(3 * i + 1) + " w" + std::to_string(3 * i + 2) +
              (i % 3 == 0 ? "#footnote[Note " + std::to_string(i) + ".]" : "") + "]";
  markup += ")\n";
  auto held = [&](bool unkept) {
    const bool before = flow::set_alone_blocks_unkept(unkept);
    const bool order = set_first_pass_content_order(false);
    memo_evict(0);
    std::string pages = pages_of(markup);
    const std::size_t entries = memo_entry_count();
    set_first_pass_content_order(order);
    flow::set_alone_blocks_unkept(before);
    return std::pair{pages, entries};
  };
  const auto [pages, entries] = held(true);
  const auto [stored_pages, stored_entries] = held(false);
  EXPECT_EQ(pages, stored_pages);
  EXPECT_LE(entries + 240, stored_entries) << entries << " against " << stored_entries;
}

}  // namespace
}  // namespace setmark::grid_test
