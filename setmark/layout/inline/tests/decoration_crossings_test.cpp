// Decoration crossings of glyph outlines and the trimming of trailing mandatory breaks.
#include <gtest/gtest.h>

#include "layout/inline/decoration_crossings.hpp"

namespace setmark {
namespace {

TEST(TrailingBreaks, AreCutOff) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc\r\n", "abc"},          {"abc ", "abc "},         {"\n\n\n", ""},      {"", ""},
      {"abc\u2028", "abc"},        {"a\u0085\n", "a"},       {"\u00e9\n", "\u00e9"}, {"a\nb", "a\nb"},
      {"\xe2\x80\n", "\xe2\x80"},  // a cut sequence stays as it is
  };
  for (auto [text, expected] : cases) EXPECT_EQ(trim_trailing_mandatory_breaks(text), expected) << text;
}

OutlineSegment line(double x0, double y0, double x1, double y1) {
  OutlineSegment s;
  s.kind = OutlineSegment::Kind::Line;
  s.p[0] = {abs_pt(x0), abs_pt(y0)};
  s.p[1] = {abs_pt(x1), abs_pt(y1)};
  return s;
}
// A square contour from (x, 0) to (x + size, size), counter-clockwise.
std::vector<OutlineSegment> square(double x, double size, double y = 0) {
  return {line(x, y, x + size, y), line(x + size, y, x + size, y + size), line(x + size, y + size, x, y + size),
          line(x, y + size, x, y)};
}

std::string crossings(double y, const std::vector<OutlineSegment>& segments) {
  std::string out;
  for (AbsLength x : decoration_outline_crossings(abs_pt(0), abs_pt(100), abs_pt(y), segments))
    out += fmt_abs_pt(x) + " ";
  return out;
}

TEST(DecorationCrossings, OnePerCrossingOfEachContour) {
  std::vector<OutlineSegment> o = square(20, 10);
  std::vector<OutlineSegment> inner = square(23, 4, 3);
  o.insert(o.end(), inner.begin(), inner.end());
  EXPECT_EQ(crossings(5, o), "30pt 20pt 27pt 23pt ");
  // Below the glyph, and along its bottom edge: nothing.
  EXPECT_EQ(crossings(-2, o), "");
  EXPECT_EQ(crossings(0, {line(20, 0, 30, 0)}), "");
  // Outside the line's extent.
  EXPECT_EQ(crossings(5, square(120, 10)), "");
}

TEST(DecorationCrossings, CurvesCrossWhereTheyReachTheLine) {
  OutlineSegment quad;
  quad.kind = OutlineSegment::Kind::Quad;
  quad.p[0] = {abs_pt(10), abs_pt(0)};
  quad.p[1] = {abs_pt(20), abs_pt(20)};
  quad.p[2] = {abs_pt(30), abs_pt(0)};
  // y(s) = 40 s (1 − s): 7.5 at s = 1/4 and 3/4, x = 10 + 20 s.
  EXPECT_EQ(crossings(7.5, {quad}), "15pt 25pt ");
  OutlineSegment cubic;
  cubic.kind = OutlineSegment::Kind::Cubic;
  cubic.p[0] = {abs_pt(0), abs_pt(0)};
  cubic.p[1] = {abs_pt(0), abs_pt(10)};
  cubic.p[2] = {abs_pt(10), abs_pt(10)};
  cubic.p[3] = {abs_pt(10), abs_pt(0)};
  // Symmetric: y(s) = 30 s (1 − s) reaches 5.625 at s = 1/4 and 3/4.
  EXPECT_EQ(crossings(5.625, {cubic}), "1.56pt 8.44pt ");
}

}  // namespace
}  // namespace setmark
