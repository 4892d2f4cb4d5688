// Transforms, stacks, repetition and padding of stand-in bodies.
#include "fixture.hpp"

namespace setmark::shape_tests {
namespace {

// Builds a region sequence of one width, a first height and the later heights in backlog. The full
// height is set to the first height as well, so a test that changes size.y afterwards has to
// change full with it. By default neither axis expands, and frames then shrink to their content
// unless something such as a fraction fills the region.
RegionSequence regions(double w, double h, std::vector<double> backlog = {}, bool ex = false, bool ey = false) {
  RegionSequence r;
  r.size = Size{abs_pt(w), abs_pt(h)};
  r.full = abs_pt(h);
  for (double b : backlog) r.backlog.push_back(abs_pt(b));
  r.expand = Axes<bool>{ex, ey};
  return r;
}

// Without reflow the outer frame keeps the body's size and only the group's matrix changes. With
// reflow the frame takes the size of the transformed bounding box, and the group is shifted so
// that this box starts at the origin.
TEST_F(ShapesTest, Transforms) {
  // Rotating 100 x 20 by 90deg about its centre (50, 10) maps (x, y) to (60 - y, x - 40), hence
  // the translation 60pt, -40pt. The result spans x 40 to 60 and y -40 to 60, so reflow shifts it
  // by (-40, 40) into a 20 x 100 frame. The 45deg skew moves x by y - 10, so it spans -10 to 110:
  // 120pt wide, shifted by 10pt. The scale to 50pt gives 50 / 100 = 0.5, and the auto y takes the
  // same factor.
  const ShapeCase cases[] = {
      {"move by half the width", "move", &layout_move, {named_arg("dx", percent(50)), positional_arg(box_value(10, 10))},
       region(200, 100), "frame soft 10pt x 10pt\n  (100pt, 0pt) shape Rect(10pt, 10pt)\n"},
      {"move in an infinite width ignores the ratio", "move", &layout_move,
       {named_arg("dx", percent(50)), named_arg("dy", pt(3)), positional_arg(box_value(10, 10))}, unbounded(),
       "frame soft 10pt x 10pt\n  (0pt, 3pt) shape Rect(10pt, 10pt)\n"},
      {"rotate without reflow keeps the size", "rotate", &layout_rotate,
       {positional_arg(deg(90)), positional_arg(box_value(100, 20))}, region(300, 300),
       "frame soft 100pt x 20pt\n  (0pt, 0pt) group transform (0, 1, -1, 0, 60pt, -40pt)\n"
       "    frame soft 100pt x 20pt\n      (0pt, 0pt) shape Rect(100pt, 20pt)\n"},
      {"rotate with reflow swaps the sides", "rotate", &layout_rotate,
       {positional_arg(deg(90)), named_arg("reflow", ScriptValue(true)), positional_arg(box_value(100, 20))},
       region(300, 300),
       "frame soft 20pt x 100pt\n  (-40pt, 40pt) group transform (0, 1, -1, 0, 60pt, -40pt)\n"
       "    frame soft 100pt x 20pt\n      (0pt, 0pt) shape Rect(100pt, 20pt)\n"},
      {"scale to a length keeps proportions", "scale", &layout_scale,
       {named_arg("x", pt(50)), named_arg("y", ScriptValue::auto_()), named_arg("origin", alignment_to_value(Alignment{HAlign::Left, VAlign::Top})),
        positional_arg(box_value(100, 20))},
       region(300, 300),
       "frame soft 100pt x 20pt\n  (0pt, 0pt) group transform (0.5, 0, 0, 0.5, 0pt, 0pt)\n"
       "    frame soft 100pt x 20pt\n      (0pt, 0pt) shape Rect(100pt, 20pt)\n"},
      {"scale with both axes auto", "scale", &layout_scale,
       {named_arg("x", ScriptValue::auto_()), named_arg("y", ScriptValue::auto_()), positional_arg(box_value(10, 10))},
       region(300, 300), "error: x and y cannot both be auto"},
      {"skew with reflow widens", "skew", &layout_skew,
       {named_arg("ax", deg(45)), named_arg("reflow", ScriptValue(true)), positional_arg(box_value(100, 20))},
       unbounded(),
       "frame soft 120pt x 20pt\n  (10pt, 0pt) group transform (1, 0, 1, 1, -10pt, 0pt)\n"
       "    frame soft 100pt x 20pt\n      (0pt, 0pt) shape Rect(100pt, 20pt)\n"},
  };
  for (const ShapeCase& c : cases) {
    Content e = build(c.element, c.args);
    // Errors are dumped as "error: ..." text, so failing rows share the table and the comparison
    // with the rows that produce frames.
    EXPECT_EQ(dump(c.routine(e, engine_, Locator{}, styles_, c.region)), c.want) << c.name;
  }
}

// Covers the position of children along the stacking axis, the space between them and the split
// over several regions. All the rows leave expansion off.
TEST_F(ShapesTest, Stacks) {
  // The fraction reaches the stack inside a v element, not as a bare spacing value, so the row
  // that uses it also checks that the stack reads the amount out of that element.
  Content v1fr = layout_element_kind("global", "v").make({{"amount", ScriptValue(Fraction{Scalar(1.0)})}});
  struct Case {
    std::string_view name;
    std::vector<Argument> args;
    RegionSequence regions;
    std::string_view want;
  };
  // With 10pt spacing the second child starts at 5 + 10 = 15; an explicit 2pt puts it at 5 + 2 = 7
  // instead of adding to the 10. The fraction receives 200 - 5 - 5 = 190pt, so the second child
  // starts at 195 and the frame fills the region. In the last row 10pt remain after the first 30pt
  // box, so the second box splits into 10pt and 20pt.
  const Case cases[] = {
      {"spacing between two children", {named_arg("spacing", pt(10)), positional_arg(box_value(10, 5)),
                                        positional_arg(box_value(20, 5))},
       regions(100, 100),
       "frame hard 20pt x 20pt\n  (0pt, 0pt) shape Rect(10pt, 5pt)\n  (0pt, 15pt) shape Rect(20pt, 5pt)\n"},
      {"an explicit spacing replaces the automatic one",
       {named_arg("spacing", pt(10)), positional_arg(box_value(10, 5)), positional_arg(pt(2)),
        positional_arg(box_value(20, 5))},
       regions(100, 100),
       "frame hard 20pt x 12pt\n  (0pt, 0pt) shape Rect(10pt, 5pt)\n  (0pt, 7pt) shape Rect(20pt, 5pt)\n"},
      {"a fraction pushes the second child down",
       {positional_arg(box_value(10, 5)), positional_arg(ScriptValue(v1fr)), positional_arg(box_value(10, 5))},
       regions(100, 200),
       "frame hard 10pt x 200pt\n  (0pt, 0pt) shape Rect(10pt, 5pt)\n  (0pt, 195pt) shape Rect(10pt, 5pt)\n"},
      {"right to left starts at the right",
       {named_arg("dir", direction_to_value(Direction::Rtl)), positional_arg(box_value(10, 5)),
        positional_arg(box_value(20, 5))},
       regions(100, 100),
       "frame hard 30pt x 5pt\n  (20pt, 0pt) shape Rect(10pt, 5pt)\n  (0pt, 0pt) shape Rect(20pt, 5pt)\n"},
      {"content continues in the next region",
       {positional_arg(box_value(10, 30)), positional_arg(box_value(10, 30))}, regions(100, 40, {40}),
       "frame hard 10pt x 40pt\n  (0pt, 0pt) shape Rect(10pt, 30pt)\n  (0pt, 30pt) shape Rect(10pt, 10pt)\n"
       "frame hard 10pt x 20pt\n  (0pt, 0pt) shape Rect(10pt, 20pt)\n"},
  };
  for (const Case& c : cases) {
    Content e = build("stack", c.args);
    // A stack may return several frames; their dumps follow one another in region order in the one
    // expected string.
    EXPECT_EQ(dump(layout_stack(e, engine_, Locator{}, styles_, c.regions)), c.want) << c.name;
  }
  RegionSequence infinite = regions(100, 100);
  infinite.size.y = Scalar(INFINITY);
  // Kept equal to size.y, as the helper does for finite heights.
  infinite.full = Scalar(INFINITY);
  // Only x expands, which is the axis that the left-to-right stack below runs along.
  infinite.expand.x = true;
  infinite.size.x = Scalar(INFINITY);
  // One child and no spacing argument are enough to reach the error.
  Content e = build("stack", {named_arg("dir", direction_to_value(Direction::Ltr)), positional_arg(box_value(10, 5))});
  EXPECT_EQ(dump(layout_stack(e, engine_, Locator{}, styles_, infinite)), "error: stack spacing is infinite");
}

// Checks the number of copies and the outer positions instead of a whole dump, which would run to
// a thousand entries in the capped row.
TEST_F(ShapesTest, Repeat) {
  struct Case {
    std::string_view name;
    std::vector<Argument> args;
    LayoutRegion region;
    std::size_t copies;
    std::string_view first, last;  // positions of the first and last copy
  };
  // Copies fit while n * 9 + (n - 1) * 1 <= 100, so n = 10 and the last starts at 90, leaving 1pt.
  // Justifying spreads that 1pt over the nine gaps, which moves the last copy to 91. The 0.01pt
  // body would fit 10000 times and is stopped at 1000; its empty last position means that the
  // position is not compared.
  const Case cases[] = {
      {"start aligned without justify", {named_arg("gap", pt(1)), named_arg("justify", ScriptValue(false)),
                                         positional_arg(box_value(9, 4))},
       region(100, 50), 10, "(0pt, 0pt)", "(90pt, 0pt)"},
      {"justified copies fill the width", {named_arg("gap", pt(1)), positional_arg(box_value(9, 4))},
       region(100, 50), 10, "(0pt, 0pt)", "(91pt, 0pt)"},
      {"an empty body gives no copies", {positional_arg(box_value(0, 4))}, region(100, 50), 0, "", ""},
      {"at most a thousand copies", {positional_arg(box_value(0.01, 4))}, region(100, 50), 1000, "(0pt, 0pt)", ""},
  };
  for (const Case& c : cases) {
    Content e = build("repeat", c.args);
    auto f = layout_repeat(e, engine_, Locator{}, styles_, c.region);
    // Stops the test on an error result, since the next lines dereference the frame.
    ASSERT_TRUE(f) << c.name;
    // Holds for the row without copies too: the frame still takes the region's width.
    EXPECT_EQ(fmt_abs_pt(f->size.x), "100pt") << c.name;
    auto entries = frame_entries(*f);
    ASSERT_EQ(entries.size(), c.copies) << c.name;
    // front() and back() need at least one entry.
    if (c.copies == 0) continue;
    // Compares positions as formatted text, so tiny differences from dividing the leftover space
    // do not matter.
    auto at = [](AbsPoint p) { return "(" + fmt_abs_pt(p.x) + ", " + fmt_abs_pt(p.y) + ")"; };
    EXPECT_EQ(at(entries.front().point), c.first) << c.name;
    if (!c.last.empty()) {
      EXPECT_EQ(at(entries.back().point), c.last) << c.name;
    }
  }
  Content e = build("repeat", {positional_arg(box_value(9, 4))});
  // The body itself has a finite width; the error comes from the region, which gives no width to
  // fill.
  EXPECT_EQ(dump(layout_repeat(e, engine_, Locator{}, styles_, unbounded())), "error: repeat with no size restrictions");
}

// Insets shrink the regions given to the body, and its frames are then grown again by the same
// insets.
TEST_F(ShapesTest, Padding) {
  struct Case {
    std::string_view name;
    std::vector<Argument> args;
    RegionSequence regions;
    std::string_view want;
  };
  // The 10% left inset is taken from the outer width, 200 * 0.1 = 20pt, and not from the 50pt
  // body. In the three-region row each 30pt region leaves 30 - 10 = 20pt, so the 50pt body splits
  // into 20, 20 and 10, and the last frame is 10 + 10 = 20pt high. Insets of 60% and 40% would
  // take the whole width, and no outer width could then hold the content.
  const Case cases[] = {
      {"10pt on all sides", {positional_arg(pt(10)), positional_arg(box_value(100, 50))}, regions(300, 300),
       "frame soft 120pt x 70pt\n  (10pt, 10pt) shape Rect(100pt, 50pt)\n"},
      {"a relative left side against the outer width",
       {named_arg("left", percent(10)), positional_arg(box_value(50, 10))}, regions(200, 300, {}, true, false),
       "frame soft 200pt x 10pt\n  (20pt, 0pt) shape Rect(50pt, 10pt)\n"},
      {"each region's frame grows the same way",
       {named_arg("top", pt(5)), named_arg("bottom", pt(5)), positional_arg(box_value(10, 50))},
       regions(100, 30, {30, 30}),
       "frame soft 10pt x 30pt\n  (0pt, 5pt) shape Rect(10pt, 20pt)\n"
       "frame soft 10pt x 30pt\n  (0pt, 5pt) shape Rect(10pt, 20pt)\n"
       "frame soft 10pt x 20pt\n  (0pt, 5pt) shape Rect(10pt, 10pt)\n"},
      {"ratios of 100% on one axis", {named_arg("left", percent(60)), named_arg("right", percent(40)),
                                      positional_arg(box_value(10, 10))},
       regions(100, 100), "error: relative insets on one axis must add up to less than 100%"},
  };
  for (const Case& c : cases) {
    Content e = build("pad", c.args);
    EXPECT_EQ(dump(layout_pad(e, engine_, Locator{}, styles_, c.regions)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace setmark::shape_tests
