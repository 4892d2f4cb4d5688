// What a document's compile may cost for its pages, with the floors for short documents.
#include "fuzz/budget.hpp"

#include <gtest/gtest.h>

namespace setmark::fuzz {
namespace {

// Each row gives pages, elapsed seconds, processor seconds and megabytes. The rows allow 0.02 s
// and 0.3 MB a page, with floors of 2 s and 300 MB.
TEST(ConservationBudget, TimeAndMemoryPerPageWithFloors) {
  const Budget b;
  struct Case {
    CompileCost cost;
    bool over;
    const char* what;
  };
  const Case cases[] = {
      {{1, 1.9, 0, 250}, false, "a short document gets the time of 100 pages and the memory of 1,000"},
      {{1, 2.1, 0, 10}, true, "the time floor"},
      {{5, 0.1, 0, 301}, true, "the memory floor"},
      {{250, 4.9, 0, 290}, false, "250 pages may take 5 s"},
      {{250, 5.1, 0, 290}, true, "250 pages in over 5 s"},
      {{2000, 39, 0, 599}, false, "2,000 pages may take 40 s and 600 MB"},
      {{2000, 30, 0, 601}, true, "2,000 pages in over 600 MB"},
      {{100, 1.0, 9.0, 20}, false, "processor time of all threads is no measure"},
  };
  for (const Case& c : cases) {
    // Both functions must give the same verdict, so a share above 1 and over budget mean one
    // thing.
    EXPECT_EQ(over_budget(b, c.cost), c.over) << c.what;
    EXPECT_EQ(budget_share(b, c.cost) > 1, c.over) << c.what;
  }
  // The share is the larger of the two ratios, not their sum: here memory is at 100 of 300 MB and
  // does not count.
  EXPECT_DOUBLE_EQ(budget_share(b, {400, 16, 0, 100}), 2.0);  // 16 s of 8
  EXPECT_DOUBLE_EQ(budget_share(b, {10, 0.5, 0, 900}), 3.0);  // 900 MB of 300
}

TEST(ConservationBudget, TheDescriptionMarksWhatIsOver) {
  const Budget b;
  // A mark follows each figure over its own limit. 150 pages allow 3 s, but memory stays at its
  // floor.
  EXPECT_EQ(describe_cost(b, {150, 3.5, 5.25, 320}), "150 pages, 3.50 s! of 3.00 (5.25 s CPU), 320 MB! of 300");
  EXPECT_EQ(describe_cost(b, {10, 0.25, 0.3, 40}), "10 pages, 0.25 s of 2.00 (0.30 s CPU), 40 MB of 300");
}

}  // namespace
}  // namespace setmark::fuzz
