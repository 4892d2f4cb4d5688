// A breakable block whose body is a flow goes on at each page from the flow's position at an
// earlier page (its next child, the rest of a child, what waits to be placed) instead of
// being laid out again from its first child: the same pages and warnings as a layout from
// the start, with less work.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

// The pages with the regions composed for them.
ResumeRun compiled(const std::string& markup, bool resumable) { return compile_resuming_regions(markup, resumable); }

std::string paragraphs(int count, int every, const std::string& what = "Paragraph") {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    out += what + " " + n + " has some words that fill a line or two of the page" +
           (every > 0 && i % every == 0 ? "#footnote[Note " + n + ".]" : "") + ".\n\n";
  }
  return out;
}

// Paragraphs of `per` words all of one width, so that full lines are of one width; each with a
// note where `noted`.
std::string uniform(int from, int count, int per, bool noted) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    for (int w = 0; w < per; ++w) {
      std::string n = std::to_string(1000000 + from + i * per + w);
      out += (w ? " w" : "w") + n;
    }
    out += (noted ? "#footnote[Note " + std::to_string(from + i) + ".]" : std::string()) + "\n\n";
  }
  return out;
}

std::string rows(int count, int every) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    out += ", [y" + n + "], [Town " + n + "], [Here" + (i % every == 0 ? "#footnote[Source " + n + ".]" : "") + "]";
  }
  return out;
}

TEST(FlowResume, BlocksOverPagesOfChangingHeightGiveThePagesOfALayoutFromTheStart) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string markup;
  };
  std::string heads, stickies, floats, breaks, attributions;
  for (int i = 0; i < 14; ++i) {
    std::string n = std::to_string(i);
    attributions += paragraphs(2 + i % 3, 2) + "#block(breakable: false)[By " + n + "]\n\n";
    heads += "= Head " + n + "\n" + paragraphs(2, 1);
    stickies += "#block(sticky: true)[*Kept " + n + "*]\n" + paragraphs(2, 2);
    floats += "#place(top, float: true)[Float " + n + "#footnote[On float " + n + ".]]\n" + paragraphs(2, 1);
    breaks += paragraphs(2, 1) + "#colbreak()\n";
  }
  const Case cases[] = {
      {"paragraphs with notes", page + "#block[" + paragraphs(60, 1) + "]\nEnd"},
      {"a sized width", page + "Before.\n#block(width: 70%)[" + paragraphs(40, 2) + "]\nEnd"},
      {"headings", page + "#block[" + heads + "]\nEnd"},
      {"sticky blocks", page + "#block[" + stickies + "]\nEnd"},
      {"blocks that cannot break after paragraphs", page + "#block[" + attributions + "]\nEnd"},
      {"floats with notes", page + "#block[" + floats + "]\nEnd"},
      {"column breaks", page + "#block[" + breaks + "]\nEnd"},
      {"fractional spacing", page + "#block[" + paragraphs(30, 3) + "#v(1fr)\nLast]\nEnd"},
      {"a table", page + "#block[Before.\n\n#table(columns: 3, table.header([A], [B], [C])" + rows(60, 4) +
                      ")\n\nAfter.]\nEnd"},
      {"a list", page + "#block[#enum(" + rows(40, 3).substr(2) + ")]\nEnd"},
      {"a table in a block of its own width", page + "#block(width: 100%)[Before.\n\n#table(columns: 3" +
                                                  rows(60, 4) + ")\n\nAfter.]\nEnd"},
      {"a list in a block of its own width", page + "#block(width: 90%)[#enum(" + rows(40, 3).substr(2) + ")]\nEnd"},
      {"a table in a nested block", page + "#block(width: 100%)[Outer.\n\n#block[#table(columns: 3" + rows(40, 4) +
                                        ")]\n\nAfter.]\nEnd"},
      {"nested blocks", page + "#block[Outer.\n\n#block[" + paragraphs(30, 2) + "]\n\nMiddle.\n\n#block(width: 90%)[" +
                            paragraphs(20, 1) + "]]\nEnd"},
      {"a quote", page + "#quote(block: true)[" + paragraphs(40, 1) + "]\nEnd"},
      {"a table in a block of its widest line", page + "#block[Before.\n\n#table(columns: 3" + rows(60, 4) +
                                                    ")\n\nAfter.]\nEnd"},
      {"a list in a block of its widest line", page + "#block[#enum(" + rows(40, 3).substr(2) + ")]\nEnd"},
      {"a block in a block in padding", page + "#pad(x: 1em)[#block[#block[" + paragraphs(30, 1) + "]]]\nEnd"},
      {"in a list item", page + "#enum([First.], [#block[" + paragraphs(25, 2) + "]], [Last.])\nEnd"},
      {"labelled", page + "#block[" + paragraphs(30, 1) + "] <b>\nEnd"},
      {"linked", page + "#link(\"https://example.org\")[#block[" + paragraphs(30, 1) + "]]\nEnd"},
      {"hidden", page + "#hide[#block[" + paragraphs(30, 1) + "]]\nEnd"},
      {"in columns", page + "#columns(2)[#block[" + paragraphs(40, 2) + "]]\nEnd"},
      {"an unbreakable block in it", page + "#block[" + paragraphs(10, 1) + "#block(breakable: false, height: 120pt)[Tall]\n" +
                                         paragraphs(20, 1) + "]\nEnd"},
      {"a stroke and an inset", page + "#block(stroke: 0.5pt, inset: 6pt)[" + paragraphs(40, 2) + "]\nEnd"},
      {"a relative inset and a fill", page + "#block(fill: luma(230), inset: (x: 5%, y: 4pt))[" + paragraphs(40, 2) +
                                          "]\nEnd"},
      {"an empty first frame under a stroke",
       page + paragraphs(7, 0) + "#block(stroke: 0.5pt)[#block(breakable: false, height: 100pt)[Tall]\n" +
           paragraphs(30, 2) + "]\nEnd"},
      {"padding", page + "#block[#pad(x: 12pt, y: 6pt)[" + paragraphs(40, 2) + "]]\nEnd"},
      {"relative padding in a list item", page + "#list([First.], [#pad(left: 10%, top: 3pt)[" + paragraphs(30, 2) +
                                               "]], [Last.])\nEnd"},
      {"a stroked table", page + "#block(stroke: 0.5pt, inset: 4pt)[#table(columns: 3" + rows(50, 4) + ")]\nEnd"},
      {"a stroke in a list item over pages",
       page + "#list([First.], [#block(stroke: 0.5pt, inset: 6pt)[" + paragraphs(30, 2) + "]], [Last.])\nEnd"},
      // A cell's flow keeps its position at each region with the rest of its padded block,
      // which its copies share, and goes on over the regions the grid gives it then.
      {"padding in a table cell", page + "#table(columns: 2, [Key], [#pad(top: 8pt, right: 1em)[" +
                                      paragraphs(40, 2) + "]], [Next], [Row])\nEnd"},
      {"padding in a table cell in columns",
       page + "#columns(2)[#table(columns: 2, table.header([H], [Head]), [Key], [#pad(top: 8pt, right: 1em)[" +
           paragraphs(50, 1) + "]], [Next], [Row])]\nEnd"},
      // A stack goes on from the start of a region with its current child's own layout.
      {"a stack of paragraphs", page + "#stack(dir: ttb, spacing: 4pt, [" + paragraphs(30, 2) + "], [" +
                                    paragraphs(20, 1) + "])\nEnd"},
      {"a numbered list in a stack", page + "#stack(dir: ttb, spacing: 4pt, [Top], [#enum(" + rows(40, 3).substr(2) +
                                         ")], [Bottom])\nEnd"},
      {"a stack from bottom to top", page + "#stack(dir: btt, spacing: 1fr, [Top], [#list(" + rows(30, 2).substr(2) +
                                         ")])\nEnd"},
      {"a stack in a list item", page + "#list([First.], [#stack(dir: ttb, spacing: 6pt, [#enum(" +
                                     rows(30, 3).substr(2) + ")], [" + paragraphs(10, 2) + "])], [Last.])\nEnd"},
      {"a list in a padded block in a table cell",
       page + "#table(columns: 2, [Key], [#block(stroke: 0.5pt, inset: 6pt)[#list(" + rows(30, 2).substr(2) +
           ")]], [Next], [Row])\nEnd"},
  };
  for (const Case& c : cases) {
    expect_resumed_alike(compiled(c.markup, true), compiled(c.markup, false), c.what);
  }
}

// Each page's notes give it a height of its own; laid out from its start at every page, the
// block's flow composed its regions again once for each page before theirs. A block of its
// own width goes on from the page before; one as wide as its widest line lays its flow out in
// its natural width to its end at each page (that width depends on every page), the widened
// layout from the page before. A block in such a flow goes on from its own latest layout
// where the flow goes back to a page before it began.
TEST(FlowResume, ABlockGoesOnFromAnEarlierPageInsteadOfItsFirstChild) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string markup;
    double factor;
  };
  const Case cases[] = {
      {"a sized width", page + "#block(width: 100%)[" + paragraphs(200, 1) + "]\n", 3},
      {"its widest line", page + "#block[" + paragraphs(200, 1) + "]\n", 2},
      {"a quote", page + "#quote(block: true)[" + paragraphs(200, 1) + "]\n", 2},
      {"a block in padding", page + "#pad(x: 1em)[#block[" + paragraphs(200, 1) + "]]\n", 2},
      {"a block in a block", page + "#block[#block[" + paragraphs(200, 1) + "]]\n", 1.3},
      {"a numbered list in a stack", page + "#stack(dir: ttb, spacing: 4pt, [Top], [#enum(" + rows(200, 3).substr(2) +
                                         ")])\n", 2},
  };
  for (const Case& c : cases) {
    ResumeRun whole = compiled(c.markup, false);
    ResumeRun resumed = compiled(c.markup, true);
    ASSERT_EQ(resumed.pages, whole.pages) << c.what;
    EXPECT_GE(compile_markup(c.markup).pages, 12u) << c.what;
    EXPECT_LT(double(resumed.work) * c.factor, double(whole.work)) << c.what << ": " << resumed.work << " against " << whole.work;
  }
}

// A block as wide as its widest line learns the widths of its frames from the pages left without
// laying them out where they follow from where its flow stands: lines, spacing and tags over
// pages of one height (each such position composed once), or the rest of a table or list
// whose frames all have its width. The same pages as a layout from the start.
TEST(FlowResume, ABlockOfItsWidestLineTakesTheWidthsOfItsLaterPagesFromWhereItStands) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  std::string shorts;
  for (int i = 0; i < 30; ++i) shorts += "Short " + std::to_string(i) + "#footnote[N " + std::to_string(i) + ".]\n\n";
  struct Case {
    const char* what;
    std::string markup;
  };
  const Case cases[] = {
      {"lines of one width", page + "#block[" + paragraphs(60, 1) + "]"},
      {"a wider line on its last page", page + "#block[" + shorts + paragraphs(2, 1) + "]\nEnd"},
      {"short lines on its last pages", page + "#block[" + paragraphs(30, 1) + shorts + "]\nEnd"},
      {"a page of short lines between", page + "#block[" + paragraphs(20, 1) + shorts + paragraphs(20, 1) + "]"},
      {"a quote of short and long lines", page + "#quote(block: true)[" + shorts + paragraphs(30, 1) + shorts + "]"},
      {"a block in padding", page + "#pad(x: 1em)[#block[" + paragraphs(20, 1) + shorts + "]]"},
      {"a noted table alone", page + "#block[#table(columns: 3" + rows(80, 4) + ")]"},
      {"a narrow table alone", page + "#block[#table(columns: (50pt, 60pt, 40pt)" + rows(80, 4) + ")]\nEnd"},
      {"a table with a header alone",
       page + "#block[#table(columns: 3, table.header([A], [B], [C])" + rows(80, 4) + ")]"},
      {"a line before a table", page + "#block[Before.\n\n#table(columns: (50pt, 60pt)" + rows(80, 3).substr(0) +
                                    ", [odd])]"},
      {"a noted list alone", page + "#block[#list(" + rows(60, 2).substr(2) + ")]"},
      {"a table in a quote", page + "#quote(block: true)[#table(columns: 3" + rows(80, 4) + ")]"},
      // Its padding goes on inside it where it comes out as wide as before, else from before it.
      {"a quote of noted pages, then short lines",
       page + "#quote(block: true)[" + paragraphs(24, 1) + shorts + paragraphs(12, 1) + shorts + "]\nEnd"},
      {"a quote in a quote", page + "#quote(block: true)[" + paragraphs(6, 1) + "#quote(block: true)[" +
                                 paragraphs(20, 1) + shorts + "]" + paragraphs(10, 1) + "]\nEnd"},
      // Lines of one width, then a page's worth of short ones: whether a page holds short lines
      // alone, and so whether the block is widened, changes as the notes shorten the pages.
      {"a quote whose widening comes and goes", page + "#quote(block: true)[" + uniform(0, 20, 10, true) +
                                                   uniform(9000, 14, 1, false) + uniform(5000, 8, 10, false) + "]"},
      {"a longer quote whose widening comes and goes",
       page + "#quote(block: true)[" + uniform(0, 31, 10, true) + uniform(9000, 12, 1, false) +
           uniform(5000, 8, 10, false) + "]"},
      {"a block in padding before a table", page + "#pad(x: 1em)[#block[" + paragraphs(16, 1) + shorts +
                                                "]\n\n#table(columns: 3" + rows(30, 4) + ")]"},
  };
  for (const Case& c : cases) expect_resumed_alike(compiled(c.markup, true), compiled(c.markup, false), c.what);
}

// The regions composed for such a block grow with its length: twice the paragraphs, rows or
// items compose about twice the regions (its flow laid out to its end at each page composed
// 2.7, 3.8 and 3.5 times as many), and its rests mark about twice the frames. A quote's padding
// goes on inside its block where the block comes out as wide as before (going back to before
// the block at each page, it composed 2.7 times the regions and marked 3.3 times the frames).
TEST(FlowResume, ABlockOfItsWidestLineComposesRegionsInProportionToItsLength) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string (*markup)(int);
    int n;
  };
  const Case cases[] = {
      {"paragraphs", [](int n) { return "#block[" + paragraphs(n, 1) + "]"; }, 100},
      {"a table", [](int n) { return "#block[#table(columns: 3" + rows(n, 2) + ")]"; }, 300},
      {"a list", [](int n) { return "#block[#list(" + rows(n, 2).substr(2) + ")]"; }, 80},
      {"a quote", [](int n) { return "#quote(block: true)[" + paragraphs(n, 1) + "]"; }, 100},
  };
  for (const Case& c : cases) {
    const std::size_t marked = flow::rest_marked_frames();
    ResumeRun once = compiled(page + c.markup(c.n), true);
    const std::size_t marked_once = flow::rest_marked_frames() - marked;
    ResumeRun twice = compiled(page + c.markup(2 * c.n), true);
    const std::size_t marked_twice = flow::rest_marked_frames() - marked - marked_once;
    // The frames a rest hashes to tell whether it continues the placed ones.
    EXPECT_LT(double(marked_twice), 2.4 * double(marked_once)) << c.what << ": " << marked_twice << " against " << marked_once;
    EXPECT_GE(compile_markup(page + c.markup(c.n)).pages, 8u) << c.what;
    EXPECT_LT(double(twice.work), 2.4 * double(once.work)) << c.what << ": " << twice.work << " against " << once.work;
  }
}

// The heights of a block's regions over pages are shared by the copies of its sequences and
// the positions resumed over them, and each page's rest takes those made for the page before:
// the heights copied and compared one by one grow with the pages, where a copy per region
// composed would give their square.
TEST(FlowResume, RegionBacklogsAreCopiedAndComparedInProportionToThePages) {
  const std::string page = "#set page(width: 250pt, height: 200pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string (*markup)(int);
    int n;
  };
  const Case cases[] = {
      {"a quote", [](int n) { return "#quote(block: true)[" + paragraphs(n, 0) + "]"; }, 120},
      {"a block", [](int n) { return "#block[" + paragraphs(n, 0) + "]"; }, 120},
      {"a block in a padded block", [](int n) { return "#block(inset: 4pt)[#block[" + paragraphs(n, 0) + "]]"; }, 120},
      {"a list in a quote", [](int n) { return "#quote(block: true)[#list(" + rows(n, n + 1).substr(2) + ")]"; }, 150},
      {"a block in two columns",
       [](int n) { return "#set page(columns: 2)\n#block[" + paragraphs(n, 0) + "]"; }, 240},
      {"a quote in three columns",
       [](int n) { return "#set page(columns: 3)\n#quote(block: true)[" + paragraphs(n, 0) + "]"; }, 360},
  };
  for (const Case& c : cases) {
    auto work = [&](int n) {
      const std::size_t copied = RegionHeights::heights_copied(), compared = RegionHeights::heights_compared();
      const Compiled run = compile_markup(page + c.markup(n));
      return std::pair{run.pages, RegionHeights::heights_copied() - copied + RegionHeights::heights_compared() - compared};
    };
    auto [pages_once, once] = work(c.n);
    auto [pages_twice, twice] = work(2 * c.n);
    EXPECT_GE(pages_once, 20u) << c.what;
    EXPECT_GE(pages_twice, 2 * pages_once - 2) << c.what;
    // Below one copy of the heights left per page.
    EXPECT_LT(once, pages_once * pages_once / 2) << c.what;
    EXPECT_LE(double(twice), 2.6 * double(once) + 16) << c.what << ": " << twice << " against " << once;
  }
}

// Where notes change the heights of the regions that follow, a grid's heights less its repeated
// header and footer, a cell's less them and a block's less its inset are made once from the
// backlog they come from and kept with it, those of regions added to it as they are asked:
// over a grid's rows the heights worked out grow with the pages, where a change made afresh at
// each row gave about their square. The pages are those of backlogs changed afresh. (A
// block's rests make their own backlog afresh at each page, and the heights less its inset
// with it.)
TEST(FlowResume, BacklogsLessRepeatedRowsOrAnInsetAreWorkedOutOnce) {
  const std::string page = "#set page(width: 250pt, height: 200pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string (*markup)(int);
    int n;
    bool over_rows;
  };
  const Case cases[] = {
      {"a noted table", [](int n) { return "#table(columns: 3" + rows(n, 3) + ")"; }, 300, true},
      {"a noted table with a repeated header and footer",
       [](int n) {
         return "#table(columns: 3, table.header([A], [B], [C])" + rows(n, 3) + ", table.footer([a], [b], [c]))";
       },
       300, true},
      {"noted rowspans under a repeated header",
       [](int n) {
         std::string cells;
         for (int i = 0; i < n; ++i) {
           std::string k = std::to_string(i);
           cells += ", table.cell(rowspan: 2)[Span " + k + "], [a" + k + "#footnote[Note " + k + ".]], [b" + k +
                    "], [c" + k + "], [d" + k + "]";
         }
         return "#table(columns: 3, table.header(repeat: true, [A], [B], [C])" + cells + ")";
       },
       150, true},
      {"noted paragraphs in a block with relative insets",
       [](int n) { return "#block(inset: (top: 5%, bottom: 2pt))[" + paragraphs(n, 2) + "]"; }, 100, false},
      {"a noted list in a padded rowspan cell",
       [](int n) {
         std::string cells;
         for (int i = 0; i < n; ++i) cells += ", [r" + std::to_string(i) + "]";
         return "#table(columns: 2, table.header([A], [B]), table.cell(rowspan: " + std::to_string(n) +
                ")[#pad(y: 3pt)[#list(" + rows(n, 3).substr(2) + ")]]" + cells + ")";
       },
       50, false},
  };
  for (const Case& c : cases) {
    auto work = [&](int n, bool keep) {
      const bool before = RegionHeights::set_keep_changed(keep);
      ResumeRun run = compile_resuming(page + c.markup(n), true, [](auto&& run_layout) {
        const std::size_t changed = RegionHeights::heights_changed();
        run_layout();
        return RegionHeights::heights_changed() - changed;
      });
      RegionHeights::set_keep_changed(before);
      return run;
    };
    const ResumeRun once = work(c.n, true), afresh = work(c.n, false);
    expect_resumed_alike(once, afresh, c.what);
    EXPECT_GE(compile_markup(page + c.markup(c.n)).pages, c.over_rows ? 20u : 10u) << c.what;
    EXPECT_LE(once.work, afresh.work) << c.what;
    if (!c.over_rows) continue;
    const ResumeRun twice = work(2 * c.n, true), twice_afresh = work(2 * c.n, false);
    expect_resumed_alike(twice, twice_afresh, c.what);
    EXPECT_LT(double(twice.work) * 4, double(twice_afresh.work)) << c.what;
    EXPECT_LE(double(twice.work), 2.6 * double(once.work) + 16) << c.what << ": " << twice.work << " against " << once.work;
  }
}

}  // namespace
}  // namespace setmark::grid_test

namespace setmark::grid_test {
namespace {

// A breakable child of a resumable flow is laid out once: while its rests continue its first
// layout, that layout answers how far the child went, where the plan laid out apart over the
// same regions composed each of them a second time (and, nested, made the inner children's
// layouts again for each). The same pages, warnings and words either way, and as laid out from
// the start.
TEST(FlowResume, ABreakableChildsFirstLayoutAnswersForItsPlan) {
  const std::string page = "#set page(width: 320pt, height: 260pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string markup;
  };
  std::string noted, nested;
  for (int i = 0; i < 150; ++i) {
    const std::string item = "Item " + std::to_string(i) + " has some words that fill a line or two of the page" +
                             (i % 3 == 0 ? "#footnote[Note " + std::to_string(i) + ".]" : "");
    noted += "  - " + item + "\n";
    nested += "    - " + item + "\n";
  }
  const Case cases[] = {
      {"a noted list in a term", page + "/ Term: Outer\n" + noted},
      {"a noted list in an item in a term", page + "/ Term: Outer\n  + Middle\n" + nested},
  };
  for (const Case& c : cases) {
    const bool before = flow::set_shared_rest_plans(false);
    ResumeRun apart = compiled(c.markup, true);
    flow::set_shared_rest_plans(true);
    ResumeRun shared = compiled(c.markup, true);
    flow::set_shared_rest_plans(before);
    expect_resumed_alike(shared, apart, c.what);
    expect_resumed_alike(shared, compiled(c.markup, false), c.what);
    EXPECT_GE(compile_markup(c.markup).pages, 8u) << c.what;
    EXPECT_LT(double(shared.work) * 1.3, double(apart.work)) << c.what << ": " << shared.work << " against " << apart.work;
  }
}

// Items of a list, every third with a note.
std::string noted_items(int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += (i ? ", [Item " : "[Item ") + std::to_string(i) + " with words enough for a line or two" +
           (i % 3 == 0 ? "#footnote[Note " + std::to_string(i) + ".]" : "") + "]";
  return out;
}

// A flow's positions keep the layout that the rest of the block they stand in continues for
// their latest regions alone. Where notes change a cell's regions at every page, the rest at
// each page is a layout resumed anew, holding the block's frames up to there: positions that
// each kept theirs held the square of the block's frames. The most rest layouts alive at once
// stays the same however long the block is, and the pages are those of a layout from the start.
TEST(FlowResume, TheRestLayoutsAFlowsPositionsKeepDoNotGrowWithTheBlock) {
  const std::string page = "#set page(width: 320pt, height: 200pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::function<std::string(int)> markup;
    int n;
  };
  const Case cases[] = {
      {"a padded block in a cell",
       [](int n) { return "#table(columns: (1fr, 1fr), [#pad(x: 6pt)[" + paragraphs(n, 3) + "]], [x])"; }, 80},
      {"a list in a cell under a repeated header",
       [](int n) { return "#table(columns: (60pt, 1fr), table.header([H], [H]), [a], [#list(" + noted_items(n) + ")])"; },
       40},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> peaks, pages;
    for (int n : {c.n, 2 * c.n, 4 * c.n}) {
      flow::rest_sessions_peak_reset();
      const std::size_t before = flow::rest_sessions_alive();
      const Compiled run = compile_markup(page + c.markup(n));
      peaks.push_back(flow::rest_sessions_peak() - before);
      pages.push_back(run.pages);
      if (n == 4 * c.n)
        EXPECT_EQ(compiled(page + c.markup(n), true).pages, compiled(page + c.markup(n), false).pages) << c.what;
    }
    EXPECT_GE(pages[2], 3 * pages[0]) << c.what;
    EXPECT_LE(peaks[2], peaks[1] + 8) << c.what << ": " << peaks[0] << ", " << peaks[1] << ", " << peaks[2];
  }
}

// A resumable flow keeps a position at the start of each region. Most stand in no block's rest
// and count one key of their locator: such a position holds neither a rest's room nor a table
// of counts, and one that stands in a rest shares it with the flow's progress. The bytes the
// positions alive hold at once stay within a bound per page as the document doubles.
TEST(FlowResume, ThePositionsOfLongFlowsHoldBoundedBytesAPage) {
  const std::string page = "#set page(width: 320pt, height: 200pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::function<std::string(int)> markup;
    int n;
    double bytes;  // at most, a page (about half of what positions holding a rest's room each held)
  };
  const Case cases[] = {
      {"a list in a cell under a repeated header",
       [](int n) { return "#table(columns: (60pt, 1fr), table.header([H], [H]), [a], [#list(" + noted_items(n) + ")])"; },
       60, 15000},
      {"a padded block in a quote in a cell",
       [](int n) { return "#table(columns: (1fr, 1fr), [#quote(block: true)[#pad(x: 6pt)[" + paragraphs(n, 3) + "]]], [x])"; },
       60, 50000},
  };
  for (const Case& c : cases) {
    std::vector<double> per_page;
    for (int n : {c.n, 2 * c.n}) {
      flow::flow_position_bytes_peak_reset();
      const std::size_t before = flow::flow_position_bytes_alive();
      const Compiled run = compile_markup(page + c.markup(n));
      ASSERT_GE(run.pages, 8u) << c.what;
      per_page.push_back(double(flow::flow_position_bytes_peak() - before) / double(run.pages));
    }
    for (double b : per_page) EXPECT_LT(b, c.bytes) << c.what << ": " << per_page[0] << ", " << per_page[1];
    EXPECT_LT(per_page[1], 1.3 * per_page[0] + 2000.0) << c.what << ": " << per_page[0] << ", " << per_page[1];
  }
}

// A breakable child of a cell (a list in a table's cell, in a list's item) is laid out whole
// at each try of its page, over the regions left, whose later heights the notes of the pages
// further on change from try to try. Kept under the regions it read, it is found again over
// regions that differ only after those: fewer layouts, and each rows or items more add fewer
// of them, with the pages of layouts kept under all their regions.
TEST(FlowResume, BreakableChildrenOfCellsAreFoundAgainOverTheRegionsTheyRead) {
  const std::string page = "#set page(width: 300pt, height: 240pt, margin: 20pt)\n";
  struct Case {
    const char* what;
    std::string (*markup)(int);
  };
  const Case cases[] = {
      {"a table with a list in a cell",
       [](int n) { return "#table(columns: (auto, 1fr), [Key], [#list(" + rows(n, 3).substr(2) + ")], [End], [Last])\n"; }},
      {"a list whose item holds a table with a list",
       [](int n) { return "- #table(columns: (auto, 1fr), [Key], [#list(" + rows(n, 3).substr(2) + ")])\n"; }},
  };
  struct Run {
    double layouts = 0;
    std::string pages;
  };
  for (const Case& c : cases) {
    auto run = [&](int n, bool kept) {
      const bool before = flow::set_first_region_blocks(kept);
      memo_evict(0);
      const std::uint64_t laid = flow::multi_blocks_laid_out();
      Run r;
      r.pages = pages_of(page + c.markup(n));
      r.layouts = double(flow::multi_blocks_laid_out() - laid);
      flow::set_first_region_blocks(before);
      return r;
    };
    const Run once = run(60, true), once_all = run(60, false);
    const Run twice = run(120, true), twice_all = run(120, false);
    EXPECT_EQ(once.pages, once_all.pages) << c.what;
    EXPECT_EQ(twice.pages, twice_all.pages) << c.what;
    EXPECT_GE(compile_markup(page + c.markup(60)).pages, 12u) << c.what;
    EXPECT_LT(once.layouts * 1.25, once_all.layouts) << c.what << ": " << once.layouts << " against " << once_all.layouts;
    EXPECT_LT((twice.layouts - once.layouts) * 1.5, twice_all.layouts - once_all.layouts)
        << c.what << ": " << twice.layouts << ", " << once.layouts << " against " << twice_all.layouts << ", "
        << once_all.layouts;
  }
}

// Where notes leave a column less room than a padding's or an inset's height, the padded
// block's inner region there has none, and the rest of a list inside it waits for the next
// region. It goes on with the frame its layout made for that next region, past the empty one,
// instead of a layout over regions without it resumed at every try of the pages after: the
// padded list composes fewer than twice the regions of one padded at its sides alone.
TEST(FlowResume, ARestGoesPastARegionAPaddingLeavesNoRoom) {
  const std::string page = "#set page(width: 300pt, height: 260pt, margin: 25pt, columns: 2)\n";
  auto list = [](const std::string& open, const std::string& close) {
    std::string items;
    for (int i = 0; i < 40; ++i) {
      std::string note;
      if (i % 4 == 0) {
        note = "#footnote[Note " + std::to_string(i);
        for (int w = 0; w < 130 + 7 * (i % 5); ++w) note += " w" + std::to_string(w);
        note += ".]";
      }
      items += (i ? ", [Item " : "[Item ") + std::to_string(i) + " has words for a line" + note +
               " #table(columns: (20pt, 1fr), table.header([H], [K]), [a], [b], table.cell(rowspan: 2)[c], [d], "
               "[e])]";
    }
    return open + "#terms(([t], [#list(" + items + ")]))" + close + "\n";
  };
  struct Case {
    const char* what;
    std::string padded, sides;
  };
  const Case cases[] = {
      {"a padding", list("#pad(x: 12pt, y: 4pt)[", "]"), list("#pad(x: 12pt)[", "]")},
      {"a block's inset", list("#block(inset: (x: 12pt, y: 4pt))[", "]"), list("#block(inset: (x: 12pt))[", "]")},
  };
  for (const Case& c : cases) {
    const ResumeRun padded = compiled(page + c.padded, true), sides = compiled(page + c.sides, true);
    expect_resumed_alike(padded, compiled(page + c.padded, false), c.what);
    EXPECT_GE(compile_markup(page + c.padded).pages, 20u) << c.what;
    EXPECT_LT(double(padded.work), 2.0 * double(sides.work)) << c.what << ": " << padded.work << " against " << sides.work;
  }
}


// A cell's flow that goes back to its first regions, past the latest 32 whose positions keep
// their rest's layout, goes on from a position at a power of two below them instead of laying
// the block out again from its start: a table in a cell of a table spanning rows, its repeated
// header and a page's note leaving a word or two a page to its long cell, goes on at each page
// from its cell's first regions, and laid the table out again from its start at every page once
// the cell took 33 regions (40 words: 165 s). The regions composed grow with the cell's words.
TEST(FlowResume, AFlowGoingBackToItsFirstRegionsGoesOnFromThereInsteadOfFromTheBlocksStart) {
  const std::string shape = R"smk(#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")
#set heading(numbering: "1.")


#table(columns: (1fr, 1fr), table.cell(rowspan: 3)[x], [#box(stroke: 0.5pt, inset: 2pt)[x]

], table.cell(rowspan: 2)[x], table.cell(rowspan: 3)[w02098 w02099 w02100 w02101

], table.cell(rowspan: 3)[x], [#[w02104 w02105 w02106 w02107#footnote[w02108 w02109 w02110 #box(stroke: 0.5pt, inset: 2pt)[x] #[#block(breakable: true)[w02114 w02115 w02116 w02117 #emph[x] w02123 w02124 w02125 #box(stroke: 0.5pt, inset: 2pt)[x] w02130 w02131 w02132 w02133 w02134 w02135 w02136 w02137 w02138 w02139 w02140 #strong[x] w02143 w02144 #strong[x] w02150 w02151 w02152 w02153 w02154 *w02155 w02156 w02157 w02158* w02159 w02160 w02161 w02162 w02163 w02164 w02165 w02166 w02167 w02168 w02169 w02170 w02171 $"w02172"/2$ w02173 w02174 w02175 w02176 w02177 #box(stroke: 0.5pt, inset: 2pt)[x] w02181 w02182 w02183 w02184 w02185

]

] w02186 w02187 w02188 w02189] w02190 #place(top)[x] w02192 w02193 w02194

])

#table(columns: (60pt, 1fr, 1fr), table.header([x], [w02199 w02200 w02201 w02202 w02203

]), table.cell(colspan: 2)[w02213 w02214 w02215 w02216 w02217

], table.cell(rowspan: 2)[x], table.cell(colspan: 2)[x], [x], table.cell(rowspan: 2)[x], [x], [@LONG@])

], [x], [x], [x], table.cell(rowspan: 3)[x], [x], table.cell(rowspan: 3)[x], table.cell(rowspan: 3)[x], [x], [x], [x], [x], table.cell(colspan: 2)[x], [x], [x], [x], table.cell(rowspan: 2)[x], [x], [x], table.cell(rowspan: 2)[x], [x], table.cell(rowspan: 2)[x], [x], [w02940 w02941 w02942 w02943

], table.cell(colspan: 2)[x], table.cell(rowspan: 3)[x], [x], [x], [w03009 w03010 w03011 w03012 w03013

], [x], [x], table.cell(colspan: 2)[x], [x], [x], table.cell(rowspan: 2)[x], [x], [x], table.cell(rowspan: 3, colspan: 2)[x], table.cell(rowspan: 3)[x], [x], [x], [w03208 w03209 w03210 w03211

], table.cell(colspan: 2)[x], table.cell(rowspan: 2)[x], [x], [x], [w03247 w03248 w03249 w03250 w03251#footnote[x] w03256 w03257 w03258 w03259

], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x])
)smk";
  auto markup = [&](int n) {
    std::string words;
    for (int i = 0; i < n; ++i) words += (i ? " w" : "w") + std::to_string(10000 + i);
    std::string out = shape;
    out.replace(out.find("@LONG@"), 6, words);
    return out;
  };
  std::vector<std::size_t> regions, pages;
  for (int n : {40, 80}) {
    const std::size_t before = flow::flow_composed_regions();
    const Compiled run = compile_markup(markup(n));
    regions.push_back(flow::flow_composed_regions() - before);
    pages.push_back(run.pages);
    EXPECT_TRUE(run.errors.empty()) << joined(run.errors);
  }
  EXPECT_GE(pages[0], 50u);
  EXPECT_GE(pages[1], pages[0] + 30);
  EXPECT_LE(double(regions[1]), 2.2 * double(regions[0])) << regions[0] << ", " << regions[1];
  EXPECT_LE(regions[1], 300 * pages[1]) << regions[1] << " regions for " << pages[1] << " pages";
}

}  // namespace
}  // namespace setmark::grid_test
