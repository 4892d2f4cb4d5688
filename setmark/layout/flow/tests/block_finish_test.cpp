// Block backgrounds, borders and rounded clips, and the link and hide modifiers, as frame dumps.
#include <gtest/gtest.h>

#include "layout/outline/box_outline.hpp"
#include "layout/flow/tests/flow_test_support.hpp"
#include "library/foundations/content_build.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark::flow_test {
namespace {

// Checks what block and placement layout produces by comparing text dumps of the finished frames
// with expected strings. Script code becomes content, a test may add a link or the hide property,
// `lay_out` sets the result in one region 200pt wide and 100pt high, and the dump is compared
// whole. A failed layout comes back through the same path as its error text, so tests of errors
// use the helper too. The test of several regions calls `layout_fragment` itself, and the last
// test skips layout and asks for a clip curve directly.
std::string lay_out(Fixture& fx, const Content& content) {
  return dump(layout_fragment(fx.engine, content, Locator{}, StyleCascade{}, regions(200, {100})), fx.env);
}

struct FinishCase {
  const char* name;
  const char* code;
  // The full dump, compared exactly: indentation shows how deep a frame is nested, the order of
  // lines is the order of items in the frame, and lengths are rounded to two decimals.
  const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FinishCase`; without it a failure would show the parameter as raw bytes.
void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }
class BlockFinish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(BlockFinish, DrawsAndClips) {
  Fixture fx;
  EXPECT_EQ(lay_out(fx, code(GetParam().code)), GetParam().expected);
}

const FinishCase kFinishCases[] = {
    {"rounded clip", "block(width: 100pt, height: 50pt, clip: true, radius: 10pt, block(width: 300pt, height: 5pt))",
     "page 1\n"
     "frame soft 100pt x 50pt\n"
     "  (0pt, 0pt) group clip Curve(Move(0pt, 10pt), Cubic((0pt, 4.48pt), (4.48pt, 0pt), (10pt, 0pt)), Line(90pt, 0pt), Cubic((95.52pt, 0pt), (100pt, 4.48pt), (100pt, 10pt)), Line(100pt, 40pt), Cubic((100pt, 45.52pt), (95.52pt, 50pt), (90pt, 50pt)), Line(10pt, 50pt), Cubic((4.48pt, 50pt), (0pt, 45.52pt), (0pt, 40pt)), Close)\n"
     "    frame hard 100pt x 50pt\n"
     "      (0pt, 0pt) group\n"
     "        frame hard 300pt x 5pt\n"},
    {"rounded clip inside a stroke", "block(width: 100pt, height: 50pt, clip: true, radius: 10pt, stroke: 4pt, block(width: 300pt, height: 5pt))",
     "page 1\n"
     "frame soft 100pt x 50pt\n"
     "  (0pt, 0pt) shape Curve(Move(8pt, 0pt), Line(92pt, 0pt), Cubic((96.42pt, 0pt), (100pt, 3.58pt), (100pt, 8pt)), Line(100pt, 42pt), Cubic((100pt, 46.42pt), (96.42pt, 50pt), (92pt, 50pt)), Line(8pt, 50pt), Cubic((3.58pt, 50pt), (0pt, 46.42pt), (0pt, 42pt)), Line(0pt, 8pt), Cubic((0pt, 3.58pt), (3.58pt, 0pt), (8pt, 0pt))) stroke 4pt + luma(0%)\n"
     "  (0pt, 0pt) group clip Curve(Move(2pt, 8pt), Cubic((2pt, 4.69pt), (4.69pt, 2pt), (8pt, 2pt)), Line(92pt, 2pt), Cubic((95.31pt, 2pt), (98pt, 4.69pt), (98pt, 8pt)), Line(98pt, 42pt), Cubic((98pt, 45.31pt), (95.31pt, 48pt), (92pt, 48pt)), Line(8pt, 48pt), Cubic((4.69pt, 48pt), (2pt, 45.31pt), (2pt, 42pt)), Close)\n"
     "    frame hard 100pt x 50pt\n"
     "      (0pt, 0pt) group\n"
     "        frame hard 300pt x 5pt\n"},
    {"clip enlarged by the outset", "block(width: 100pt, height: 50pt, clip: true, outset: 5pt, block(width: 300pt, height: 5pt))",
     "page 1\n"
     "frame soft 100pt x 50pt\n"
     "  (0pt, 0pt) group clip Curve(Move(-5pt, -5pt), Line(105pt, -5pt), Line(105pt, 55pt), Line(-5pt, 55pt), Close)\n"
     "    frame hard 100pt x 50pt\n"
     "      (0pt, 0pt) group\n"
     "        frame hard 300pt x 5pt\n"},
    {"pill", "block(width: 100pt, height: 50pt, clip: true, radius: 50%, block(width: 300pt, height: 5pt))",
     "page 1\n"
     "frame soft 100pt x 50pt\n"
     "  (0pt, 0pt) group clip Curve(Move(0pt, 25pt), Cubic((0pt, 11.19pt), (11.19pt, 0pt), (25pt, 0pt)), Line(75pt, 0pt), Cubic((88.81pt, 0pt), (100pt, 11.19pt), (100pt, 25pt)), Line(100pt, 25pt), Cubic((100pt, 38.81pt), (88.81pt, 50pt), (75pt, 50pt)), Line(25pt, 50pt), Cubic((11.19pt, 50pt), (0pt, 38.81pt), (0pt, 25pt)), Close)\n"
     "    frame hard 100pt x 50pt\n"
     "      (0pt, 0pt) group\n"
     "        frame hard 300pt x 5pt\n"},
    {"per-side strokes", "block(width: 100pt, height: 50pt, fill: red, stroke: (left: red, rest: blue))",
     "page 1\n"
     "frame soft 100pt x 50pt\n"
     "  (0pt, 0pt) group\n"
     "    frame hard 100pt x 50pt\n"
     "      (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(100pt, 0pt), Line(100pt, 50pt), Line(0pt, 50pt), Close) fill rgb(\"#ff4136\")\n"
     "      (0pt, 0pt) shape Curve(Move(0.5pt, 0.5pt), Line(-0.5pt, -0.5pt), Line(-0.5pt, -0.5pt), Line(100.5pt, -0.5pt), Line(100.5pt, 50.5pt), Line(-0.5pt, 50.5pt), Line(0.5pt, 49.5pt), Line(99.5pt, 49.5pt), Line(99.5pt, 0.5pt), Close) fill rgb(\"#0074d9\")\n"
     "      (0pt, 0pt) shape Curve(Move(0.5pt, 49.5pt), Line(-0.5pt, 50.5pt), Line(-0.5pt, 50.5pt), Line(-0.5pt, -0.5pt), Line(0.5pt, 0.5pt), Close) fill rgb(\"#ff4136\")\n"},
};
// No name generator is given, so the tests are numbered by position: inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Flow, BlockFinish, ::testing::ValuesIn(kFinishCases));

// Sets the `hidden` property as a style on the content instead of building a hide element around
// it. The record and the field are dereferenced unchecked, so both must exist under these names.
Content hidden(Content c) {
  const TableElementKind& hide = layout_element_kind("global", "hide");
  return content_styled_with_property(std::move(c),
                                      make_property<ScriptValue>(*hide.record, *hide.field("hidden"), ScriptValue(true)));
}

// The second inner block starts at 18.2pt, its 5pt predecessor plus a 13.2pt gap, and so ends at
// 23.2pt, below the outer block's foot. The link is still 20pt high: its area follows the block's
// own size, not its contents.
TEST(BlockModifiers, LinkedBlockIsOneAreaOfItsSize) {
  Fixture fx;
  Content c = content_linked(code("block(width: 30pt, height: 20pt, block(width: 10pt, height: 5pt) + block(width: 10pt, height: 5pt))"),
                             ScriptValue(Str("https://example.org")));
  EXPECT_EQ(lay_out(fx, c),
            "page 1\nframe soft 30pt x 20pt\n  (0pt, 0pt) group\n    frame hard 30pt x 20pt\n"
            "      (0pt, 0pt) group\n        frame hard 10pt x 5pt\n"
            "      (0pt, 18.2pt) group\n        frame hard 10pt x 5pt\n"
            "      (0pt, 0pt) link Url(https://example.org) 30pt x 20pt\n");
}

TEST(BlockModifiers, BreakableLinkedBlockLinksEveryPart) {
  Fixture fx;
  Content c = content_linked(code("block(width: 30pt, height: 150pt)"), ScriptValue(Str("https://example.org")));
  // Two regions of 100pt are needed here, which `lay_out` cannot give: the 150pt block splits into
  // 100pt and 50pt, and the link on a page has the height of that page's part.
  auto r = layout_fragment(fx.engine, c, Locator{}, StyleCascade{}, regions(200, {100, 100}));
  EXPECT_EQ(dump(r, fx.env),
            "page 1\nframe soft 30pt x 100pt\n  (0pt, 0pt) group\n    frame hard 30pt x 100pt\n"
            "      (0pt, 0pt) link Url(https://example.org) 30pt x 100pt\n"
            "page 2\nframe soft 30pt x 50pt\n  (0pt, 0pt) group\n    frame hard 30pt x 50pt\n"
            "      (0pt, 0pt) link Url(https://example.org) 30pt x 50pt\n");
}

// The link sits inside the hidden content, so hiding must reach through it. The red fill goes as
// well, and only the empty 30pt x 20pt group remains to hold the space.
TEST(BlockModifiers, HiddenBlockKeepsItsSizeAndNoLink) {
  Fixture fx;
  Content c = hidden(content_linked(code("block(width: 30pt, height: 20pt, fill: red, breakable: false)"),
                                    ScriptValue(Str("https://example.org"))));
  EXPECT_EQ(lay_out(fx, c), "page 1\nframe soft 30pt x 20pt\n  (0pt, 0pt) group\n    frame hard 30pt x 20pt\n");
}

// A placed element under a link is one link area of its size, its body laid out unlinked,
// floating or not; hidden, it keeps no link.
struct PlacedLinkCase {
  const char* name;
  const char* code;
  // Whether the linked content is also hidden; the hiding is applied outside the link.
  bool hide;
  const char* expected;
};
void PrintTo(const PlacedLinkCase& c, std::ostream* os) { *os << c.name; }
class PlacedModifiers : public ::testing::TestWithParam<PlacedLinkCase> {};

TEST_P(PlacedModifiers, LinkedPlacementIsOneAreaOfItsSize) {
  Fixture fx;
  Content c = content_linked(code(GetParam().code), ScriptValue(Str("https://example.org")));
  if (GetParam().hide) c = hidden(std::move(c));
  EXPECT_EQ(lay_out(fx, c), GetParam().expected);
}

// Both link areas are 18.2 + 5 = 23.2pt high, spanning the two blocks and the gap between them. In
// flow the placement takes no room, so the page frame is 0pt x 0pt although the link has a size.
// The float does take room: 39.7pt, which is its 23.2pt and a further 16.5pt that the link leaves
// out. The hidden placement leaves not even a group behind, unlike the hidden block above.
const PlacedLinkCase kPlacedLinkCases[] = {
    {"in flow", "place(top + left, block(width: 10pt, height: 5pt) + block(width: 10pt, height: 5pt))", false,
     "page 1\nframe soft 0pt x 0pt\n"
     "  (0pt, 0pt) group\n    frame hard 10pt x 5pt\n  (0pt, 18.2pt) group\n    frame hard 10pt x 5pt\n"
     "  (0pt, 0pt) link Url(https://example.org) 10pt x 23.2pt\n"},
    {"floating", "place(top, float: true, block(width: 10pt, height: 5pt) + block(width: 10pt, height: 5pt))", false,
     "page 1\nframe soft 10pt x 39.7pt\n"
     "  (0pt, 0pt) group\n    frame hard 10pt x 5pt\n  (0pt, 18.2pt) group\n    frame hard 10pt x 5pt\n"
     "  (0pt, 0pt) link Url(https://example.org) 10pt x 23.2pt\n"},
    {"hidden", "place(top + left, block(width: 10pt, height: 5pt))", true, "page 1\nframe soft 0pt x 0pt\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PlacedModifiers, ::testing::ValuesIn(kPlacedLinkCases));

// The pagebreak inside the block makes layout fail, and the link around the block must pass that
// error on unchanged, hint included, with no partial frame in the dump.
TEST(BlockModifiers, FailedBlockGivesItsError) {
  Fixture fx;
  Content c = content_linked(code("block(width: 30pt, block(height: 5pt) + pagebreak())"), ScriptValue(Str("https://example.org")));
  EXPECT_EQ(lay_out(fx, c),
            "error: pagebreaks are not allowed inside of containers (hint: try using a `#colbreak()` instead)");
}

// Uses the same box, radius and stroke as the "rounded clip inside a stroke" row, but calls the
// outline function alone, so a failure here points at the geometry and not at block layout.
TEST(BoxOutline, ClipOutlineOfARoundedBoxInsideItsStroke) {
  FixedStroke thick;
  thick.thickness = abs_pt(4);
  Corners<Relative> radius;
  // The reference matters, since a copy would leave the corners unset. The radius is a plain 10pt
  // with a zero ratio, so the box's size does not enter into it.
  for (auto& c : radius) c = Relative{Ratio{Scalar(0.0)}, Length{abs_pt(10), Scalar(0.0)}};
  CurvePath p = rounded_rect_clip_curve({abs_pt(100), abs_pt(50)}, radius, {thick, thick, thick, thick}, Insets{});
  // The top-left arc from (2, 8) to (8, 2) around (8, 8).
  EXPECT_TRUE(curve_path_debug(p).starts_with("Curve(Move(2pt, 8pt), Cubic((2pt, 4.69pt), (4.69pt, 2pt), (8pt, 2pt)), Line(92pt, 2pt)")) << curve_path_debug(p);
}

}  // namespace
}  // namespace setmark::flow_test
