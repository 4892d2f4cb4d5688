// Scalars, tolerances, shares, region queries and affine transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/layout/regions.hpp"
#include "library/layout/transform.hpp"
#include "points.hpp"

namespace setmark {
namespace {

using testing::point_pt;

// Checks the number types under layout, then region sequences, then affine transforms. Scalars
// replace NaN with 0, and the later parts rely on that when they meet infinite sizes or division
// by zero. Lengths are in internal units and are converted to points for readable values, and
// comparisons of computed lengths allow a small tolerance.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Scalars, NeverHoldNaN) {
  EXPECT_EQ(scalar_sub(Scalar(kInf), Scalar(kInf)).v, 0.0);
  EXPECT_EQ(scalar_add(Scalar(-kInf), Scalar(kInf)).v, 0.0);
  EXPECT_EQ(scalar_div(Scalar(0.0), 0.0).v, 0.0);
  // Only an undefined result turns into 0; dividing a non-zero length by zero stays infinite.
  EXPECT_EQ(scalar_div(abs_pt(1), 0.0).v, kInf);
  EXPECT_EQ(scalar_mul(Scalar(kInf), 0.0).v, 0.0);
  // The remainder takes the sign of the dividend: -7 = -2 * 3 - 1.
  EXPECT_EQ(scalar_rem(Scalar(-7.0), Scalar(3.0)).v, -1.0);
  Scalar t(1.0);
  EXPECT_EQ(scalar_add_assign(t, Scalar(2.0)).v, 3.0);
  scalar_max_assign(t, Scalar(2.0));
  EXPECT_EQ(t.v, 3.0);
  scalar_min_assign(t, Scalar(2.0));
  EXPECT_EQ(t.v, 2.0);
}

TEST(Scalars, Tolerance) {
  // The tolerance is in internal units, not points: half a unit too much fails to fit, while
  // 0.00005 passes.
  EXPECT_FALSE(abs_fits(abs_pt(10), Scalar(abs_pt(10).v + 0.5)));
  EXPECT_TRUE(abs_fits(abs_pt(10), Scalar(abs_pt(10).v + 0.00005)));
  EXPECT_TRUE(abs_approx_eq(Scalar(1.00009), Scalar(1.0)));
  EXPECT_FALSE(abs_approx_eq(Scalar(1.0002), Scalar(1.0)));
  // Subtracting two infinities gives NaN in plain arithmetic, so this case would fail if the
  // difference were compared directly.
  EXPECT_TRUE(abs_approx_eq(Scalar(kInf), Scalar(kInf)));
  EXPECT_TRUE(size_fits({abs_pt(5), abs_pt(5)}, {abs_pt(5), abs_pt(4)}));
  EXPECT_FALSE(size_fits({abs_pt(5), abs_pt(5)}, {abs_pt(5), abs_pt(6)}));
}

TEST(Scalars, SharesAndRelativeSizes) {
  // Shares fall back to 0 when the total is zero or the space is negative or infinite. Otherwise
  // the part is scaled: 1 / 3 of 300pt is 100pt.
  EXPECT_EQ(fraction_share(Fraction{1.0}, Fraction{0.0}, abs_pt(300)).v, 0.0);
  EXPECT_EQ(fraction_share(Fraction{1.0}, Fraction{3.0}, abs_pt(-300)).v, 0.0);
  EXPECT_EQ(fraction_share(Fraction{1.0}, Fraction{3.0}, Scalar(kInf)).v, 0.0);
  EXPECT_NEAR(fraction_share(Fraction{1.0}, Fraction{3.0}, abs_pt(300)).v, abs_pt(100).v, 1e-9);
  // The ratio counts as zero on an infinite axis, which leaves 5pt there. On the 100pt axis it
  // gives 50pt + 5pt = 55pt.
  Relative half{Ratio{0.5}, Length{abs_pt(5), 0.0}};
  Size s = resolve_relative_axes({half, half}, {Scalar(kInf), abs_pt(100)});
  EXPECT_EQ(s.x.v, abs_pt(5).v);
  EXPECT_EQ(s.y.v, abs_pt(55).v);
  EXPECT_EQ(fmt_abs_pt(abs_pt(12)), "12pt");
  EXPECT_EQ(fmt_abs_pt(Scalar(127.0 / 3)), "0.33pt");
  EXPECT_EQ(fmt_ratio_percent(Ratio{0.5}), "50%");
}

TEST(Regions, SizesAndQueries) {
  // Heights come from the current region (50), then the backlog (80), then the last height (200),
  // which repeats without end. Without it, the sequence stops after two.
  RegionSequence r{{abs_pt(100), abs_pt(50)}, abs_pt(50), {abs_pt(80)}, abs_pt(200), {}};
  RegionSizes it = region_sizes_iter(r);
  const double want[] = {50, 80, 200, 200, 200};
  for (double h : want) {
    auto s = it.next();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->x.v, abs_pt(100).v);
    EXPECT_EQ(s->y.v, abs_pt(h).v);
  }
  r.last.reset();
  RegionSizes ends = region_sizes_iter(r);
  EXPECT_TRUE(ends.next());
  EXPECT_TRUE(ends.next());
  EXPECT_FALSE(ends.next());

  RegionSequence one = region_single({abs_pt(10), abs_pt(10)}, {});
  EXPECT_FALSE(regions_can_advance(one));
  // A repeating last height equal to the current one offers nothing new, so it does not count as
  // advancing; 11pt does.
  one.last = abs_pt(10);
  EXPECT_FALSE(regions_can_advance(one));
  one.last = abs_pt(11);
  EXPECT_TRUE(regions_can_advance(one));
  // The height is zero within tolerance, but the region is full only while there is another to
  // move to. Clearing the backlog removes that.
  RegionSequence full{{abs_pt(10), Scalar(0.00005)}, abs_pt(10), {abs_pt(10)}, std::nullopt, {}};
  EXPECT_TRUE(regions_current_full(full));
  full.backlog.clear();
  EXPECT_FALSE(regions_current_full(full));
}

void expect_near(const Transform& t, std::initializer_list<double> want) {
  // Values are listed as sx, ky, kx, sy, tx, ty, with the translations in points. `want` must not
  // hold more than six values, and fewer leave the rest unchecked.
  const double got[] = {t.sx.v.v, t.ky.v.v, t.kx.v.v, t.sy.v.v, t.tx.v / kUnitsPerPt, t.ty.v / kUnitsPerPt};
  std::size_t i = 0;
  for (double w : want) EXPECT_NEAR(got[i++], w, 1e-9) << "component " << i - 1;
}

TEST(Transforms, ConcatInvertSkew) {
  // The second transform applies first: (1, 1) is scaled to (2, 2) and then moved to (12, 2). The
  // wrapper form below takes its arguments the other way round.
  Transform t = transform_concat(transform_translate(abs_pt(10), Scalar(0.0)), transform_scale(Ratio{2.0}, Ratio{2.0}));
  EXPECT_EQ(transform_apply(t, point_pt(1, 1)), point_pt(12, 2));
  EXPECT_EQ(transform_apply(transform_concat_wrapper(transform_scale(Ratio{2.0}, Ratio{2.0}),
                                                     transform_translate(abs_pt(10), Scalar(0.0))),
                            point_pt(1, 1)),
            point_pt(12, 2));

  Transform s = transform_scale(Ratio{2.0}, Ratio{4.0});
  s.tx = abs_pt(8);
  s.ty = abs_pt(8);
  // Undoing x' = 2x + 8 gives x = 0.5x' - 4; on the other axis, y = 0.25y' - 2.
  expect_near(*transform_invert(s), {0.5, 0, 0, 0.25, -4, -2});
  // With no shear and a zero scale, the inverse reverses only the translation; the scale of 3 is
  // not undone either.
  Transform flat{Ratio{0.0}, Ratio{0.0}, Ratio{0.0}, Ratio{3.0}, abs_pt(5), abs_pt(5)};
  expect_near(*transform_invert(flat), {1, 0, 0, 1, -5, -5});
  // The determinant is 1 * 4 - 2 * 2 = 0 with shear present, so no inverse is returned.
  Transform singular{Ratio{1.0}, Ratio{2.0}, Ratio{2.0}, Ratio{4.0}, Scalar(0.0), Scalar(0.0)};
  EXPECT_FALSE(transform_invert(singular));
  Transform sheared{Ratio{1.0}, Ratio{0.5}, Ratio{0.25}, Ratio{2.0}, abs_pt(3), abs_pt(-1)};
  Transform round = transform_concat(*transform_invert(sheared), sheared);
  expect_near(round, {1, 0, 0, 1, 0, 0});

  expect_near(transform_skew(Angle{std::numbers::pi / 4}, Angle{0.0}), {1, 0, 1, 1, 0, 0});
  EXPECT_TRUE(transform_is_identity(transform_identity()));
  EXPECT_FALSE(transform_is_identity(transform_skew(Angle{0.1}, Angle{0.0})));
}

TEST(Transforms, MirrorAroundTheCentre) {
  // scale(x: -100%) about the centre of a 10pt-wide frame mirrors it in place.
  Transform m = transform_around(transform_scale(Ratio{-1.0}, Ratio{1.0}), point_pt(5, 2));
  // About x = 5, the point maps to 5 - (0 - 5) = 10. Points at x = 5 stay put, and y never changes
  // because its scale is 1.
  EXPECT_EQ(transform_apply(m, point_pt(0, 0)), point_pt(10, 0));
  EXPECT_EQ(transform_apply(m, point_pt(10, 4)), point_pt(0, 4));
  EXPECT_EQ(transform_apply(m, point_pt(5, 1)), point_pt(5, 1));
}

}  // namespace
}  // namespace setmark
