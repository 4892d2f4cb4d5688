/*
 * Checks that codepoints fold into run lengths that alternate between skipped and covered,
 * starting with skipped, and that lookups read them back.
 */
#include "library/text/font_coverage.hpp"

#include <gtest/gtest.h>

namespace setmark {
namespace {

TEST(FontCoverage, RunsFromCodepoints) {
  using V = std::vector<std::uint32_t>;
  // {65, 66, 67, 70} skips 65, covers 3, skips 2 (68 and 69), covers 1; input order and duplicates
  // don't matter.
  struct Case {
    V codepoints, runs;
  } cases[] = {
      {{65, 66, 67, 70}, {65, 3, 2, 1}},
      {{70, 67, 65, 66, 66, 70}, {65, 3, 2, 1}},
      {{0}, {0, 1}},
      {{}, {}},
      {{10, 11}, {10, 2}},
      {{10, 12}, {10, 1, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(coverage_from_codepoints(c.codepoints).runs, c.runs);
}

TEST(FontCoverage, Contains) {
  CoverageRuns cov = coverage_from_codepoints({65, 66, 67, 70, 0x1F600});
  for (std::uint32_t c : {65u, 66u, 67u, 70u, 0x1F600u}) EXPECT_TRUE(coverage_contains(cov, c)) << c;
  for (std::uint32_t c : {0u, 64u, 68u, 69u, 71u, 0x1F601u}) EXPECT_FALSE(coverage_contains(cov, c)) << c;
  EXPECT_FALSE(coverage_contains(CoverageRuns{}, 0));
}

}  // namespace
}  // namespace setmark
