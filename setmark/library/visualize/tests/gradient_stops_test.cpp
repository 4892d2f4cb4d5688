// The stops of sharp and repeated gradients.
#include "library/visualize/gradient_stops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace setmark {
namespace {

// Builds stops directly from colours told apart by their first component alone, 0 for A and 1 for
// B. The tests print or read back the offsets that repeating and sharpening give.
Color rgb(float r) {
  Color c;
  c.c[0] = r;
  return c;
}

std::string stops_text(const std::vector<ColorStop>& stops) {
  std::string out;
  for (const auto& s : stops) out += (s.color.c[0] == 0 ? "A@" : "B@") + std::to_string(s.offset).substr(0, 4) + " ";
  return out;
}

TEST(GradientStops, RepeatedGradientStops) {
  ColorStop ab[] = {{rgb(0), 0.0}, {rgb(1), 1.0}};
  auto plain = repeated_gradient_stops(ab, 2, false);
  EXPECT_EQ(stops_text(plain), "A@0.00 B@0.50 A@0.50 B@1.00 ");
  auto mirrored = repeated_gradient_stops(ab, 2, true);
  // The second copy runs backwards, so B meets B at 0.5, and removing adjacent duplicates leaves
  // three stops.
  EXPECT_EQ(stops_text(mirrored), "A@0.00 B@0.50 B@0.50 A@1.00 ");
  dedup_adjacent_stops(mirrored);
  EXPECT_EQ(stops_text(mirrored), "A@0.00 B@0.50 A@1.00 ");
  EXPECT_EQ(stops_text(repeated_gradient_stops(ab, 1, true)), "A@0.00 B@1.00 ");
}

TEST(GradientStops, SharpGradientStops) {
  Color colors[] = {rgb(0), rgb(1), rgb(0)};
  double positions[] = {std::nan(""), 0.5};
  auto stops = sharp_gradient_stops(colors, positions);
  // Two positions give two stops, and the NaN in first place still yields offset 0.
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].offset, 0.0);
  EXPECT_EQ(stops[1].offset, 0.5);
}

}  // namespace
}  // namespace setmark
