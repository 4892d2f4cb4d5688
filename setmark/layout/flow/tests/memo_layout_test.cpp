// The memoised layouts of paragraphs and blocks: an unchanged child is laid out once
// across flows, a changed input lays it out again, and with an introspector an entry is
// reused only while the questions it asked get the same answers.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/memo_call.hpp"
#include "layout/flow/tests/flow_test_support.hpp"
#include "library/introspection/introspector.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/layout_show.hpp"
#include "realize/memo.hpp"
#include "realize/route.hpp"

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

// Paragraphs of this fixture go through `counted_lines`, counted from 0.
void count_paragraphs(Fixture& fx) {
  fx.engine.world = &fx.env;
  flow::set_flow_inline_layout(counted_lines);
  g_paragraphs = 0;
}

TEST(FlowMemo, UnchangedChildrenAreLaidOutOnce) {
  Fixture fx;
  count_paragraphs(fx);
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

// The layout caches age like the others: an eviction by age drops the entries, and the
// next flow lays the paragraph out again.
TEST(FlowMemo, EvictionByAgeDropsTheLayoutEntries) {
  Fixture fx;
  count_paragraphs(fx);
  Content par = code("par[memo evicted]");
  std::vector<RealizedPair> pairs{{&par, StyleCascade{}}};
  ASSERT_TRUE(drive(fx, pairs, 70));
  memo_evict(1);  // one compile without use: kept
  ASSERT_TRUE(drive(fx, pairs, 70));
  EXPECT_EQ(g_paragraphs, 1);
  const std::size_t stored = memo_entry_count();
  memo_evict(0);
  EXPECT_LT(memo_entry_count(), stored);
  ASSERT_TRUE(drive(fx, pairs, 70));
  EXPECT_EQ(g_paragraphs, 2);
}

// An introspector with a settable page count; every other question has a fixed answer.
class PageCountQueries final : public IntrospectorQueries {
 public:
  explicit PageCountQueries(std::uint64_t pages) : pages_(pages) {}
  std::vector<Content> query(const ScriptValue&) const override { return {}; }
  std::optional<Content> query_first(const ScriptValue&) const override { return std::nullopt; }
  std::expected<Content, Str> query_unique(const ScriptValue&) const override { return std::unexpected(Str("none")); }
  std::expected<Content, Str> query_label(Label) const override { return std::unexpected(Str("none")); }
  std::uint64_t query_count_before(const ScriptValue&, Location) const override { return 0; }
  std::uint64_t page_count() const override { return pages_; }
  DocPosition position(Location) const override { return {}; }
  std::optional<ScriptValue> page_numbering(std::uint64_t) const override { return std::nullopt; }
  Content page_supplement(std::uint64_t) const override { return Content(); }
  std::optional<Location> keyed_location(u128, Location) const override { return std::nullopt; }

 private:
  std::uint64_t pages_;
};

int g_readers = 0;

// A paragraph whose text says "pages" reads the page count (twice) and is one 10pt line per page.
Result<LayoutFragment> page_reading_lines(EngineContext& engine, std::span<const RealizedPair> children, Locator&,
                                          const StyleCascade&, AbsLength width, AbsLength, bool, ParagraphPlacement,
                                          const ParagraphOptions&) {
  ++g_paragraphs;
  std::string text;
  for (const RealizedPair& p : children) text += content_plain_text(*p.content);
  std::uint64_t lines = 1;
  if (text.find("pages") != std::string::npos && engine.introspector) {
    ++g_readers;
    lines = engine.introspector->page_count();
    engine.introspector->page_count();
  }
  LayoutFragment out;
  for (std::uint64_t i = 0; i < lines; ++i) out.frames.push_back(frame_soft({width, abs_pt(10)}));
  return out;
}

struct Pass {
  explicit Pass(std::uint64_t pages) : queries(pages), tracked(queries, &questions) {}
  PageCountQueries queries;
  std::vector<IntrospectorCall> questions;
  TrackedIntrospector tracked;
};

// A flow of 50pt laid out with the pass's introspector in play.
Result<LayoutFragment> drive_with(Fixture& fx, const std::vector<RealizedPair>& pairs, Pass& pass) {
  fx.engine.introspector = &pass.tracked;
  auto r = drive(fx, pairs, 50);
  fx.engine.introspector = nullptr;
  return r;
}

TEST(FlowMemo, WithAnIntrospectorAnEntryIsReusedWhileItsQuestionsGetTheSameAnswers) {
  Fixture fx;
  fx.engine.world = &fx.env;
  flow::set_flow_inline_layout(page_reading_lines);
  g_paragraphs = g_readers = 0;
  Content plain = code("par[memo plain]");
  Content reader = code("par[memo pages]");
  std::vector<RealizedPair> pairs{{&plain, StyleCascade{}}, {&reader, StyleCascade{}}};
  auto run = [&](Pass& pass) { return drive_with(fx, pairs, pass); };
  Pass one(2);
  auto first = run(one);
  ASSERT_TRUE(first);
  EXPECT_EQ(g_paragraphs, 2);
  // The paragraph's question reached the caller's record once, though it was asked twice.
  ASSERT_EQ(one.questions.size(), 1u);
  EXPECT_EQ(one.questions[0].kind(), IntrospectorCall::Kind::PageCount);

  // Another introspector that gives the same answer: both paragraphs come from the memo,
  // and the reused paragraph's question is handed on to the caller again.
  Pass same(2);
  auto second = run(same);
  ASSERT_TRUE(second);
  EXPECT_EQ(g_paragraphs, 2);
  EXPECT_EQ(same.questions.size(), 1u);
  EXPECT_EQ(frame_dump(first->frames[0]), frame_dump(second->frames[0]));

  // A changed answer lays out again exactly the paragraph that asked.
  Pass more(3);
  auto third = run(more);
  ASSERT_TRUE(third);
  EXPECT_EQ(g_paragraphs, 3);
  EXPECT_EQ(g_readers, 2);
  EXPECT_NE(frame_dump(first->frames[0]), frame_dump(third->frames[0]));

  // Both entries stay under the key: the first answer finds its own again.
  Pass back(2);
  auto fourth = run(back);
  ASSERT_TRUE(fourth);
  EXPECT_EQ(g_paragraphs, 3);
  EXPECT_EQ(frame_dump(first->frames[0]), frame_dump(fourth->frames[0]));

  // An entry that asked the introspector is not taken without one.
  ASSERT_TRUE(drive(fx, pairs, 50));
  EXPECT_EQ(g_paragraphs, 4);
}

// The memo statistics count a layout's miss by why it missed: a paragraph never laid out has
// no entry, and one whose question answers differently in a later pass has one refused.
TEST(FlowMemo, MissesAreCountedByWhyTheyMissed) {
  Fixture fx;
  fx.engine.world = &fx.env;
  flow::set_flow_inline_layout(page_reading_lines);
  Content plain = code("par[memo why plain]");
  Content reader = code("par[memo why pages]");
  std::vector<RealizedPair> pairs{{&plain, StyleCascade{}}, {&reader, StyleCascade{}}};
  struct PassCase {
    const char* name;
    std::uint64_t pages;
    std::uint64_t unkeyed, refused;
  };
  const PassCase passes[] = {
      {"first pass", 2, 2, 0},
      {"same answers", 2, 0, 0},
      {"another page count", 3, 0, 1},
      {"the first answer again", 2, 0, 0},
  };
  for (const PassCase& c : passes) {
    SCOPED_TRACE(c.name);
    Pass pass(c.pages);
    const MemoStats before = memo_stats();
    ASSERT_TRUE(drive_with(fx, pairs, pass));
    const MemoStats after = memo_stats();
    EXPECT_EQ(after.missed_unkeyed - before.missed_unkeyed, c.unkeyed);
    EXPECT_EQ(after.missed_refused - before.missed_refused, c.refused);
    EXPECT_EQ(after.missed_calls, before.missed_calls);
    EXPECT_EQ(after.misses - before.misses, c.unkeyed + c.refused);
  }
}

TEST(FlowMemo, AnEnclosingMemoisedLayoutDependsOnTheQuestionsOfItsChildren) {
  Fixture fx;
  fx.engine.world = &fx.env;
  flow::set_flow_inline_layout(page_reading_lines);
  g_paragraphs = g_readers = 0;
  // A breakable block around a reading paragraph: the block's entry holds the question too.
  Content block = code("block(breakable: true, par[nested pages] + par[nested plain])");
  std::vector<RealizedPair> pairs{{&block, StyleCascade{}}};
  auto run = [&](Pass& pass) { return drive_with(fx, pairs, pass); };
  Pass one(1);
  ASSERT_TRUE(run(one));
  int laid = g_paragraphs;
  EXPECT_GE(laid, 2);
  EXPECT_EQ(one.questions.size(), 1u);
  Pass same(1);
  ASSERT_TRUE(run(same));
  EXPECT_EQ(g_paragraphs, laid);
  EXPECT_EQ(same.questions.size(), 1u);
  // The changed answer misses the block, whose plain paragraph then comes from its own entry.
  Pass more(2);
  ASSERT_TRUE(run(more));
  EXPECT_EQ(g_paragraphs, laid + 1);
}

// A region sequence feeds its width, height, both expansion bytes, full height, backlog and
// last height, in that order: 42 bytes with no backlog and no last height, 50 with a last.
TEST(FlowMemo, RegionSequencesFeedTheirFieldsInKeyOrder) {
  RegionSequence r = regions(100, {50}, std::nullopt, {true, false});
  r.full = abs_pt(60);
  auto fed = [](const RegionSequence& r) {
    Hasher128 h;
    flow::feed_regions(h, r);
    return h.finish();
  };
  auto expected = [&](std::optional<double> last, const RegionHeights& backlog = {}) {
    Hasher128 h;
    h.write_f64(r.size.x.v);
    h.write_f64(r.size.y.v);
    h.write_u8(1);
    h.write_u8(0);
    h.write_f64(r.full.v);
    h.write_u64(backlog.size());
    for (AbsLength b : backlog) h.write_f64(b.v);
    h.write_u64(last ? 1 : 0);
    if (last) h.write_f64(*last);
    return h.finish();
  };
  ASSERT_TRUE(r.backlog.empty());
  EXPECT_EQ(fed(r), expected(std::nullopt));
  RegionSequence with_last = r;
  with_last.last = abs_pt(0);
  EXPECT_EQ(fed(with_last), expected(0.0));
  EXPECT_NE(fed(with_last), fed(r));
  // A backlog feeds its count and then each height in turn.
  RegionSequence with_backlog = with_last;
  with_backlog.backlog = {abs_pt(30), abs_pt(-0.0), abs_pt(12.5)};
  EXPECT_EQ(fed(with_backlog), expected(0.0, with_backlog.backlog));
  // The keys of a layout tell the backlog's heights apart, and its order.
  RegionSequence swapped = with_backlog;
  swapped.backlog = {abs_pt(12.5), abs_pt(-0.0), abs_pt(30)};
  const LocatorKeys base{1, 2};
  EXPECT_NE(flow::with_regions(base, swapped).free, flow::with_regions(base, with_backlog).free);
  EXPECT_EQ(flow::with_regions(base, with_backlog).locator, base.locator);
}

TEST(FlowMemo, RegionVariantsKeepTheLatestUsed) {
  flow::RegionVariants variants(2);
  EXPECT_FALSE(variants.use(1, 10));
  EXPECT_FALSE(variants.use(1, 11));
  EXPECT_FALSE(variants.use(1, 10));  // used again: the latest
  EXPECT_EQ(variants.use(1, 12), std::optional<u128>(11));
  EXPECT_FALSE(variants.use(2, 20));  // another element keeps its own
  EXPECT_EQ(variants.count(1), 2u);
  variants.evict(0);
  EXPECT_EQ(variants.count(1), 0u);
}

// An element asked again for a sequence it dropped keeps one more, up to the most.
TEST(FlowMemo, RegionVariantsKeepMoreForAnElementThatComesBack) {
  flow::RegionVariants variants(2, 3);
  EXPECT_FALSE(variants.use(1, 10));
  EXPECT_FALSE(variants.use(1, 11));
  EXPECT_EQ(variants.use(1, 12), std::optional<u128>(10));
  EXPECT_FALSE(variants.use(1, 10));  // come back to: three kept
  EXPECT_EQ(variants.count(1), 3u);
  EXPECT_EQ(variants.use(1, 13), std::optional<u128>(11));
  EXPECT_EQ(variants.use(1, 11), std::optional<u128>(12));  // no more than the most
  EXPECT_EQ(variants.count(1), 3u);
  EXPECT_EQ(variants.use(2, 20), std::nullopt);  // another element starts from the limit
  EXPECT_FALSE(variants.use(2, 21));
  EXPECT_EQ(variants.use(2, 22), std::optional<u128>(20));
}

// Turns off, while alive, keeping flows under the first regions they read: the flows of these
// tests are kept under all their regions, as those that read every region are.
struct FlowsUnderAllRegions {
  FlowsUnderAllRegions() : before(flow::set_first_region_flows(false)) {}
  ~FlowsUnderAllRegions() { flow::set_first_region_flows(before); }
  bool before;
};

// A flow laid out over many sequences of region heights keeps the layouts of the latest few.
TEST(FlowMemo, AFlowKeepsTheLayoutsOfAFewRegionSequences) {
  FlowsUnderAllRegions all;
  Fixture fx;
  fx.engine.world = &fx.env;
  Content content = code("block(height: 10pt, width: 13pt)");
  ASSERT_TRUE(layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {40, 20})));
  const std::size_t first = memo_entry_count();
  for (int h = 21; h < 21 + 3 * int(flow::kKeptRegionVariants); ++h)
    ASSERT_TRUE(layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {40, double(h)})));
  // The latest few of the flow's layouts; its breakable block fits its first region, which
  // they share, and has one layout for all of them.
  EXPECT_EQ(memo_entry_count(), first + (flow::kKeptRegionVariants - 1));
}

// A flow laid out again and again over a round of more region sequences than are kept (a
// cell measured and laid out over the regions of each try of its page) comes from the memo
// from the second round on, where keeping the latest few would miss every time.
TEST(FlowMemo, AFlowLaidOutOverARoundOfRegionSequencesComesFromTheMemo) {
  FlowsUnderAllRegions all;
  Fixture fx;
  fx.engine.world = &fx.env;
  Content content = code("block(height: 10pt, width: 13pt)");
  memo_evict(0);
  const int round = int(flow::kKeptRegionVariants) + 2;
  std::vector<std::uint64_t> hits;
  for (int pass = 0; pass < 3; ++pass) {
    const std::uint64_t before = memo_stats().hits;
    for (int h = 21; h < 21 + round; ++h)
      ASSERT_TRUE(layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {40, double(h)})));
    hits.push_back(memo_stats().hits - before);
  }
  // In the first round only the block, which fits the first region they share, and the flow's
  // realization, each after its first.
  EXPECT_EQ(hits[0], std::uint64_t(round - 1) + std::uint64_t(round - 1));
  EXPECT_EQ(hits[2], std::uint64_t(round));
}

// A flow over regions that differ only after those it read (a cell's at each try of its page,
// in its row's heights when it expands into them) is laid out once for all of them: found
// under the regions it read, with the empty regions after its content those asked for now.
// The frames are those of a layout without the memo; one that reads a region that differs is
// laid out again, and so is every flow kept under all its regions.
TEST(FlowMemo, AFlowIsFoundAgainOverRegionsThatDifferOnlyAfterThoseItRead) {
  struct Case {
    const char* name;
    const char* content;
    Axes<bool> expand;
    std::vector<std::vector<double>> heights;
    std::size_t layouts;  // laid out under the regions read
  };
  const Case cases[] = {
      {"fits its first region", "block(height: 10pt, width: 13pt) + block(height: 6pt, width: 13pt)",
       {false, false}, {{40, 20, 60}, {40, 21, 60}, {40, 22}, {40, 23, 24, 25}, {40, 20, 60}, {40, 26, 60}}, 1},
      {"expands into its row's heights", "block(height: 10pt, width: 13pt) + block(height: 6pt, width: 13pt)",
       {true, true}, {{40, 20, 60}, {40, 21, 60}, {40, 22}, {40, 23, 24, 25}, {40, 20, 60}, {40, 26, 60}}, 1},
      {"breaks into its second region", "block(height: 30pt, width: 13pt, breakable: false) + block(height: 12pt, width: 13pt, breakable: false)",
       {true, true}, {{40, 20, 60}, {40, 20, 61}, {40, 20, 62, 63}, {40, 21, 60}, {40, 21, 64}, {40, 20, 65}}, 2},
      {"differs in its first region", "block(height: 10pt, width: 13pt)",
       {false, false}, {{40, 20, 60}, {41, 20, 60}, {42, 20, 60}, {40, 21, 60}}, 3},
  };
  for (const Case& c : cases) {
    auto sequence = [&](const std::vector<double>& hs) {
      RegionSequence r = regions(50, {hs[0]}, std::nullopt, c.expand);
      for (std::size_t i = 1; i < hs.size(); ++i) r.backlog.push_back(abs_pt(hs[i]));
      return r;
    };
    std::vector<std::string> fresh;
    for (const auto& hs : c.heights) {
      Fixture fx;
      fresh.push_back(dump(layout_fragment(fx.engine, code(c.content), Locator{}, StyleCascade{}, sequence(hs)), fx.env));
    }
    std::uint64_t misses[2] = {0, 0};
    std::size_t held[2] = {0, 0};
    for (bool first_regions : {true, false}) {
      const bool before = flow::set_first_region_flows(first_regions);
      memo_evict(0);
      Fixture fx;
      fx.engine.world = &fx.env;
      const MemoStats stats = memo_stats();
      const std::size_t layouts = flow_layouts_held();
      for (std::size_t i = 0; i < c.heights.size(); ++i)
        EXPECT_EQ(dump(layout_fragment(fx.engine, code(c.content), Locator{}, StyleCascade{}, sequence(c.heights[i])),
                       fx.env),
                  fresh[i])
            << c.name << " " << i;
      misses[first_regions] = memo_stats().misses - stats.misses;
      held[first_regions] = flow_layouts_held() - layouts;
      flow::set_first_region_flows(before);
    }
    std::set<std::vector<double>> distinct(c.heights.begin(), c.heights.end());
    EXPECT_EQ(held[true], c.layouts) << c.name;
    // Kept under all its regions, the flow is laid out again for every other sequence.
    EXPECT_GE(misses[false], misses[true] + (distinct.size() - c.layouts)) << c.name << ": " << misses[true]
                                                                         << " against " << misses[false];
  }
}

int g_realized = 0;
Result<std::vector<RealizedPair>> counted_realize(RealizeTarget& target, EngineContext& engine, Locator& locator,
                                                  RealizeArenas& arenas, const Content& content,
                                                  const StyleCascade& styles) {
  ++g_realized;
  return flow_routines().realize(target, engine, locator, arenas, content, styles);
}

// A flow over several regions realizes its content once: laid out again over other heights,
// its pairs are rebuilt over the caller's chain, and the frames are those of a layout
// without the memo.
TEST(FlowMemo, AFlowOverSeveralRegionsRealizesOnce) {
  EngineRoutines counting = flow_routines();
  counting.realize = counted_realize;
  Content content = code(
      "block(height: 30pt, width: 17pt) + block(height: 25pt, width: 17pt) + "
      "[#set block(spacing: 6pt)\n#block(height: 20pt, width: 17pt)\n#block(height: 15pt, width: 17pt)] + "
      "block(height: 5pt, width: 17pt) + block(height: 5pt, width: 17pt)");
  // The caller's chain sets the spacing of the blocks without rules of their own.
  Content set = code("{ set block(spacing: 2pt); block() }");
  const StyledPayload* styled = content_as_styled(set);
  ASSERT_NE(styled, nullptr);
  StyleCascade chain = style_cascade_root(styled->styles);
  const std::vector<RegionSequence> sequences{regions(50, {40, 30, 60}), regions(50, {40, 35, 60}),
                                              regions(50, {35, 30, 60})};
  std::vector<std::string> fresh;
  for (const RegionSequence& r : sequences) {
    Fixture fx;
    fx.engine.routines = &counting;
    fresh.push_back(dump(layout_fragment(fx.engine, content, Locator{}, chain, r), fx.env));
  }
  g_realized = 0;
  Fixture fx;
  fx.engine.world = &fx.env;
  fx.engine.routines = &counting;
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    EXPECT_EQ(dump(layout_fragment(fx.engine, content, Locator{}, chain, sequences[i]), fx.env), fresh[i]) << i;
  }
  EXPECT_EQ(g_realized, 1);
}

// A flow laid out again in other regions realizes its content once when it fits the first of
// several or breaks over them, twice when it is laid out in one region (a cell or an item at
// each try of its page, at each width it is measured in: one realized once keeps nothing); the
// frames are those of a layout without the memo.
TEST(FlowMemo, AFlowLaidOutAgainRealizesItsContentOnceOrTwice) {
  EngineRoutines counting = flow_routines();
  counting.realize = counted_realize;
  struct Case {
    const char* name;
    const char* content;
    std::vector<RegionSequence> sequences;
    int realized;
  };
  const Case cases[] = {
      {"one region of other widths", "block(height: 12pt, width: 21pt) + block(height: 7pt, width: 21pt)",
       {regions(50, {40}), regions(45, {40}), regions(40, {40}), regions(35, {40})},
       2},
      {"one region of other heights", "block(height: 13pt, width: 23pt) + block(height: 8pt, width: 23pt)",
       {regions(50, {40}), regions(50, {45}), regions(50, {35}), regions(50, {30})},
       2},
      {"fits over other heights", "block(height: 10pt, width: 17pt) + block(height: 5pt, width: 17pt)",
       {regions(50, {40, 30, 60}), regions(50, {41, 35, 60}), regions(50, {42, 30}), regions(50, {43, 36, 60})},
       1},
      {"breaks", "block(height: 30pt, width: 17pt) + block(height: 25pt, width: 17pt)",
       {regions(50, {40, 30, 60}), regions(50, {41, 35, 60}), regions(50, {42, 30, 60}), regions(50, {43, 36, 60})},
       1},
      {"fits, then breaks", "block(height: 14pt, width: 19pt) + block(height: 9pt, width: 19pt)",
       {regions(50, {40, 30, 60}), regions(50, {20, 35, 60}), regions(50, {45}), regions(50, {15, 36, 60})},
       1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fresh;
    for (const RegionSequence& r : c.sequences) {
      Fixture fx;
      fx.engine.routines = &counting;
      fresh.push_back(dump(layout_fragment(fx.engine, code(c.content), Locator{}, StyleCascade{}, r), fx.env));
    }
    g_realized = 0;
    Fixture fx;
    fx.engine.world = &fx.env;
    fx.engine.routines = &counting;
    for (std::size_t i = 0; i < c.sequences.size(); ++i)
      EXPECT_EQ(dump(layout_fragment(fx.engine, code(c.content), Locator{}, StyleCascade{}, c.sequences[i]), fx.env),
                fresh[i])
          << c.name << " " << i;
    EXPECT_EQ(g_realized, c.realized) << c.name;
  }
}

// The realizations kept of flows that fit are the latest few and go when the compile ends
// (the eviction after it): one laid out again after as many other fitting flows realizes again,
// one that broke does not.
TEST(FlowMemo, AFittingFlowKeepsItsRealizationAWhile) {
  EngineRoutines counting = flow_routines();
  counting.realize = counted_realize;
  Fixture fx;
  fx.engine.world = &fx.env;
  fx.engine.routines = &counting;
  auto lay_out_flow = [&](const std::string& content, const RegionSequence& r) {
    ASSERT_TRUE(layout_fragment(fx.engine, code(content), Locator{}, StyleCascade{}, r));
  };
  const std::string fits = "block(height: 11pt, width: 27pt) + block(height: 4pt, width: 27pt)";
  const std::string breaks = "block(height: 31pt, width: 27pt) + block(height: 26pt, width: 27pt)";
  auto others = [&](int from, int count) {
    for (int i = from; i < from + count; ++i)
      lay_out_flow("block(height: 3pt, width: " + std::to_string(i) + "pt)", regions(500, {40}));
  };
  lay_out_flow(fits, regions(50, {40, 30}));
  lay_out_flow(breaks, regions(50, {40, 30, 60}));
  others(1000, int(flow::kRecentRealizations) / 2);
  g_realized = 0;
  lay_out_flow(fits, regions(45, {40, 30}));
  lay_out_flow(breaks, regions(50, {41, 30, 60}));
  EXPECT_EQ(g_realized, 0);
  others(10000, int(flow::kRecentRealizations) + 2);
  g_realized = 0;
  lay_out_flow(fits, regions(40, {40, 30}));
  lay_out_flow(breaks, regions(50, {42, 30, 60}));
  EXPECT_EQ(g_realized, 1);
  // After the compile's eviction, a fitting flow realizes again; one that broke still does not.
  memo_evict(10);
  g_realized = 0;
  lay_out_flow(fits, regions(35, {40, 30}));
  lay_out_flow(breaks, regions(50, {43, 30, 60}));
  EXPECT_EQ(g_realized, 1);
}

// A realization that draws a location (so does the layout around it).
Result<std::vector<RealizedPair>> located_realize(RealizeTarget& target, EngineContext& engine, Locator& locator,
                                                  RealizeArenas& arenas, const Content& content,
                                                  const StyleCascade& styles) {
  memo_note(MemoNote::DrawsLocation);
  return counted_realize(target, engine, locator, arenas, content, styles);
}

// A layout of a flow in one region 40pt tall at a locator and width, with the realizations and
// the kept realizations counted from the first step.
struct OneRegionStep {
  std::uint64_t locator;
  double width;
  int realized;
  std::size_t held;
};

// Lays `content` out at each step, its frames those of a layout without the memo.
void lay_out_in_one_region(decltype(EngineRoutines::realize) realize, const Content& content,
                           std::span<const OneRegionStep> steps) {
  EngineRoutines counting = flow_routines();
  counting.realize = realize;
  std::vector<std::string> fresh;
  for (const OneRegionStep& s : steps) {
    Fixture fx;
    fx.engine.routines = &counting;
    fresh.push_back(dump(layout_fragment(fx.engine, content, Locator{u128(s.locator)}, StyleCascade{},
                                         regions(s.width, {40})),
                         fx.env));
  }
  Fixture fx;
  fx.engine.world = &fx.env;
  fx.engine.routines = &counting;
  g_realized = 0;
  const std::size_t before = flow::kept_realizations_held();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const OneRegionStep& s = steps[i];
    EXPECT_EQ(dump(layout_fragment(fx.engine, content, Locator{u128(s.locator)}, StyleCascade{},
                                   regions(s.width, {40})),
                   fx.env),
              fresh[i])
        << i;
    EXPECT_EQ(g_realized, s.realized) << i;
    EXPECT_EQ(flow::kept_realizations_held() - before, s.held) << i;
  }
}

// A flow in one region laid out again at other locators in the same region (a running head on
// every page) keeps no realization, which no later layout could take; laid out in another
// region it keeps one, which the next region takes.
TEST(FlowMemo, AFlowInOneRegionKeepsItsRealizationOnlyForOtherRegions) {
  const OneRegionStep steps[] = {{1, 50, 1, 0}, {2, 50, 2, 0}, {3, 50, 3, 0},
                                 {4, 50, 4, 0}, {4, 45, 5, 1}, {4, 40, 5, 1}};
  lay_out_in_one_region(located_realize, code("block(height: 12pt, width: 29pt) + block(height: 6pt, width: 29pt)"),
                        steps);
}

// A flow that keeps its realization takes it at another locator too, in the regions it was
// realized for last, when only its layout drew a location (an unlocated float; the counts hold
// the float's own flow).
TEST(FlowMemo, AFlowInOneRegionTakesItsKeptRealizationAtAnotherLocator) {
  const OneRegionStep steps[] = {{1, 50, 2, 0}, {1, 45, 4, 2}, {2, 45, 4, 2}, {3, 45, 4, 2}, {3, 40, 4, 2}};
  lay_out_in_one_region(
      counted_realize,
      code("block(height: 9pt, width: 31pt) + place(top, float: true, block(height: 5pt, width: 11pt))"), steps);
}

}  // namespace
}  // namespace setmark::flow_test

namespace setmark::flow_test {
namespace {

// A memoised call whose body asks the introspector for the page count (when there is one),
// counted, inside an enclosing memoised call that takes it in `times` times: a grid's cell
// hit in every region of one grid layout.
int g_inner_runs = 0;
// A cache of its own for every tag, so that the tests' calls never meet.
enum class TestCache { Inner, Outer, WarningInner, WarningOuter };
template <TestCache>
LayoutMemoCache<Result<LayoutFragment>>& test_cache() {
  static LayoutMemoCache<Result<LayoutFragment>> c;
  return c;
}
Result<LayoutFragment> inner_call(EngineContext& engine) {
  return memo_call(test_cache<TestCache::Inner>(), engine, u128(7), [](EngineContext& e) -> Result<LayoutFragment> {
    ++g_inner_runs;
    if (e.introspector) e.introspector->page_count();
    // A nested question to the route, as every layout asks for its depth.
    route_depth_ok(e.route, 1, kMaxLayoutDepth);
    LayoutFragment out;
    out.frames.push_back(frame_soft({abs_pt(10), abs_pt(10)}));
    return out;
  });
}
Result<LayoutFragment> outer_call(EngineContext& engine, u128 key, int times) {
  return memo_call(test_cache<TestCache::Outer>(), engine, key, [times](EngineContext& e) -> Result<LayoutFragment> {
    LayoutFragment out;
    for (int i = 0; i < times; ++i) {
      auto r = inner_call(e);
      if (!r) return r;
      out.frames.push_back(r->frames[0]);
    }
    return out;
  });
}

// Taking one stored entry in again and again inside one running call asks its questions once:
// the environment, the route's depth and the introspector answer as before, and the
// enclosing records hold them already.
TEST(FlowMemo, AnEntryTakenInAgainByTheSameCallIsCheckedOnce) {
  Fixture fx;
  fx.engine.world = &fx.env;
  g_inner_runs = 0;
  Pass pass(3);
  fx.engine.introspector = &pass.tracked;
  ASSERT_TRUE(inner_call(fx.engine));  // stored
  EXPECT_EQ(g_inner_runs, 1);
  pass.questions.clear();
  MemoStats before = memo_stats();
  auto r = outer_call(fx.engine, u128(1), 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frames.size(), 20u);
  EXPECT_EQ(g_inner_runs, 1);
  MemoStats after = memo_stats();
  EXPECT_EQ(after.hits - before.hits, 20u);
  // Before: each of the 20 hits asked the entry's recorded calls and questions again, and
  // handed its question on to the enclosing call (20 validations, 20 checks, 20 hand-overs).
  EXPECT_EQ(after.validated - before.validated, 1u);
  EXPECT_EQ(after.checked - before.checked, 1u);
  EXPECT_EQ(after.handed - before.handed, 1u);
  // The enclosing call depends on the inner one's question all the same.
  ASSERT_EQ(pass.questions.size(), 1u);
  EXPECT_EQ(pass.questions[0].kind(), IntrospectorCall::Kind::PageCount);

  // Another pass, whose introspector answers otherwise: the inner entry is not taken, and
  // is laid out again once for the enclosing call.
  Pass other(4);
  fx.engine.introspector = &other.tracked;
  ASSERT_TRUE(outer_call(fx.engine, u128(2), 5));
  EXPECT_EQ(g_inner_runs, 2);
  // The same answer as the first pass: both entries are found, each checked once more for
  // the new introspector.
  Pass again(3);
  fx.engine.introspector = &again.tracked;
  before = memo_stats();
  ASSERT_TRUE(outer_call(fx.engine, u128(1), 20));
  EXPECT_EQ(g_inner_runs, 2);
  EXPECT_EQ(memo_stats().checked - before.checked, 1u);  // the outer entry, checked and taken
  fx.engine.introspector = nullptr;
}

// A sink that counts every warning it is given, equal ones too.
class CountingSink final : public EngineSink {
 public:
  void add_warning(SourceDiagnostic) override { ++warnings; }
  void delay(DiagnosticList) override {}
  void push_value(ScriptValue, std::optional<Styles>) override {}
  int warnings = 0;
};

// An enclosing call that takes in, 30 times, a nested entry that warned: its record holds the
// warning once, so a hit on it replays one warning, not thirty (every sink keeps an equal
// warning once: the compile's warnings are the same).
TEST(FlowMemo, AnEqualWarningIsRecordedOnce) {
  Fixture fx;
  fx.engine.world = &fx.env;
  auto inner = [](EngineContext& engine) {
    return memo_call(test_cache<TestCache::WarningInner>(), engine, u128(11), [](EngineContext& e) -> Result<LayoutFragment> {
      e.sink->add_warning(SourceDiagnostic::warning(Span::detached(), "a nested warning"));
      LayoutFragment out;
      out.frames.push_back(frame_soft({abs_pt(1), abs_pt(1)}));
      return out;
    });
  };
  auto outer = [&](EngineContext& engine) {
    return memo_call(test_cache<TestCache::WarningOuter>(), engine, u128(12), [&](EngineContext& e) -> Result<LayoutFragment> {
      LayoutFragment out;
      for (int i = 0; i < 30; ++i) out.frames.push_back(inner(e)->frames[0]);
      return out;
    });
  };
  ASSERT_TRUE(outer(fx.engine));
  CountingSink counting;
  EngineContext again = fx.engine;
  again.sink = &counting;
  ASSERT_TRUE(outer(again));  // a hit: the stored record's sink calls are replayed
  EXPECT_EQ(counting.warnings, 1);  // before: 30
  ASSERT_EQ(fx.sink.warnings.size(), 1u);
  EXPECT_EQ(fx.sink.warnings[0].message.view(), "a nested warning");
}

// Questions whether the depth stays within a limit are kept as the largest increment answered
// yes and the smallest answered no; the current route answers them alike exactly when it
// answers every recorded one alike.
TEST(FlowMemo, DepthQuestionsAreKeptAsTheirBounds) {
  MemoRecord record;
  for (std::uint32_t a = 1; a <= 12; ++a) record.push_route_question(MemoCall::Kind::RouteDepthOk, 0, a, 72, 1);
  record.push_route_question(MemoCall::Kind::RouteDepthOk, 0, 90, 72, 0);
  record.push_route_question(MemoCall::Kind::RouteDepthOk, 0, 95, 72, 0);
  std::size_t depth_calls = 0;
  for (const MemoCall& c : record.calls()) depth_calls += c.kind == MemoCall::Kind::RouteDepthOk;
  EXPECT_EQ(depth_calls, 2u);  // before: 14
  test::MemoryEnv env;
  DiagnosticSink sink;
  auto valid_at = [&](std::size_t len) {
    Route route{nullptr, std::nullopt, len};
    return memo_validate(record, MemoInputs{&env, &route, &sink});
  };
  auto each_alike = [](std::size_t len) {
    for (std::uint32_t a = 1; a <= 12; ++a)
      if (!(len + a <= 72)) return false;
    return !(len + 90 <= 72) && !(len + 95 <= 72);
  };
  for (std::size_t len : {0u, 10u, 59u, 60u, 61u, 72u})
    EXPECT_EQ(valid_at(len), each_alike(len)) << len;
  EXPECT_TRUE(valid_at(60));
  EXPECT_FALSE(valid_at(61));
}

// Forty units of 10pt, each an end tag of its own, filled into the regions in order; the first
// region takes one unit less when a later one is shorter than 25pt, so a layout over shorter
// later heights never continues the frames placed from the first one.
int g_unit_layouts = 0;
Result<LayoutFragment> units_over_regions(const Content&, EngineContext&, Locator, const StyleCascade&,
                                          const RegionSequence& regions) {
  ++g_unit_layouts;
  bool shorter_later = false;
  for (AbsLength b : regions.backlog) shorter_later = shorter_later || b.v < abs_pt(25).v;
  LayoutFragment out;
  RegionSizes sizes = region_sizes_iter(regions);
  std::uint64_t unit = 0;
  for (bool first = true; unit < 40; first = false) {
    auto s = sizes.next();
    if (!s) break;
    std::size_t fits = std::size_t(std::max(1.0, s->y.v / abs_pt(10).v)) - (first && shorter_later ? 1 : 0);
    Frame f = frame_soft({s->x, s->y});
    for (std::size_t i = 0; i < fits && unit < 40; ++i, ++unit)
      frame_push(f, {Scalar(0.0), abs_pt(10.0 * double(i))}, Tag::end(Location{u128(unit + 1)}, 0));
    out.frames.push_back(std::move(f));
  }
  return out;
}

// The units anywhere in `f`, its groups included.
std::vector<std::uint64_t> units_in(const Frame& f) {
  std::vector<std::uint64_t> out;
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* tag = frame_node_if<Tag>(&e.node); tag && tag->kind == Tag::Kind::End)
      out.push_back(std::uint64_t(tag->location.hash) - 1);
    else if (const auto* g = frame_node_if<FrameGroup>(&e.node))
      for (std::uint64_t u : units_in(g->frame)) out.push_back(u);
  }
  return out;
}

// A rest whose layouts over the heights met so far never continue its placed frames keeps its
// first layout and tries again after 1, 2, 4, ... regions, not on every one: each try lays the
// block out from its start. Every unit is still placed once, in order.
TEST(FlowMemo, ARestThatCannotContinueTriesAgainLessAndLessOften) {
  Fixture fx;
  fx.engine.world = &fx.env;
  auto block = block_of_callback(code("[units]"), LayoutCallback::Routine(FragmentRoutine(units_over_regions)), {});
  ASSERT_TRUE(block);
  flow::MultiBlockPiece piece;
  piece.element = *block;
  g_unit_layouts = 0;
  auto first = flow::multi_block_piece_layout(piece, fx.engine, regions(100, {30}, 30));
  ASSERT_TRUE(first && first->second);
  std::vector<std::uint64_t> placed = units_in(first->first);
  std::optional<flow::MultiBlockRest> rest = std::move(first->second);
  std::size_t regions_taken = 1;
  while (rest && regions_taken < 40) {
    // Each later page has 20pt left, as a footnote would leave it.
    auto r = flow::multi_block_rest_layout(std::move(*rest), fx.engine, regions(100, {20}, 30));
    ASSERT_TRUE(r);
    std::vector<std::uint64_t> units = units_in(r->frame);
    placed.insert(placed.end(), units.begin(), units.end());
    rest = std::move(r->next);
    ++regions_taken;
  }
  std::vector<std::uint64_t> all(40);
  for (std::uint64_t i = 0; i < 40; ++i) all[i] = i;
  EXPECT_EQ(placed, all);
  EXPECT_EQ(regions_taken, 14u);
  // The first layout, then tries at the second, third, fourth, sixth and tenth regions: before,
  // one per region (14).
  EXPECT_EQ(g_unit_layouts, 6);
}

// Thirty units of 10pt filled into the regions in order; a region shorter than 15pt is left
// empty (a frame of no size), as a table leaves a region too small for its header.
int g_skipping_layouts = 0;
Result<LayoutFragment> units_skipping_short_regions(const Content&, EngineContext&, Locator, const StyleCascade&,
                                                    const RegionSequence& regions) {
  ++g_skipping_layouts;
  LayoutFragment out;
  RegionSizes sizes = region_sizes_iter(regions);
  for (std::uint64_t unit = 0; unit < 30;) {
    auto s = sizes.next();
    if (!s) break;
    if (s->y.v < abs_pt(15).v) {
      out.frames.push_back(frame_soft({Scalar(0.0), Scalar(0.0)}));
      continue;
    }
    Frame f = frame_soft({abs_pt(10), s->y});
    for (std::size_t i = 0; i + 1 <= std::size_t(s->y.v / abs_pt(10).v) && unit < 30; ++i, ++unit)
      frame_push(f, {Scalar(0.0), abs_pt(10.0 * double(i))}, Tag::end(Location{u128(unit + 1)}, 0));
    out.frames.push_back(std::move(f));
  }
  return out;
}

// A region that a block's rest leaves empty goes to the next one, and the rest goes on there
// with the frame its layout gave that region: the block is not laid out again from its start
// for each such region, and every unit is placed once, in order, none in a short region.
TEST(FlowMemo, ARestGoesOnPastARegionItLeftEmpty) {
  Fixture fx;
  fx.engine.world = &fx.env;
  auto block = block_of_callback(code("[units]"), LayoutCallback::Routine(FragmentRoutine(units_skipping_short_regions)),
                                 {});
  ASSERT_TRUE(block);
  g_skipping_layouts = 0;
  std::initializer_list<double> heights{30, 10, 30, 30, 10, 30, 10, 30, 30, 10, 30};
  auto r = layout_fragment(fx.engine, *block, Locator{}, StyleCascade{}, regions(100, heights, 30));
  ASSERT_TRUE(r.has_value());
  std::vector<std::uint64_t> placed;
  std::vector<double> h(heights);
  for (std::size_t i = 0; i < r->frames.size(); ++i) {
    std::vector<std::uint64_t> units = units_in(r->frames[i]);
    if (i < h.size() && h[i] < 15) EXPECT_TRUE(units.empty()) << "region " << i;
    placed.insert(placed.end(), units.begin(), units.end());
  }
  std::vector<std::uint64_t> all(30);
  for (std::uint64_t i = 0; i < 30; ++i) all[i] = i;
  EXPECT_EQ(placed, all);
  EXPECT_EQ(r->frames.size(), 14u);
  // Before: laid out again from its start after each short region (8 layouts).
  EXPECT_EQ(g_skipping_layouts, 1);
}

// A stored record is read without its lock: hits on one entry from several threads at once
// (page runs side by side) all find it valid where it is and replay its warning.
TEST(FlowMemo, AStoredRecordIsReadAlikeFromSeveralThreads) {
  MemoRecord record;
  record.push_route_question(MemoCall::Kind::RouteDepthOk, 0, 3, 72, 1);
  record.push_route_question(MemoCall::Kind::RouteDepthOk, 0, 90, 72, 0);
  MemoCall warn(MemoCall::Kind::SinkWarn);
  auto change = std::make_shared<MemoSinkChange>();
  change->diag = SourceDiagnostic::warning(Span::detached(), "a stored warning");
  warn.change = std::move(change);
  warn.answer = 1;
  record.push(std::move(warn));
  record.finish_running();
  test::MemoryEnv env;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (std::size_t i = 0; i < 300; ++i) {
        Route route{nullptr, std::nullopt, i % 80};
        CountingSink sink;
        MemoInputs inputs{&env, &route, &sink};
        if (memo_validate(record, inputs) != (route.len + 3 <= 72 && route.len + 90 > 72)) ++wrong;
        memo_replay(record, inputs);
        if (sink.warnings != 1) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(record.calls().size(), 3u);
}

// The sink changes a tracked sink records come back alike on a replay: the warning, the
// delayed errors and the inspected value with its styles.
TEST(FlowMemo, ARecordReplaysEverySinkChange) {
  MemoRecord record;
  DiagnosticSink first;
  TrackedSink tracked(first, &record);
  tracked.add_warning(SourceDiagnostic::warning(Span::detached(), "a warning"));
  DiagnosticList errors;
  errors.push_back(SourceDiagnostic::error(Span::detached(), "a delayed error"));
  tracked.delay(errors);
  tracked.push_value(ScriptValue(std::int64_t(7)), Styles{});
  record.finish_running();
  test::MemoryEnv env;
  Route route{nullptr, std::nullopt, 0};
  DiagnosticSink replayed;
  memo_replay(record, MemoInputs{&env, &route, &replayed});
  ASSERT_EQ(replayed.warnings.size(), 1u);
  EXPECT_EQ(replayed.warnings[0].message.view(), "a warning");
  ASSERT_EQ(replayed.delayed.size(), 1u);
  EXPECT_EQ(replayed.delayed[0].message.view(), "a delayed error");
  ASSERT_EQ(replayed.values.size(), 1u);
  EXPECT_EQ(replayed.values[0].value.as<std::int64_t>(), 7);
  EXPECT_TRUE(replayed.values[0].styles.has_value());
  EXPECT_EQ(first.warnings.size(), 1u);
}

// A breakable block's piece asked for the layout it held before its last change gets it
// back from its spare entry, with its marks: a rest continuing an earlier layout asks for the
// relaid one and the earlier one in turn, region after region.
TEST(FlowMemo, ABlockPieceKeepsItsPreviousLayoutBesideTheCurrentOne) {
  Fixture fx;
  fx.engine.world = &fx.env;
  flow::MultiBlockPiece piece;
  piece.element = code("block(breakable: true, height: 100pt, width: 10pt)");
  RegionSequence a = regions(10, {30, 30}, 30);
  RegionSequence b = regions(10, {30, 20}, 30);
  ASSERT_TRUE(flow::multi_block_piece_layout(piece, fx.engine, a));
  ASSERT_TRUE(flow::multi_block_piece_layout(piece, fx.engine, b));
  MemoStats before = memo_stats();
  const std::size_t marked = flow::rest_marked_frames();
  for (int i = 0; i < 10; ++i) {
    auto ra = flow::multi_block_piece_layout(piece, fx.engine, a);
    auto rb = flow::multi_block_piece_layout(piece, fx.engine, b);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(fmt_abs_pt(ra->first.size.y), "30pt");
  }
  // Before: every change of key laid the block out through the memo again (20 lookups) and
  // marked its first frame again (20 marks).
  EXPECT_EQ(memo_stats().hits - before.hits, 0u);
  EXPECT_EQ(memo_stats().misses - before.misses, 0u);
  EXPECT_EQ(flow::rest_marked_frames() - marked, 0u);
}

}  // namespace
}  // namespace setmark::flow_test
