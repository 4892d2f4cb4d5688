// A list or table laid out again from its start (its block, cell or item resumed at each page
// whose notes change its room) sizes its columns from the widths kept the first time: the same
// pages and warnings as when its columns are measured anew each time, and measurements that
// grow with the length instead of with the relayouts.
#include <gtest/gtest.h>

#include <string>

#include "layout/grid/layouter.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "realize/memo.hpp"

namespace setmark::grid_test {
namespace {

CountedRun columns_compiled(const std::string& markup, bool kept) {
  return compile_counting(markup, grid_keep_measured_columns, kept, grid_columns_measured);
}

const std::string kColumnsPage = "#set page(width: 300pt, height: 260pt, margin: 25pt)\n";

std::string columns_noted_items(int n, const std::string& mark, int every = 1) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    out += mark + " Item " + k + " says a little more than the one before" +
           (i % every == 0 ? "#footnote[About " + k + ".]" : "") + "\n";
  }
  return out;
}

std::string columns_noted_rows(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    out += ", [y" + k + "], [Town " + k + "], [Something" + (i % 3 == 0 ? "#footnote[Source " + k + ".]" : "") + "]";
  }
  return out;
}

struct ColumnsShape {
  const char* what;
  std::string (*markup)(int);
};

const ColumnsShape kColumnsShapes[] = {
    {"a numbered list of noted items in a block",
     [](int n) { return kColumnsPage + "#block[\n" + columns_noted_items(n, "+") + "]\n"; }},
    {"a bullet list in a stack in a list item",
     [](int n) { return kColumnsPage + "#list([#stack(dir: ttb, [Top], [\n" + columns_noted_items(n, "-", 3) + "])])\n"; }},
    {"a table of automatic columns with a repeated header in a block",
     [](int n) {
       return kColumnsPage + "#block[#table(columns: (auto, auto, auto), table.header([Year], [Place], [What])" +
              columns_noted_rows(n) + ")]\n";
     }},
    {"small noted lists in one long list item",
     [](int n) {
       std::string body;
       for (int i = 0; i < n; ++i) {
         std::string k = std::to_string(i);
         body += "Paragraph " + k + " of the item.\n\n+ First of " + k + "#footnote[Note " + k + ".]\n+ Second of " + k + "\n\n";
       }
       return kColumnsPage + "#list([" + body + "])\n";
     }},
    {"a noted table too wide for its page in a block",
     [](int n) {
       std::string rows;
       for (int i = 0; i < n; ++i)
         rows += ", [Unbreakable" + std::string(20, 'x') + std::to_string(i) + "], [Another" + std::string(20, 'y') +
                 (i % 3 == 0 ? "#footnote[Note " + std::to_string(i) + ".]" : "") + "]";
       return kColumnsPage + "#block[#table(columns: (auto, auto)" + rows + ")]\n";
     }},
    {"a list in a table cell", [](int n) { return kColumnsPage + "#table(columns: 2, [Side], [\n" + columns_noted_items(n, "-", 2) + "])\n"; }},
};

TEST(GridColumns, KeptWidthsGiveThePagesOfWidthsMeasuredAnew) {
  for (const ColumnsShape& shape : kColumnsShapes) {
    const std::string markup = shape.markup(60);
    CountedRun fresh = columns_compiled(markup, false);
    CountedRun kept = columns_compiled(markup, true);
    expect_counted_alike(kept, fresh, shape.what);
    EXPECT_GE(compile_markup(markup).pages, 4u) << shape.what;
    if (std::string(shape.what).find("too wide") != std::string::npos) EXPECT_FALSE(kept.warnings.empty());
  }
}

// Small lists in one long item: the item's rest is laid out again at each page whose notes
// change its room, and each list in it from its start. Measured anew, their columns were
// measured more often than the lists' count doubles (1,482 and 5,078 times for 40 and 80 of
// them); kept, once for each list and width and height.
TEST(GridColumns, KeptMeasurementsGrowWithTheLength) {
  const ColumnsShape& shape = kColumnsShapes[3];
  CountedRun small = columns_compiled(shape.markup(40), true);
  CountedRun large = columns_compiled(shape.markup(80), true);
  CountedRun fresh = columns_compiled(shape.markup(80), false);
  EXPECT_LE(large.counted, small.counted * 2 + 8) << small.counted << " then " << large.counted;
  EXPECT_LE(large.counted, fresh.counted);
}

}  // namespace
}  // namespace setmark::grid_test
