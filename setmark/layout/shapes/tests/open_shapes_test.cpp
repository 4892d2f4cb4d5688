// Lines, polygons, paths and curves: geometry from resolved points, frames from the
// bounding size, and the errors of unbounded regions.
#include "fixture.hpp"

namespace setmark::shape_tests {
namespace {

// Each row runs one layout routine on an element built from its arguments and compares the full
// dumped text, so a change in frame size, position, segment or paint fails the row. Defaults are
// covered too: a row that gives no stroke still expects 1pt + luma(0%), except the polygon with a
// fill.
TEST_F(ShapesTest, OpenShapes) {
  // Ratios resolve against the region: at 90deg a 50% length in a 100 x 40 region gives 0.5 * 40 =
  // 20pt, and the triangle's 50% y also gives 20pt. A line running backwards keeps its start as
  // position and a negative delta, (10, 10) then (-10, -10), while the frame size stays positive.
  const ShapeCase cases[] = {
      {"line of 100% at 0deg", "line", &layout_line, {named_arg("length", percent(100))}, region(200, 50),
       "frame soft 200pt x 0pt\n  (0pt, 0pt) shape Line(200pt, 0pt) stroke 1pt + luma(0%)\n"},
      {"line back to the origin", "line", &layout_line,
       {named_arg("start", point(pt(10), pt(10))), named_arg("end", point(pt(0), pt(0)))}, region(200, 50),
       "frame soft 10pt x 10pt\n  (10pt, 10pt) shape Line(-10pt, -10pt) stroke 1pt + luma(0%)\n"},
      {"line at 90deg with a relative length", "line", &layout_line,
       {named_arg("length", percent(50)), named_arg("angle", deg(90))}, region(100, 40),
       "frame soft 0pt x 20pt\n  (0pt, 0pt) shape Line(0pt, 20pt) stroke 1pt + luma(0%)\n"},
      {"polygon without vertices", "polygon", &layout_polygon, {}, region(100, 100), "frame hard 0pt x 0pt\n"},
      {"filled triangle has no stroke", "polygon", &layout_polygon,
       {named_arg("fill", ScriptValue(Color{})), positional_arg(point(pt(0), pt(0))),
        positional_arg(point(pt(20), pt(0))), positional_arg(point(pt(10), percent(50)))},
       region(100, 40),
       "frame hard 20pt x 20pt\n  (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(20pt, 0pt), Line(10pt, 20pt), Close) fill rgb(\"#000000\")\n"},
      {"path of one vertex", "path", &layout_path, {positional_arg(point(pt(5), pt(5)))}, region(100, 40),
       "frame soft 0pt x 0pt\n  (0pt, 0pt) shape Curve(Move(5pt, 5pt)) stroke 1pt + luma(0%)\n"},
  };
  for (const ShapeCase& c : cases) {
    Content e = build("global", c.element, c.args);
    // The case name is printed on failure, because every row reports from this same statement.
    EXPECT_EQ(dump(c.routine(e, engine_, Locator{}, styles_, c.region)), c.want) << c.name;
  }
}

TEST_F(ShapesTest, Curves) {
  // Curve segments are built from the "elem:curve" scope, while the curve that holds them comes
  // from "global".
  auto line = [](double x, double y) {
    return ScriptValue(build("elem:curve", "line", {positional_arg(point(pt(x), pt(y)))}));
  };
  auto move = [](double x, double y) {
    return ScriptValue(build("elem:curve", "move", {positional_arg(point(pt(x), pt(y)))}));
  };
  // With no control point the end point serves as one. From (10, 0) to (30, 0) the first cubic
  // control is 10 + 2/3 * 20 = 23.33pt and the second falls on the end, 30pt.
  ScriptValue quad_none = ScriptValue(
      build("elem:curve", "quad", {positional_arg(ScriptValue::none()), positional_arg(point(pt(30), pt(0)))}));
  // Built without arguments, so it tests the default close: a cubic back to the start, then Close.
  ScriptValue close_smooth = ScriptValue(build("elem:curve", "close", {}));
  struct CurveCase {
    std::string_view name;
    std::vector<Argument> args;
    std::string_view want;
  };
  // A move adds no shape by itself but still counts towards the size: (10, 5) and (30, 20) give an
  // empty 30 x 20 frame.
  const CurveCase cases[] = {
      {"a line without a move starts at the origin", {positional_arg(line(10, 20))},
       "frame soft 10pt x 20pt\n  (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(10pt, 20pt)) stroke 1pt + luma(0%)\n"},
      {"moves alone draw nothing", {positional_arg(move(10, 5)), positional_arg(move(30, 20))},
       "frame soft 30pt x 20pt\n"},
      {"a quad with control none is straight", {positional_arg(line(10, 0)), positional_arg(quad_none)},
       "frame soft 30pt x 0pt\n  (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(10pt, 0pt), Cubic((23.33pt, 0pt), (30pt, 0pt), (30pt, 0pt))) "
       "stroke 1pt + luma(0%)\n"},
      {"smooth close after lines goes straight back",
       {positional_arg(line(20, 0)), positional_arg(line(20, 10)), positional_arg(close_smooth)},
       "frame soft 20pt x 10pt\n  (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(20pt, 0pt), Line(20pt, 10pt), Cubic((20pt, 10pt), (0pt, 0pt), (0pt, 0pt)), Close) stroke 1pt + luma(0%)\n"},
  };
  for (const CurveCase& c : cases) {
    Content e = build("global", "curve", c.args);
    EXPECT_EQ(dump(layout_curve(e, engine_, Locator{}, styles_, region(100, 100))), c.want) << c.name;
  }
}

}  // namespace
}  // namespace setmark::shape_tests
