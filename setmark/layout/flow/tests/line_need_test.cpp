// Where a paragraph's lines go by their need: the first line needs the second (orphan
// control), the second-to-last the last (widow control), and of three lines the first needs
// all; a line whose need does not fit moves on when the next region holds that need. The
// stand-in's lines are its words, 10pt high.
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
      if (const ShapeItem* s = frame_node_if<ShapeItem>(&e.node)) {
        if (const ShapeRect* rect = std::get_if<ShapeRect>(&s->shape.geometry))
          out += " " + std::to_string(int(rect->size.x.v / abs_pt(1).v + 0.5));
      } else if (frame_node_is<FrameGroup>(e.node)) {
        out += " B";
      }
    }
  }
  return out;
}

class LineNeed : public ::testing::TestWithParam<FlowCase> {};

TEST_P(LineNeed, MovesTheLinesOnTogether) {
  Fixture fx;
  const FlowCase& c = GetParam();
  auto r = layout_fragment(fx.engine, code(c.code), Locator{}, StyleCascade{}, c.regions);
  EXPECT_EQ(lines_per_region(r), c.expected);
}

#define PAR(words) "{ set par(spacing: 0pt, leading: 0pt); set block(spacing: 0pt); " words " }"
#define COSTS(costs, words) \
  "{ set par(spacing: 0pt, leading: 0pt); set text(costs: (" costs ")); " words " }"

const FlowCase kNeedCases[] = {
    {"two lines: the first needs the second", PAR("par[a bb]"), regions(40, {15, 100}), " | 1 2"},
    {"the next region too low for the need: the line stays", PAR("par[a bb]"), regions(40, {15, 15}), " 1 | 2"},
    {"only the next region is asked, not one further on", PAR("par[a bb]"), regions(40, {15, 15, 100}),
     " 1 | 2"},
    {"the last height is the next region", PAR("par[a bb]"), regions(40, {15}, 100.0), " | 1 2"},
    {"three lines: the first needs all three", PAR("par[a bb ccc]"), regions(40, {25, 100}), " | 1 2 3"},
    {"four lines: the first two and the last two", PAR("par[a bb ccc dddd]"), regions(40, {30, 100}),
     " 1 2 | 3 4"},
    {"a line of a hyphenated word needs only itself", PAR("par[a bb ccc- dddd eeeee ffffff]"),
     regions(40, {30, 100}), " 1 2 4 | 4 5 6"},
    {"both controls off: the lines fill the region", COSTS("widow: 0%, orphan: 0%", "par[a bb ccc dddd]"),
     regions(40, {30, 100}), " 1 2 3 | 4"},
    {"orphan control off: the first line alone", COSTS("orphan: 0%", "par[a bb ccc dddd]"),
     regions(40, {10, 100}), " 1 | 2 3 4"},
    {"two lines under widow control alone need nothing more", COSTS("orphan: 0%", "par[a bb]"),
     regions(40, {10, 100}), " 1 | 2"},
    {"no further region: the lines overflow", PAR("par[a bb]"), regions(40, {15}), " 1 2"},
};
INSTANTIATE_TEST_SUITE_P(Flow, LineNeed, ::testing::ValuesIn(kNeedCases));

}  // namespace
}  // namespace setmark::flow_test
