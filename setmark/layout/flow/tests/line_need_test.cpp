// Where a paragraph's lines go when one of them ends in a hyphenated word: with the next
// line, and with all that line keeps (widow and orphan control), in one region. The
// stand-in's lines are its words, 10pt high; a word ending in "-" is hyphenated.
#include <gtest/gtest.h>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/tests/flow_test_support.hpp"

namespace setmark::flow_test {
namespace {

// Each region's lines by their word lengths ("B" for a block), regions parted by " | ".
std::string lines_per_region(const Result<LayoutFragment>& r) {
  if (!r) return "error";
  std::string out;
  for (const Frame& page : r->frames) {
    if (&page != &r->frames.front()) out += " |";
    for (const FrameEntry& e : frame_entries(page)) {
      if (const ShapeItem* s = std::get_if<ShapeItem>(&e.node)) {
        if (const ShapeRect* rect = std::get_if<ShapeRect>(&s->shape.geometry))
          out += " " + std::to_string(int(rect->size.x.v / abs_pt(1).v + 0.5));
      } else if (std::holds_alternative<FrameGroup>(e.node)) {
        out += " B";
      }
    }
  }
  return out;
}

class HyphenatedLineNeed : public ::testing::TestWithParam<FlowCase> {};

TEST_P(HyphenatedLineNeed, KeepsTheNextLineInItsRegion) {
  Fixture fx;
  const FlowCase& c = GetParam();
  auto r = layout_fragment(fx.engine, code(c.code), Locator{}, StyleCascade{}, c.regions);
  EXPECT_EQ(lines_per_region(r), c.expected);
}

#define PAR(words) "{ set par(spacing: 0pt, leading: 0pt); set block(spacing: 0pt); " words " }"

const FlowCase kNeedCases[] = {
    {"a hyphenated line at the foot moves on with the next",
     PAR("par[a bb ccc- dddd eeeee ffffff]"), regions(40, {30, 100}), " 1 2 | 4 4 5 6"},
    {"a hyphenated line inside the region stays",
     PAR("par[a bb- ccc dddd eeeee ffffff]"), regions(40, {30, 100}), " 1 3 3 | 4 5 6"},
    {"without a hyphenated line the region stays full",
     PAR("par[a bb ccc dddd eeeee ffffff]"), regions(40, {30, 100}), " 1 2 3 | 4 5 6"},
    // The next line is the second-to-last, kept with the last by widow control.
    {"with the next line, the widow control the next line carries",
     PAR("par[a bb ccc dddd- eeeee ffffff]"), regions(40, {50, 100}), " 1 2 3 | 5 5 6"},
    // The second line, kept with the first by orphan control, ends in a hyphenated word.
    {"orphan control keeps the first line with the hyphenated second and the third",
     PAR("block(height: 30pt, width: 5pt) + par[a bb- ccc dddd eeeee ffffff]"), regions(40, {50, 100}),
     " B | 1 3 3 4 5 6"},
    {"hyphenated lines in a row move on together",
     PAR("par[a bb ccc- dddd- eeeee ffffff ggggggg]"), regions(40, {40, 100}), " 1 2 | 4 5 5 6 7"},
    {"a hyphenated last line has no next line to keep",
     PAR("par[a bb ccc-] + par[dddd eeeee]"), regions(40, {30, 100}), " 1 2 4 | 4 5"},
    {"without widow and orphan control the hyphen alone moves the line",
     "{ set par(spacing: 0pt, leading: 0pt); set text(costs: (widow: 0%, orphan: 0%)); par[a bb- ccc dddd] }",
     regions(40, {20, 100}), " 1 | 3 3 4"},
    // Regions of one line each cannot keep two lines together: one line a region, none lost.
    {"regions too short for the rule",
     PAR("par[a bb- ccc- dddd]"), regions(40, {10, 10, 10, 10}, 10.0), " 1 | 3 | 4 | 4"},
};
INSTANTIATE_TEST_SUITE_P(Flow, HyphenatedLineNeed, ::testing::ValuesIn(kNeedCases));

}  // namespace
}  // namespace setmark::flow_test
