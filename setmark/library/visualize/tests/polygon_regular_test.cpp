// The vertices of `polygon.regular`.
#include <gtest/gtest.h>

#include "library/visualize/visualize.hpp"

namespace setmark {
namespace {

Length pt(double v) { return Length{Scalar(v * kUnitsPerPt), Scalar(0)}; }

TEST(PolygonRegular, VerticesOnTheCircleFromTheOrigin) {
  auto tri = regular_polygon_points(pt(30), 3);
  ASSERT_EQ(tri.size(), 4u);
  const double want[4][2] = {{25.9808, 22.5}, {0, 22.5}, {12.9904, 0}, {25.9808, 22.5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(tri[i].first.abs.v / kUnitsPerPt, want[i][0], 1e-4) << i;
    EXPECT_NEAR(tri[i].second.abs.v / kUnitsPerPt, want[i][1], 1e-4) << i;
  }
  // Four vertices: an axis-aligned square of side size / sqrt 2.
  auto sq = regular_polygon_points(pt(30), 4);
  ASSERT_EQ(sq.size(), 5u);
  double max_x = 0, max_y = 0;
  for (const auto& [x, y] : sq) max_x = std::max(max_x, x.abs.v), max_y = std::max(max_y, y.abs.v);
  EXPECT_NEAR(max_x / kUnitsPerPt, 21.2132, 1e-4);
  EXPECT_NEAR(max_y / kUnitsPerPt, 21.2132, 1e-4);
  // No vertices: one point at the origin (the angles are not numbers).
  auto none = regular_polygon_points(pt(30), 0);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].first.abs.v, 0);
  EXPECT_EQ(none[0].second.abs.v, 0);
  // Em sizes scale the em parts.
  auto em = regular_polygon_points(Length{Scalar(0), Scalar(2)}, 4);
  EXPECT_NEAR(em[0].first.em.v, 2 / std::sqrt(2.0), 1e-9);
  EXPECT_EQ(em[0].first.abs.v, 0);
}

}  // namespace
}  // namespace setmark
