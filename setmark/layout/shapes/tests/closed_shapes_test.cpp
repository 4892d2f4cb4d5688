// Rectangles, squares, ellipses and circles: sizes with and without a body, insets, the
// default stroke rule and outsets.
#include "fixture.hpp"

namespace setmark::shape_tests {
namespace {

// A shape without a body takes 45pt x 30pt, cut to the region on an axis that does not expand and
// replaced by the region's size on one that does: 20pt x 30pt in the 20pt wide region, 80pt x 60pt
// in the expanding one.
TEST_F(ShapesTest, ClosedShapes) {
  // In the circle case the diagonal of the 20pt square body is the diameter, 20 x 1.4142 =
  // 28.28pt, and the body starts at (28.28 - 20) / 2 = 4.14pt. The ellipse's outset leaves the
  // frame at 45pt x 30pt and widens the curve by 5pt on both sides, to 55pt x 40pt from (-5pt,
  // -5pt).
  const ShapeCase cases[] = {
      {"rect without body in an unbounded region", "rect", &layout_rect, {}, unbounded(),
       "frame soft 45pt x 30pt\n"
       "  (0pt, 0pt) shape Rect(45pt, 30pt) stroke 1pt + luma(0%)\n"},
      {"rect in a narrow region that does not expand", "rect", &layout_rect, {}, region(20, 100),
       "frame soft 20pt x 30pt\n"
       "  (0pt, 0pt) shape Rect(20pt, 30pt) stroke 1pt + luma(0%)\n"},
      {"rect expanding takes the region", "rect", &layout_rect, {}, region(80, 60, true, true),
       "frame soft 80pt x 60pt\n"
       "  (0pt, 0pt) shape Rect(80pt, 60pt) stroke 1pt + luma(0%)\n"},
      {"square without body is at most 30pt", "square", &layout_square, {}, region(500, 500),
       "frame soft 30pt x 30pt\n"
       "  (0pt, 0pt) shape Rect(30pt, 30pt) stroke 1pt + luma(0%)\n"},
      {"a fill and no stroke has no border", "rect", &layout_rect,
       {named_arg("fill", ScriptValue(Color{}))}, unbounded(),
       "frame soft 45pt x 30pt\n"
       "  (0pt, 0pt) shape Rect(45pt, 30pt) fill rgb(\"#000000\")\n"},
      {"stroke none and no fill draws nothing", "rect", &layout_rect,
       {named_arg("stroke", ScriptValue::none())}, unbounded(),
       "frame soft 45pt x 30pt\n"},
      {"square with a body is measured", "square", &layout_square,
       {named_arg("inset", pt(0)), positional_arg(box_value(50, 10))}, region(500, 500),
       "frame soft 50pt x 50pt\n"
       "  (0pt, 0pt) shape Rect(50pt, 50pt) stroke 1pt + luma(0%)\n"
       "  (0pt, 0pt) shape Rect(50pt, 10pt)\n"},
      {"rect grows by its inset", "rect", &layout_rect,
       {named_arg("inset", pt(5)), named_arg("stroke", ScriptValue::none()), positional_arg(box_value(40, 20))},
       region(500, 500), "frame soft 50pt x 30pt\n  (5pt, 5pt) shape Rect(40pt, 20pt)\n"},
      {"circle inscribes its body", "circle", &layout_circle,
       {named_arg("inset", pt(0)), named_arg("stroke", ScriptValue::none()), positional_arg(box_value(20, 20))},
       region(500, 500), "frame soft 28.28pt x 28.28pt\n  (4.14pt, 4.14pt) shape Rect(20pt, 20pt)\n"},
      {"ellipse outset draws larger than the frame", "ellipse", &layout_ellipse,
       {named_arg("outset", pt(5))}, unbounded(),
       "frame soft 45pt x 30pt\n"
       "  (-5pt, -5pt) shape Curve(Move(0pt, 20pt), Cubic((0pt, 8.96pt), (12.33pt, 0pt), (27.5pt, 0pt)), Cubic((42.67pt, 0pt), (55pt, 8.96pt), (55pt, 20pt)), Cubic((55pt, 31.04pt), (42.67pt, 40pt), (27.5pt, 40pt)), Cubic((12.33pt, 40pt), (0pt, 31.04pt), (0pt, 20pt))) stroke 1pt + luma(0%)\n"},
  };
  for (const ShapeCase& c : cases) {
    Content e = build(c.element, c.args);
    // A failed layout is dumped as "error: ..." text, so it shows up as a mismatch under the
    // case's name and the remaining cases still run.
    EXPECT_EQ(dump(c.routine(e, engine_, Locator{}, styles_, c.region)), c.want) << c.name;
  }
}

// A border on one side is a filled outline, not a stroked path: 2pt centred on the left edge
// covers x from -1pt to 1pt over the full 30pt height.
TEST_F(ShapesTest, PerSideStrokeDrawsOnlyTheGivenSide) {
  Dictionary sides;
  sides.insert(Str("left"), pt(2));
  Content e = build("rect", {named_arg("stroke", ScriptValue(sides))});
  std::string got = dump(layout_rect(e, engine_, Locator{}, styles_, unbounded()));
  // The comparison is exact, so the repeated point at (-1pt, 30pt) counts as part of the path.
  EXPECT_EQ(got,
            "frame soft 45pt x 30pt\n"
            "  (0pt, 0pt) shape Curve(Move(1pt, 30pt), Line(-1pt, 30pt), Line(-1pt, 30pt), Line(-1pt, 0pt), Line(1pt, 0pt), Close) fill luma(0%)\n");
}

TEST_F(ShapesTest, RoundedCornersFollowTheRadius) {
  // 50% on a 100 x 40 box: every corner 20pt, the fill ends in half circles.
  std::vector<Shape> shapes = rect_shapes_with_radii(
      Size{abs_pt(100), abs_pt(40)}, Corners<Relative>{Relative{Ratio{Scalar(0.5)}, {}}, Relative{Ratio{Scalar(0.5)}, {}},
                                                       Relative{Ratio{Scalar(0.5)}, {}}, Relative{Ratio{Scalar(0.5)}, {}}},
      Paint(Color{}), {});
  // Stops the test before the shape is indexed; an EXPECT would go on into an empty vector.
  ASSERT_EQ(shapes.size(), 1u);
  const CurvePath& p = std::get<CurvePath>(shapes[0].geometry);
  ASSERT_EQ(p.segments.size(), 9u);
  // The radius follows the short side: 0.5 x 40 = 20pt, where half of the width would give 50pt.
  EXPECT_EQ(fmt_abs_pt(p.segments[0].to.y), "20pt");  // arc start on the left edge
  EXPECT_EQ(fmt_abs_pt(p.segments[1].to.x), "20pt");  // arc end on the top edge

  // A uniform 2pt stroke and a 10pt radius: one stroked path round the box with 9pt arcs.
  FixedStroke two;
  two.thickness = abs_pt(2);
  Relative ten{Ratio{Scalar(0.0)}, Length{abs_pt(10), Scalar(0.0)}};
  std::vector<Shape> round = rect_shapes_with_radii(Size{abs_pt(100), abs_pt(40)}, Corners<Relative>{ten, ten, ten, ten},
                                                    std::nullopt, {two, two, two, two});
  // Four equal sides are joined into one shape instead of one for each side.
  ASSERT_EQ(round.size(), 1u);
  const CurvePath& q = std::get<CurvePath>(round[0].geometry);
  EXPECT_EQ(q.segments.front().kind, CurveSegment::Kind::Move);
  // The 10pt radius less half of the stroke: 10 - 2 / 2 = 9pt.
  EXPECT_EQ(fmt_abs_pt(q.segments.front().to.x), "9pt");
  // The outline keeps a stroke here, unlike the one-sided border above, which is drawn as a fill.
  EXPECT_TRUE(round[0].stroke.has_value());
}

}  // namespace
}  // namespace setmark::shape_tests
