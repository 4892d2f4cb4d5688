// Flow layout of small documents, compared as frame dumps.
#include <gtest/gtest.h>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/tests/flow_test_support.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/layout_callback.hpp"
#include "realize/memo.hpp"

namespace setmark::flow_test {
namespace {

class FlowCases : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowCases, LaysOut) {
  Fixture fx;
  const FlowCase& c = GetParam();
  Content content = code(c.code);
  auto r = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, c.regions);
  EXPECT_EQ(dump(r, fx.env), c.expected);
}

// Blocks without bodies, spacing and breaks need no text.
const FlowCase kCases[] = {
    {"pagebreak in a container",
     "block(height: 10pt) + pagebreak()",
     regions(100, {100}),
     "error: pagebreaks are not allowed inside of containers (hint: try using a `#colbreak()` instead)"},
    {"infinite width that expands",
     "block(height: 10pt)",
     regions(INFINITY, {100}, std::nullopt, {true, false}),
     "error: cannot expand into infinite width"},
    {"infinite on both axes, expanding on both: the width is told",
     "block(height: 10pt)",
     regions(INFINITY, {INFINITY}, std::nullopt, {true, true}),
     "error: cannot expand into infinite width"},
    {"infinite height that expands",
     "block(height: 10pt)",
     regions(100, {INFINITY}, std::nullopt, {false, true}),
     "error: cannot expand into infinite height"},
    {"infinite width without expansion",
     "block(height: 10pt, width: 20pt)",
     regions(INFINITY, {100}),
     "page 1\nframe soft 20pt x 10pt\n  (0pt, 0pt) group\n    frame hard 20pt x 10pt\n"},
    {"weak paragraph spacing gives way to a block's above",
     "{ set par(spacing: 10pt); block(height: 20pt, width: 10pt) + block(height: 20pt, width: 10pt, above: 6pt) }",
     regions(100, {100}),
     "page 1\nframe soft 10pt x 46pt\n  (0pt, 0pt) group\n    frame hard 10pt x 20pt\n"
     "  (0pt, 26pt) group\n    frame hard 10pt x 20pt\n"},
    {"the larger of two equal weak spacings",
     "{ set par(spacing: 10pt); block(height: 20pt, width: 10pt) + v(14pt, weak: true) + block(height: 20pt, width: 10pt) }",
     regions(100, {100}),
     "page 1\nframe soft 10pt x 54pt\n  (0pt, 0pt) group\n    frame hard 10pt x 20pt\n"
     "  (0pt, 34pt) group\n    frame hard 10pt x 20pt\n"},
    {"strong spacing adds to weak spacing",
     "{ set block(spacing: 0pt); block(height: 20pt, width: 10pt) + v(5pt) + v(5pt) + block(height: 20pt, width: 10pt) }",
     regions(100, {100}),
     "page 1\nframe soft 10pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 20pt\n"
     "  (0pt, 30pt) group\n    frame hard 10pt x 20pt\n"},
    {"weak spacing at the top of a region is dropped",
     "v(30pt, weak: true) + block(height: 20pt, width: 10pt)",
     regions(100, {100}),
     "page 1\nframe soft 10pt x 20pt\n  (0pt, 0pt) group\n    frame hard 10pt x 20pt\n"},
    {"fractional spacing shares the free space in proportion",
     "block(height: 20pt, width: 10pt) + v(1fr) + block(height: 20pt, width: 10pt) + v(3fr)",
     regions(100, {100}),
     "page 1\nframe soft 10pt x 100pt\n  (0pt, 0pt) group\n    frame hard 10pt x 20pt\n"
     "  (0pt, 35pt) group\n    frame hard 10pt x 20pt\n"},
    {"a fractional block takes the space that is left",
     "{ set block(spacing: 0pt); block(height: 30pt, width: 10pt) + block(height: 1fr, width: 10pt) }",
     regions(100, {100}),
     "page 1\nframe soft 10pt x 100pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"
     "  (0pt, 30pt) group\n    frame hard 10pt x 70pt\n"},
    {"a breakable block over regions of 50pt and 100pt",
     "block(height: 120pt, width: 10pt)",
     regions(100, {50, 100}),
     "page 1\nframe soft 10pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 50pt\n"
     "page 2\nframe soft 10pt x 70pt\n  (0pt, 0pt) group\n    frame hard 10pt x 70pt\n"},
    {"a breakable block over a repeated last region",
     "block(height: 120pt, width: 10pt)",
     regions(100, {50}, 30),
     "page 1\nframe soft 10pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 50pt\n"
     "page 2\nframe soft 10pt x 30pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"
     "page 3\nframe soft 10pt x 30pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"
     "page 4\nframe soft 10pt x 10pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"},
    {"an unbreakable block moves to the next region",
     "{ set block(spacing: 0pt); block(height: 30pt, width: 10pt) + block(height: 30pt, width: 10pt, breakable: false) }",
     regions(100, {50, 100}),
     "page 1\nframe soft 10pt x 30pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"
     "page 2\nframe soft 10pt x 30pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"},
    {"sizes in em are taken at the text size",
     "{ set text(size: 10pt); block(height: 2em, width: 3em, breakable: false) + block(height: 1em, width: 1em) }",
     regions(100, {100}),
     "page 1\nframe soft 30pt x 42pt\n  (0pt, 0pt) group\n    frame hard 30pt x 20pt\n"
     "  (0pt, 32pt) group\n    frame hard 10pt x 10pt\n"},
    {"content that fits no region overflows the last",
     "block(height: 80pt, width: 10pt, breakable: false)",
     regions(100, {50}),
     "page 1\nframe soft 10pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 80pt\n"},
    {"a column break ends the region",
     "{ set block(spacing: 0pt); block(height: 10pt, width: 10pt) + colbreak() + block(height: 10pt, width: 10pt) }",
     regions(100, {50, 50}),
     "page 1\nframe soft 10pt x 10pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"
     "page 2\nframe soft 10pt x 10pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"},
    {"a weak column break at the top is ignored",
     "{ set block(spacing: 0pt); colbreak(weak: true) + block(height: 10pt, width: 10pt) }",
     regions(100, {50, 50}),
     "page 1\nframe soft 10pt x 10pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"},
    {"regions that expand vertically give a frame per region",
     "block(height: 10pt, width: 10pt)",
     regions(100, {50, 40}, std::nullopt, {false, true}),
     "page 1\nframe soft 10pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"
     "page 2\nframe soft 0pt x 40pt\n"},
    {"a placed element at the bottom",
     "block(height: 10pt, width: 10pt) + place(bottom + right, block(height: 5pt, width: 5pt))",
     regions(100, {50}, std::nullopt, {true, true}),
     "page 1\nframe soft 100pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"
     "  (95pt, 45pt) group\n    frame hard 5pt x 5pt\n"},
    {"automatic placement without float",
     "place(auto, block(height: 5pt))",
     regions(100, {50}),
     "error: automatic positioning is only available for floating placement "
     "(hint: you can enable floating placement with `place(float: true, ..)`)"},
    {"a float in the middle",
     "place(horizon, float: true, block(height: 5pt))",
     regions(100, {50}),
     "error: vertical floating placement must be `auto`, `top`, or `bottom`"},
    {"a top float over the flow",
     "{ set block(spacing: 0pt); block(height: 10pt, width: 10pt) + place(top, float: true, clearance: 4pt, block(height: 6pt, width: 20pt)) }",
     regions(100, {50}),
     "page 1\nframe soft 20pt x 20pt\n  (0pt, 0pt) group\n    frame hard 20pt x 6pt\n"
     "  (0pt, 10pt) group\n    frame hard 10pt x 10pt\n"},
    {"a bottom float under the flow after its clearance",
     "{ set block(spacing: 0pt); block(height: 10pt, width: 10pt) + place(bottom, float: true, clearance: 4pt, block(height: 6pt, width: 20pt)) }",
     regions(100, {50}),
     "page 1\nframe soft 20pt x 20pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"
     "  (0pt, 14pt) group\n    frame hard 20pt x 6pt\n"},
    {"a float too tall for the region waits for the next",
     "{ set block(spacing: 0pt); block(height: 40pt, width: 10pt) + place(top, float: true, clearance: 0pt, block(height: 20pt, width: 20pt, breakable: false)) }",
     regions(100, {50, 50}),
     "page 1\nframe soft 10pt x 40pt\n  (0pt, 0pt) group\n    frame hard 10pt x 40pt\n"
     "page 2\nframe soft 20pt x 20pt\n  (0pt, 0pt) group\n    frame hard 20pt x 20pt\n"},
    // No region holds it: an automatic float takes its side by where it would stand, which for
    // a float taller than what is left is always the lower half. Its foot is at the region's
    // foot; the flow above it is as tall as the region leaves it, and overflows.
    {"a float no region holds goes to the side its position gives",
     "{ set block(spacing: 0pt); block(height: 30pt, width: 10pt) + place(auto, float: true, clearance: 0pt, block(height: 40pt, width: 20pt, breakable: false)) }",
     regions(100, {50}),
     "page 1\nframe soft 20pt x 50pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"
     "  (0pt, 10pt) group\n    frame hard 20pt x 40pt\n"},
    // A sticky block at the top of a region, with what follows it too tall for the rest of
    // the region: moving both on gains nothing where the next region is no taller, so the
    // block stays (before: moved on through every region, each left empty).
    {"a sticky block at the top stays when the next region is no taller",
     "{ set block(spacing: 0pt); block(height: 10pt, width: 5pt, sticky: true) + block(height: 25pt, width: 5pt, breakable: false) }",
     regions(50, {30, 30, 30, 30}),
     "page 1\nframe soft 5pt x 10pt\n  (0pt, 0pt) group\n    frame hard 5pt x 10pt\n"
     "page 2\nframe soft 5pt x 25pt\n  (0pt, 0pt) group\n    frame hard 5pt x 25pt\n"},
    {"a sticky block at the top moves on with what follows to a taller region",
     "{ set block(spacing: 0pt); block(height: 10pt, width: 5pt, sticky: true) + block(height: 25pt, width: 5pt, breakable: false) }",
     regions(50, {30, 40}),
     "page 1\nframe soft 0pt x 0pt\n"
     "page 2\nframe soft 5pt x 35pt\n  (0pt, 0pt) group\n    frame hard 5pt x 10pt\n"
     "  (0pt, 10pt) group\n    frame hard 5pt x 25pt\n"},
};
INSTANTIATE_TEST_SUITE_P(Flow, FlowCases, ::testing::ValuesIn(kCases));

// Paragraphs set by the stand-in: one 10pt line per word.
TEST(FlowText, StickyHeadingMovesWithItsParagraph) {
  Fixture fx;
  Content content = code(
      "{ set par(spacing: 0pt, leading: 0pt); set block(spacing: 0pt);"
      " block(height: 30pt, width: 10pt) + block(height: 10pt, width: 10pt, sticky: true) + par[a bb ccc] }");
  auto r = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(40, {60, 100}));
  EXPECT_EQ(dump(r, fx.env),
            "page 1\nframe soft 10pt x 30pt\n  (0pt, 0pt) group\n    frame hard 10pt x 30pt\n"
            "page 2\nframe soft 40pt x 40pt\n  (0pt, 0pt) group\n    frame hard 10pt x 10pt\n"
            "  (0pt, 10pt) shape Rect(1pt, 10pt)\n  (0pt, 20pt) shape Rect(2pt, 10pt)\n"
            "  (0pt, 30pt) shape Rect(3pt, 10pt)\n");
}

TEST(FlowText, OrphanLineMovesOnWithTheNext) {
  Fixture fx;
  Content content = code(
      "{ set par(spacing: 0pt, leading: 0pt); set block(spacing: 0pt);"
      " block(height: 45pt, width: 10pt) + par[a bb ccc dddd] }");
  auto r = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(40, {60, 100}));
  // A lone first line would fit under the block, but it needs the second: both move on.
  EXPECT_EQ(dump(r, fx.env),
            "page 1\nframe soft 10pt x 45pt\n  (0pt, 0pt) group\n    frame hard 10pt x 45pt\n"
            "page 2\nframe soft 40pt x 40pt\n  (0pt, 0pt) shape Rect(1pt, 10pt)\n"
            "  (0pt, 10pt) shape Rect(2pt, 10pt)\n  (0pt, 20pt) shape Rect(3pt, 10pt)\n"
            "  (0pt, 30pt) shape Rect(4pt, 10pt)\n");
}

// A block that cannot break and does not fit goes on alone, the lines before it staying; a
// sticky block just before it goes on with it.
TEST(FlowText, ABlockThatDoesNotFitTakesOnlyStickyBlocksAlong) {
  struct Case {
    const char* what;
    std::string body;
    double first;
    std::string pages;
  };
  const std::string block = " + block(height: 10pt, width: 7pt, breakable: false)";
  const Case cases[] = {
      {"the block goes on alone", "par[a bb ccc dddd eeeee]" + block, 55,
       "page 1\nframe soft 40pt x 50pt\n  (0pt, 0pt) shape Rect(1pt, 10pt)\n  (0pt, 10pt) shape Rect(2pt, 10pt)\n"
       "  (0pt, 20pt) shape Rect(3pt, 10pt)\n  (0pt, 30pt) shape Rect(4pt, 10pt)\n  (0pt, 40pt) shape Rect(5pt, 10pt)\n"
       "page 2\nframe soft 7pt x 10pt\n  (0pt, 0pt) group\n    frame hard 7pt x 10pt\n"},
      {"a block that fits keeps its place", "par[a bb ccc dddd eeeee]" + block, 60,
       "page 1\nframe soft 40pt x 60pt\n  (0pt, 0pt) shape Rect(1pt, 10pt)\n  (0pt, 10pt) shape Rect(2pt, 10pt)\n"
       "  (0pt, 20pt) shape Rect(3pt, 10pt)\n  (0pt, 30pt) shape Rect(4pt, 10pt)\n  (0pt, 40pt) shape Rect(5pt, 10pt)\n"
       "  (0pt, 50pt) group\n    frame hard 7pt x 10pt\n"},
      {"a sticky block before it goes along",
       "block(height: 15pt, width: 5pt) + block(height: 10pt, width: 6pt, sticky: true, breakable: false)" + block,
       30,
       "page 1\nframe soft 5pt x 15pt\n  (0pt, 0pt) group\n    frame hard 5pt x 15pt\n"
       "page 2\nframe soft 7pt x 20pt\n  (0pt, 0pt) group\n    frame hard 6pt x 10pt\n"
       "  (0pt, 10pt) group\n    frame hard 7pt x 10pt\n"},
      {"a sticky block at a region's top goes on into a taller one",
       "block(height: 10pt, width: 6pt, sticky: true, breakable: false)" + block, 15,
       "page 1\nframe soft 0pt x 0pt\n"
       "page 2\nframe soft 7pt x 20pt\n  (0pt, 0pt) group\n    frame hard 6pt x 10pt\n"
       "  (0pt, 10pt) group\n    frame hard 7pt x 10pt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    Content content = code("{ set par(spacing: 0pt, leading: 0pt); set block(spacing: 0pt); " + c.body + " }");
    auto r = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(40, {c.first, 100}));
    EXPECT_EQ(dump(r, fx.env), c.pages);
  }
}

TEST(FlowColumns, TwoColumnsWithGutter) {
  Fixture fx;
  Content columns = code(
      "columns(2, { set block(spacing: 0pt, breakable: false); block(width: 100%, height: 30pt) + block(width: 100%, height: 30pt) })");
  auto r = layout_columns(columns, fx.engine, Locator{}, StyleCascade{}, regions(100, {40}));
  // A 4% gutter of a 100pt region: 4pt, so columns of 48pt.
  EXPECT_EQ(dump(r, fx.env),
            "page 1\nframe hard 100pt x 30pt\n  (0pt, 0pt) group\n    frame hard 48pt x 30pt\n"
            "  (52pt, 0pt) group\n    frame hard 48pt x 30pt\n");
}

TEST(FlowColumns, ColumnRegions) {
  struct Case {
    const char* what;
    std::string body;
    RegionSequence regions;
    const char* pages;
  };
  const std::string b = "block(width: 100%, height: 45pt)";
  const Case cases[] = {
      // Columns of 100pt take two blocks each; the next region's columns are 80pt and take one.
      {"the columns of a later region are as tall as that region",
       "columns(3, { set block(spacing: 0pt, breakable: false); " + b + " * 8 })",
       regions(100, {100, 80}),
       "page 1\nframe hard 100pt x 90pt\n"
       "  (0pt, 0pt) group\n    frame hard 30.67pt x 45pt\n  (0pt, 45pt) group\n    frame hard 30.67pt x 45pt\n"
       "  (34.67pt, 0pt) group\n    frame hard 30.67pt x 45pt\n  (34.67pt, 45pt) group\n    frame hard 30.67pt x 45pt\n"
       "  (69.33pt, 0pt) group\n    frame hard 30.67pt x 45pt\n  (69.33pt, 45pt) group\n    frame hard 30.67pt x 45pt\n"
       "page 2\nframe hard 100pt x 45pt\n"
       "  (0pt, 0pt) group\n    frame hard 30.67pt x 45pt\n  (34.67pt, 0pt) group\n    frame hard 30.67pt x 45pt\n"},
      {"right-to-left columns start at the right edge",
       "{ set text(dir: rtl); columns(2, { set block(spacing: 0pt, breakable: false); " + b + " * 2 }) }",
       regions(100, {50}),
       "page 1\nframe hard 100pt x 45pt\n"
       "  (52pt, 0pt) group\n    frame hard 48pt x 45pt\n  (0pt, 0pt) group\n    frame hard 48pt x 45pt\n"},
      {"empty columns in a region that does not expand", "columns(3, [])", regions(100, {50}),
       "page 1\nframe hard 100pt x 0pt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    // A set rule in front of the columns gives the cascade they are laid out with.
    Content columns = code(c.body);
    Styles set;
    if (const StyledPayload* s = content_as_styled(columns)) {
      set = s->styles;
      columns = s->child;
    }
    auto r = layout_columns(columns, fx.engine, Locator{}, style_cascade_root(set), c.regions);
    EXPECT_EQ(dump(r, fx.env), c.pages);
  }
}

TEST(FlowColumns, InfiniteWidthGivesOneColumn) {
  Fixture fx;
  Content columns = code("columns(3, block(height: 30pt, width: 5pt))");
  auto r = layout_columns(columns, fx.engine, Locator{}, StyleCascade{}, regions(INFINITY, {40}));
  EXPECT_EQ(dump(r, fx.env), "page 1\nframe soft 5pt x 30pt\n  (0pt, 0pt) group\n    frame hard 5pt x 30pt\n");
}

TEST(FlowLayout, FrameOfTallContentOverflowsItsOneRegion) {
  Fixture fx;
  Content content = code("block(height: 30pt, width: 5pt) + block(height: 30pt, width: 5pt)");
  auto r = layout_frame(fx.engine, content, Locator{}, StyleCascade{}, LayoutRegion{{abs_pt(50), abs_pt(40)}, {false, false}});
  ASSERT_TRUE(r.has_value());
  // The frame is no taller than its region; what it holds runs past its foot.
  EXPECT_EQ(fmt_abs_pt(r->size.y), "40pt");
  EXPECT_EQ(frame_entry_count(*r), 2u);
}

TEST(FlowLayout, UnknownElementWarns) {
  Fixture fx;
  Content content = code("block(height: 5pt) + h(5pt)");
  auto r = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {40}));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(fx.sink.warnings.size(), 1u);
  EXPECT_EQ(fx.sink.warnings[0].message.str(), "h was ignored during paged export");
}

TEST(FlowLayout, SecondLayoutComesFromTheMemo) {
  Fixture fx;
  fx.engine.world = &fx.env;
  Content content = code("block(height: 10pt, width: 5pt) + block(height: 12pt, width: 5pt)");
  auto first = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {40}));
  MemoStats before = memo_stats();
  auto second = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {40}));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(memo_stats().hits, before.hits + 1);
  EXPECT_TRUE(frame_shares_items(first->frames[0], second->frames[0]));
  // Other regions miss.
  auto third = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {41}));
  EXPECT_EQ(memo_stats().hits, before.hits + 1);
}

// A block carried over many regions marks each of its frames once: the check that a region
// continues the placed frames grows with the regions, not with their square.
TEST(FlowLayout, ABlockRestMarksEachFrameOnce) {
  Fixture fx;
  Content content = code("block(height: 1000pt, width: 10pt)");
  const std::size_t before = flow::rest_marked_frames();
  auto r = layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(50, {20}, 20));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->frames.size(), 50u);
  EXPECT_EQ(fmt_abs_pt(r->frames.back().size.y), "20pt");
  EXPECT_LE(flow::rest_marked_frames() - before, r->frames.size());
}

// A block holding a footnote marker near the end of the first page.
Result<Frame> marker_frame(const Content& footnote, EngineContext&, Locator, const StyleCascade&, const LayoutRegion&) {
  Frame f = frame_soft({abs_pt(30), abs_pt(20)});
  frame_push(f, {Scalar(0.0), abs_pt(5)}, Tag::start(footnote, 1));
  Shape s;
  s.geometry = ShapeRect{{abs_pt(30), abs_pt(20)}};
  frame_push(f, {}, ShapeItem{s, Span::detached()});
  return f;
}

TEST(FlowFootnotes, FootnoteMovesToTheNextPageWithItsLine) {
  Fixture fx;
  static const TableElementKind& block = layout_element_kind("global", "block");
  Content footnote = code("footnote[note]");
  content_set_location(footnote, Location{42});
  Content marker = block.make({{"breakable", ScriptValue(false)},
                               {"body", layout_callback_value(footnote, FrameRoutine(marker_frame))}});
  Content first = code("block(height: 70pt, width: 30pt, breakable: false)");
  std::vector<RealizedPair> pairs{{&first, StyleCascade{}}, {&marker, StyleCascade{}}};
  Locator loc;
  // 30pt are left under the first block: the marker's 20pt fit, but not with its entry.
  auto r = flow_layout_driver(fx.engine, pairs, loc, StyleCascade{}, regions(100, {100}, 100.0), 1, {},
                              FlowRole::Root);
  std::string out = dump(r, fx.env);
  EXPECT_NE(out.find("page 2\n"), std::string::npos) << out;
  auto page2 = out.substr(out.find("page 2\n"));
  EXPECT_NE(page2.find("tag start footnote"), std::string::npos) << out;
  EXPECT_NE(page2.find("parent"), std::string::npos) << out;  // the entry, filed under its footnote
  EXPECT_EQ(out.substr(0, out.find("page 2\n")).find("tag start footnote"), std::string::npos) << out;
}

// The placed insertions' locations, shared by the copies of a flow's progress: a copy (a
// checkpoint) sees what was added before it was made, and what an abandoned copy added is
// not seen once the checkpoint is put back.
TEST(FlowSkipSet, CopiesSeeWhatWasAddedBeforeThem) {
  auto loc = [](int n) { return Location{u128(n) * 1000003}; };
  flow::FlowProgress work;
  flow::flow_progress_extend_skips(work, {loc(1), loc(2)});
  flow::FlowProgress checkpoint = work;
  flow::flow_progress_extend_skips(work, {loc(3)});
  flow::FlowProgress later = work;
  flow::flow_progress_extend_skips(work, {loc(4), loc(4)});
  struct Case {
    const char* name;
    const flow::FlowProgress* progress;
    int location;
    bool seen;
  };
  const Case before[] = {
      {"work, its first", &work, 1, true},        {"work, its last", &work, 4, true},
      {"checkpoint, before it", &checkpoint, 2, true}, {"checkpoint, after it", &checkpoint, 3, false},
      {"later, before it", &later, 3, true},      {"later, after it", &later, 4, false},
      {"work, never added", &work, 5, false},
  };
  for (const Case& c : before) EXPECT_EQ(c.progress->skips.contains(loc(c.location).hash), c.seen) << c.name;

  // The checkpoint put back, and the column laid out again with other insertions.
  work = checkpoint;
  flow::flow_progress_extend_skips(work, {loc(5)});
  flow::flow_progress_extend_skips(later, {loc(6)});
  const Case after[] = {
      {"work, kept", &work, 2, true},          {"work, abandoned", &work, 3, false},
      {"work, abandoned last", &work, 4, false}, {"work, added again", &work, 5, true},
      {"later, kept", &later, 3, true},        {"later, its own", &later, 6, true},
      {"later, another copy's", &later, 5, false}, {"work, another copy's", &work, 6, false},
  };
  for (const Case& c : after) EXPECT_EQ(c.progress->skips.contains(loc(c.location).hash), c.seen) << c.name;
}

}  // namespace
}  // namespace setmark::flow_test

namespace setmark::grid_test {
namespace {

// A figure floated to the top of the first pages, holding a table with rowspans, a repeated
// header and footer and notes, then a table of `rows` rows in two columns with a note every
// ten rows: the pages the float and the notes reach each have a height of their own.
std::string noted_float_before_columned_table(int rows) {
  std::string out = "#set page(width: 420pt, height: 150pt, margin: 20pt)\n\n#figure(table(columns: 2, table.header[H1][H2], ";
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    out += "table.cell(rowspan: 2)[n" + n + " words here#footnote[Note " + n +
           " with a few words of its own that run on.]], [c" + n + "], ";
  }
  out += "[end], [end], table.footer[F1][F2]), placement: top)\n\n";
  out += "#columns(2, gutter: 12pt)[#table(columns: (auto, 1fr, 1fr), table.header[A][B][C]";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    out += ", [r" + n + "], [cell " + n + " of the long table" + (i % 10 == 5 ? "#footnote[Row note " + n + ".]" : "") +
           "], [more words " + n + "]";
  }
  return out + ")]\n";
}

// A block in columns broken over pages of many heights goes on from where its regions first
// differ: it is not laid out whole again at each page whose height differs, and its pages and
// warnings are those of the layouts from its start.
TEST(FlowColumns, ALongTableInColumnsAfterANotedFloatIsNotLaidOutWholeAtEachPage) {
  auto set = [](bool on) { return flow::set_resumable_rests(on); };
  auto count = [] { return flow::columns_laid_out(); };
  std::vector<std::uint64_t> whole;
  for (int rows : {60, 120}) {
    const std::string markup = noted_float_before_columned_table(rows);
    CountedRun on = compile_counting(markup, set, true, count);
    CountedRun off = compile_counting(markup, set, false, count);
    expect_counted_alike(on, off, "columns");
    // Laid out from the start, once per page of its own height.
    EXPECT_GE(off.counted, std::uint64_t(rows / 10)) << rows;
    whole.push_back(on.counted);
  }
  EXPECT_LE(whole[0], 2u);
  EXPECT_EQ(whole[1], whole[0]);
}

// The rests of a block in columns go on from the region before the first whose height differs:
// what the block reads is counted in columns and noted in the flow's regions, so the regions
// composed grow with the table's length, not with its square.
TEST(FlowColumns, ANotedTableInColumnsComposesRegionsInProportionToItsLength) {
  std::vector<std::size_t> composed, pages;
  for (int rows : {150, 300}) {
    std::string markup = noted_float_before_columned_table(rows);
    markup.erase(markup.find("#figure"), markup.find("#columns") - markup.find("#figure"));
    memo_evict(0);
    const std::size_t before = flow::flow_composed_regions();
    const Compiled run = compile_markup(markup);
    composed.push_back(flow::flow_composed_regions() - before);
    pages.push_back(run.pages);
    EXPECT_TRUE(run.errors.empty()) << joined(run.errors);
  }
  EXPECT_GE(pages[1], 2 * pages[0] - 2);
  EXPECT_LE(double(composed[1]), 2.15 * double(composed[0])) << composed[0] << ", " << composed[1];
}

// Blocks in two and three columns in term lists' descriptions in table cells, a stress
// document cut down while the fault stayed: the cells' flows are laid out anew at each try of
// their rows and the document takes more than one pass.
constexpr const char* kColumnsInTermCells = R"~(#set page(width: 300pt, height: 260pt, margin: 25pt, columns: 2)
#terms(([w00040 w00041], [#table(columns: (auto, 1fr), [w00042 w00043
]))
]))
#table(columns: (auto, 1fr, 1fr, 1fr), table.cell(colspan: 3)[w00227 w00228 w00229
], [#terms(([w00230 w00231], [#columns(3, gutter: 12pt)[w00232 w00233 w00234 w00235 w00236 w00237 w00238 w00239 #strong[w00240 w00241 w00242 w00243#footnote[w00244]] w00245 w00246 w00247 w00248#footnote[w00249 w00250 #box(stroke: 0.5pt, inset: 2pt)[w00251 w00252 w00253]] w00254 w00255 w00256 w00257 w00258 w00259 w00260 w00261 w00262 w00263 $sum_(i=1)^n i + "w00264"$ w00265

]
#block(breakable: true)[#place(bottom + right)[w00363] w00364 w00365 w00366 w00367 w00368 w00369 w00370 w00371#footnote[w00372 w00373 w00374 w00375 _w00376 w00377_ w00378 w00379 w00380 #[#list([w00381 w00382 w00383 w00384
], [w00385 w00386 w00387 w00388 w00389 w00390 w00391 w00392
], [w00399 w00400
])
]] w00401 w00402 w00403 w00404 w00405 w00406
w00531#footnote[`w00532` w00533 w00534 w00535 w00536 $sqrt("w00537") + x^2$ w00538 w00539 w00540 w00541 w00542 w00543 w00544 w00545 w00546 w00547 w00548 w00549 $x^2 + "w00550"$ #emph[w00551 w00552] #box(stroke: 0.5pt, inset: 2pt)[w00553 w00554] $sqrt("w00555") + x^2$ w00556 w00557 w00558 w00559 w00560 w00561 w00562 w00563 w00564 w00565 w00566 w00567 w00568 #emph[w00569 w00570 w00571 w00572] #emph[w00573 w00574 w00575] w00576 w00577 w00578 w00579 `w00580` w00581 w00582 w00583 w00584 #box(stroke: 0.5pt, inset: 2pt)[w00585 w00586 w00587] w00588 w00589 w00590 w00591 w00592 #emph[w00593] w00594 w00595 w00596 w00597 w00598 w00599 w00600 w00601 w00602 w00603 w00604 w00605 w00606 w00607 w00608 $x^2 + "w00609"$ w00610 w00611 w00612 w00613 w00614 w00615 #[#list([w00616 w00617
])
]] w00628 w00629 w00630 w00631 #emph[w00632 w00633#footnote[w00634 #box(stroke: 0.5pt, inset: 2pt)[w00635]] w00636 w00637] w00638 w00639 w00640 w00641 w00642 w00643 w00644 #strong[#strong[w00645 w00646 w00647 w00648] #box(stroke: 0.5pt, inset: 2pt)[w00649 w00650 #place(center)[w00651]] w00652 *w00653*] w00654 #strong[w00655 w00656] w00657 w00658 w00659 w00660 w00661
]
]))
])
#terms(([w01453 w01454 w01455], [w01456 #place(horizon + right, dx: -6pt, dy: 4pt)[w01457] #box(stroke: 0.5pt, inset: 2pt)[w01458 w01459 w01460] w01461#footnote[w01462 w01463 w01464 w01465 w01466 w01467 w01468 w01469] #box(stroke: 0.5pt, inset: 2pt)[w01470 w01471] w01472 w01473 w01474 $"w01475"/2$ w01476 w01477 w01478 w01479 #place(bottom, dx: 12pt)[w01480 w01481] w01482 w01483 w01484 w01485 w01486 $x^2 + "w01487"$ w01488 w01489 w01490 w01491 w01492 w01493 w01494 w01495 #strong[w01496 #strong[$sqrt("w01497") + x^2$]] w01498 w01499 w01500 w01501 w01502 w01503 w01504
]), ([w01516 w01517 w01518], [#[#set enum(numbering: "1.a)")
+ w01519 w01520 w01521 w01522
]
]), ([w01547 w01548 w01549], [#columns(2, gutter: 12pt)[#block(breakable: true, stroke: 0.5pt, inset: 6pt)[#list([w01550

w01559 w01560 `w01561` _w01562_ w01563 w01564 $sum_(i=1)^n i + "w01565"$ w01566 w01567 w01568 w01569
])
#columns(3, gutter: 12pt)[correspondence w01570 w01571 w01572 $sum_(i=1)^n i + "w01573"$ w01574 w01575 w01576 w01577 w01578 w01579 w01580 w01581 #emph[w01582 w01583]

]
]
#table(columns: (auto, auto, auto), table.header([w01629 w01630 w01631 w01632 w01633 w01634
]), [w01686 w01687#footnote[`w01688` w01689 w01690 *w01691 w01692 w01693 w01694* w01695 w01696 w01697]
], table.cell(rowspan: 3)[w01698 w01699#footnote[$x^2 + "w01700"$ w01701 w01702 w01703] #emph[`w01704` w01705 w01706 w01707]
])
#align(right)[#list([w02640 w02641
])
]
])
]), ([w02815 w02816], [#heading(level: 2)[w02817 w02818 w02819]
#place(top, float: true, clearance: 1em)[#align(right)[#figure([w02820 w02821
])
])
]
])))~";

// Where a block in columns begins it is laid out whole the first time, through the memo, which
// serves the flows laid out anew over it and the next pass; resumably it was begun anew each
// time. Its pages and warnings are those of the resumable first layouts.
TEST(FlowColumns, ABlockInColumnsInACellsFlowIsFoundAgainWhereItBegins) {
  auto set = [](bool on) { return flow::set_columns_first_whole(on); };
  auto count = [] { return flow::columns_laid_out() + flow::columns_begun(); };
  CountedRun whole = compile_counting(kColumnsInTermCells, set, true, count);
  CountedRun resumable = compile_counting(kColumnsInTermCells, set, false, count);
  expect_counted_alike(whole, resumable, "columns");
  EXPECT_GE(resumable.counted, 40u);
  EXPECT_LE(double(whole.counted), 0.7 * double(resumable.counted)) << whole.counted << " against " << resumable.counted;
}

}  // namespace
}  // namespace setmark::grid_test
