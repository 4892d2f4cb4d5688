// The memoised layouts of paragraphs and blocks: an unchanged child is laid out once
// across flows, a changed input lays it out again, and no memo is used with an introspector.
#include <gtest/gtest.h>

#include "layout/flow/tests/flow_test_support.hpp"
#include "library/introspection/introspector.hpp"
#include "library/introspection/tracked.hpp"
#include "realize/memo.hpp"

namespace setmark::flow_test {
namespace {

int g_paragraphs = 0;

Result<LayoutFragment> counted_lines(EngineContext&, std::span<const RealizedPair>, Locator&, const StyleCascade&,
                                     AbsLength width, AbsLength, bool, ParagraphPlacement, const ParagraphOptions&) {
  ++g_paragraphs;
  LayoutFragment out;
  out.frames.push_back(frame_soft({width, abs_pt(10)}));
  return out;
}

Result<LayoutFragment> drive(Fixture& fx, const std::vector<RealizedPair>& pairs, double width) {
  Locator loc;
  return flow_layout_driver(fx.engine, pairs, loc, StyleCascade{}, regions(width, {100}), 1, {}, FlowRole::Block);
}

TEST(FlowMemo, UnchangedChildrenAreLaidOutOnce) {
  Fixture fx;
  fx.engine.world = &fx.env;
  flow::set_flow_inline_layout(counted_lines);
  g_paragraphs = 0;
  Content par = code("par[memo one]");
  Content block = code("block(width: 20pt, height: 10pt, breakable: false, fill: red)");
  std::vector<RealizedPair> pairs{{&par, StyleCascade{}}, {&block, StyleCascade{}}};
  auto first = drive(fx, pairs, 50);
  MemoStats before = memo_stats();
  auto second = drive(fx, pairs, 50);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(g_paragraphs, 1);
  EXPECT_EQ(memo_stats().hits, before.hits + 2);  // the paragraph and the block
  EXPECT_EQ(frame_dump(first->frames[0]), frame_dump(second->frames[0]));
  // Another width is another key.
  auto third = drive(fx, pairs, 60);
  ASSERT_TRUE(third);
  EXPECT_EQ(g_paragraphs, 2);
}

TEST(FlowMemo, NotUsedWithAnIntrospector) {
  Fixture fx;
  fx.engine.world = &fx.env;
  flow::set_flow_inline_layout(counted_lines);
  g_paragraphs = 0;
  Content par = code("par[memo two]");
  std::vector<RealizedPair> pairs{{&par, StyleCascade{}}};
  Introspector introspector;
  TrackedIntrospector tracked(introspector);
  fx.engine.introspector = &tracked;
  ASSERT_TRUE(drive(fx, pairs, 50));
  ASSERT_TRUE(drive(fx, pairs, 50));
  EXPECT_EQ(g_paragraphs, 2);
}

}  // namespace
}  // namespace setmark::flow_test
