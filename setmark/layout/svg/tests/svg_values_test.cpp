// Value syntax: path data, colours, transforms, lengths and style sheets.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/svg/svg_parts.hpp"

namespace setmark::svg {
namespace {

// Renders parsed segments as one string, so a whole path can be checked with a single comparison.
// Points print as "x,y" and segments are parted by one space; an empty path gives an empty string,
// which is what the table expects for data that has no leading move.
std::string path_text(const PathData& p) {
  std::string out;
  auto num = [&](double v) {
    double r = std::round(v * 1000) / 1000;
    // Rounding a tiny negative such as -0.0001 leaves negative zero, which equals 0 but would
    // print as "-0"; the assignment drops the sign.
    if (r == 0) r = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", r);
    out += buf;
  };
  auto pt = [&](Point q) {
    num(q.x);
    out += ',';
    num(q.y);
  };
  for (const auto& s : p.segments) {
    if (!out.empty()) out += ' ';
    switch (s.kind) {
      case Segment::Kind::Move: out += 'M'; pt(s.to); break;
      case Segment::Kind::Line: out += 'L'; pt(s.to); break;
      case Segment::Kind::Cubic: out += 'C'; pt(s.c1); out += ' '; pt(s.c2); out += ' '; pt(s.to); break;
      case Segment::Kind::Close: out += 'Z'; break;
    }
  }
  return out;
}

// Relative pairs after a move are lines: "m10 20 5 5" goes to 10+5, 20+5. A quadratic is raised to
// a cubic with controls two thirds of the way to its own: Q3 3 6 0 gives 2,2 and 4,2. T mirrors
// the last control 3,3 about 6,0 into 9,-3, hence 8,-2 and 10,-2; S mirrors 2,1 about 3,0 into
// 4,-1. Drawing on after Z starts a new subpath at the old start point.
TEST(SvgPathData, Grammar) {
  struct Case {
    const char* d;
    const char* want;
  } cases[] = {
      {"M10 20L30 40", "M10,20 L30,40"},
      {"M10,20 30,40 50,60", "M10,20 L30,40 L50,60"},
      {"m10 20 5 5l1-1", "M10,20 L15,25 L16,24"},
      {"M0 0H10V5h-2v-1Z", "M0,0 L10,0 L10,5 L8,5 L8,4 Z"},
      {"M0 0Q3 3 6 0", "M0,0 C2,2 4,2 6,0"},
      {"M0 0Q3 3 6 0T12 0", "M0,0 C2,2 4,2 6,0 C8,-2 10,-2 12,0"},
      {"M0 0C1 1 2 1 3 0S5-1 6 0", "M0,0 C1,1 2,1 3,0 C4,-1 5,-1 6,0"},
      {"M0 0L10 0Z L5 5", "M0,0 L10,0 Z M0,0 L5,5"},
      {"M.5.5L1e1-2", "M0.5,0.5 L10,-2"},
      {"M0 0L10", "M0,0"},            // a broken pair ends the data
      {"L10 10", ""},                 // no move first
      {"M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0"},  // a zero radius is a line
  };
  for (const auto& c : cases) EXPECT_EQ(path_text(parse_path_data(c.d)), c.want) << c.d;
}

TEST(SvgPathData, ArcsBecomeCubicsOnTheEllipse) {
  // A half circle of radius 10 from (0, 0) to (20, 0), the flags written without separators.
  for (const char* d : {"M0 0A10 10 0 0 1 20 0", "M0 0a10,10 0 0120,0"}) {
    PathData p = parse_path_data(d);
    // One move and two quarter-circle cubics. The assertion stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(p.segments.size(), 3u) << d;
    for (std::size_t i = 1; i < p.segments.size(); ++i) {
      const auto& s = p.segments[i];
      ASSERT_EQ(s.kind, Segment::Kind::Cubic);
      // The circle's centre is (10, 0), so each cubic must end at distance 10 from it.
      EXPECT_NEAR(std::hypot(s.to.x - 10, s.to.y), 10, 1e-9);
    }
    EXPECT_NEAR(p.segments.back().to.x, 20, 1e-9);
    EXPECT_NEAR(p.segments.back().to.y, 0, 1e-9);
    // Sweep 1 runs through the negative y side (clockwise on screen from the left end).
    EXPECT_NEAR(p.segments[1].to.y, -10, 1e-9);
  }
  // Radii too small are scaled up to reach the end point.
  PathData p = parse_path_data("M0 0A1 1 0 0 0 20 0");
  EXPECT_NEAR(p.segments.back().to.x, 20, 1e-9);
  // Radius 1 cannot span 20 units, so it grows to 10 with the centre at (10, 0); sweep 0 then
  // passes through (10, 10), the other side from the case above.
  EXPECT_NEAR(p.segments[1].to.y, 10, 1e-9);
  // A large arc of a full three quarters takes three segments.
  EXPECT_EQ(parse_path_data("M10 0A10 10 0 1 1 0 -10").segments.size(), 4u);
}

// Channels are floats from 0 to 1, so hex alpha 80 is 128/255. Names match in any letter case, and
// a hex colour with two digits or an unknown name yields no colour.
TEST(SvgValues, Colors) {
  struct Case {
    const char* text;
    std::optional<Rgba> want;
  } cases[] = {
      {"#f00", Rgba{1, 0, 0, 1}},
      {"#00ff0080", Rgba{0, 1, 0, 128 / 255.0f}},
      {"rgb(255, 0, 0)", Rgba{1, 0, 0, 1}},
      {"rgb(0%,100%,0%)", Rgba{0, 1, 0, 1}},
      {"rgba(0,0,255,0.5)", Rgba{0, 0, 1, 0.5f}},
      {"RED", Rgba{1, 0, 0, 1}},
      {"hsl(120, 100%, 50%)", Rgba{0, 1, 0, 1}},
      {"transparent", Rgba{0, 0, 0, 0}},
      {"#12", std::nullopt},
      {"notacolor", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_color(c.text);
    // Both sides must agree on whether there is a colour before either optional is read; an
    // expected failure has no channels to compare and is skipped.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (!got) continue;
    EXPECT_NEAR(got->r, c.want->r, 1e-6) << c.text;
    EXPECT_NEAR(got->g, c.want->g, 1e-6) << c.text;
    EXPECT_NEAR(got->b, c.want->b, 1e-6) << c.text;
    EXPECT_NEAR(got->a, c.want->a, 1e-6) << c.text;
  }
}

// The last function in the list acts on the point first: (1, 1) is scaled to (2, 2), then moved to
// (12, 2). A translate with one number leaves y alone.
TEST(SvgValues, TransformsApplyRightToLeft) {
  auto m = parse_transform("translate(10) scale(2)");
  ASSERT_TRUE(m);
  Point p = matrix_apply(*m, {1, 1});
  EXPECT_DOUBLE_EQ(p.x, 12);
  EXPECT_DOUBLE_EQ(p.y, 2);
  auto r = parse_transform("rotate(90, 10, 10)");
  ASSERT_TRUE(r);
  // Relative to the centre (10, 10) the point is (10, 0); a turn by 90 degrees makes that (0, 10),
  // so the result is (10, 20).
  p = matrix_apply(*r, {20, 10});
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 20, 1e-9);
  auto k = parse_transform("matrix(1 0 0 1 5 6),skewX(45)");
  ASSERT_TRUE(k);
  // The skew adds y times tan 45 to x, giving (1, 1), and the matrix then adds (5, 6).
  p = matrix_apply(*k, {0, 1});
  EXPECT_NEAR(p.x, 6, 1e-9);
  EXPECT_NEAR(p.y, 7, 1e-9);
  EXPECT_FALSE(parse_transform("translate(1"));
  EXPECT_FALSE(parse_transform("wobble(3)"));
}

TEST(SvgValues, Lengths) {
  // The second argument is the base for percentages and the third the size of one em. An inch is
  // 96 units, and 72pt and 25.4mm are each one inch.
  EXPECT_DOUBLE_EQ(*parse_length("12", 100), 12);
  EXPECT_DOUBLE_EQ(*parse_length("1in", 100), 96);
  EXPECT_DOUBLE_EQ(*parse_length("72pt", 100), 96);
  EXPECT_DOUBLE_EQ(*parse_length("25.4mm", 100), 96);
  EXPECT_DOUBLE_EQ(*parse_length("50%", 300), 150);
  EXPECT_DOUBLE_EQ(*parse_length("2em", 100, 10), 20);
  EXPECT_FALSE(parse_length("12parsecs", 100));
}

// A selector list becomes one rule per selector, here rect and .a. The descendant selector "g
// rect" and the @media block leave no rule, and !important is cut from the value. A type counts 1
// and a class 10 towards specificity, so path.c has 11.
TEST(SvgValues, StyleSheetKeepsSimpleSelectors) {
  std::vector<CssRule> rules;
  parse_style_sheet("/* c */ rect, .a { fill: red } #b{stroke:blue !important} g rect{fill:green} @media x{} path.c{}",
                    rules);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].type, "rect");
  EXPECT_EQ(rules[0].specificity, 1);
  EXPECT_EQ(rules[1].cls, "a");
  EXPECT_EQ(rules[1].declarations[0], (std::pair<std::string, std::string>{"fill", "red"}));
  EXPECT_EQ(rules[2].id, "b");
  EXPECT_EQ(rules[2].declarations[0].second, "blue");
  EXPECT_EQ(rules[3].type, "path");
  EXPECT_EQ(rules[3].cls, "c");
  EXPECT_EQ(rules[3].specificity, 11);
}

}  // namespace
}  // namespace setmark::svg
