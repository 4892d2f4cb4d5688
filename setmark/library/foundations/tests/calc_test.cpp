/*
 * Checks integer and real calculations at the edges of their ranges. Integer functions that can
 * fail go through one helper that turns value or error into text, while real results are compared
 * directly, with a tolerance where pi is involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "library/foundations/calc.hpp"

using namespace setmark;

namespace {

std::string r(const std::expected<std::int64_t, HintedMessage>& v) {
  return v ? std::to_string(*v) : "error: " + v.error().message.str();
}

// 20! is the last factorial that fits in a signed 64-bit integer. Taking more items than there are
// gives 0, not an error. C(63, 31) is 916312070471295267, which would fit, so the error expected
// there concerns the steps of the calculation.
TEST(Calc, Combinatorics) {
  EXPECT_EQ(r(calc_fact(0)), "1");
  EXPECT_EQ(r(calc_fact(20)), "2432902008176640000");
  EXPECT_EQ(r(calc_fact(21)), "error: the result is too large");
  EXPECT_EQ(r(calc_perm(5, 6)), "0");
  EXPECT_EQ(r(calc_perm(5, 0)), "1");
  EXPECT_EQ(r(calc_perm(5, 2)), "20");
  EXPECT_EQ(r(calc_binom(5, 6)), "0");
  EXPECT_EQ(r(calc_binom(10, 0)), "1");
  EXPECT_EQ(r(calc_binom(62, 31)), "465428353255261088");
  EXPECT_EQ(r(calc_binom(63, 31)), "error: the result is too large");
}

TEST(Calc, Divisors) {
  EXPECT_EQ(calc_gcd(-12, 18), 6);
  EXPECT_EQ(calc_gcd(0, 0), 0);
  EXPECT_EQ(calc_gcd(INT64_MIN, -1), 1);  // no trap on the remainder step
  EXPECT_EQ(r(calc_lcm(4, 6)), "12");
  EXPECT_EQ(r(calc_lcm(-4, 6)), "12");
  EXPECT_EQ(r(calc_lcm(0, 5)), "0");
  EXPECT_EQ(r(calc_lcm(7, 7)), "7");
  // Neighbouring integers share no factor, so their least common multiple is their full product,
  // which overflows.
  EXPECT_EQ(r(calc_lcm(INT64_MAX, INT64_MAX - 1)), "error: the result is too large");
}

TEST(Calc, Real) {
  EXPECT_FALSE(calc_sqrt(ScriptValue(-1)));
  // The sign bit is checked because -0.0 == 0.0 would hide a lost sign.
  EXPECT_TRUE(std::signbit(*calc_sqrt(ScriptValue(-0.0))));
  EXPECT_TRUE(std::isnan(*calc_sqrt(ScriptValue(std::nan("")))));
  EXPECT_EQ(calc_asin(1.0000001).error().message.view(), "value must be between -1 and 1");
  EXPECT_DOUBLE_EQ(calc_asin(1)->rad.v, std::numbers::pi / 2);
  EXPECT_EQ(calc_acos(std::nan(""))->rad.v, 0.0);
  // The arguments are x, then y, the reverse of std::atan2: x = 0, y = 1 points straight up.
  EXPECT_DOUBLE_EQ(calc_atan2(0, 1).rad.v, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(calc_atan2(-1, 0).rad.v, std::numbers::pi);
  EXPECT_EQ(calc_fract(ScriptValue(5)).as<std::int64_t>(), 0);
  EXPECT_EQ(calc_fract(ScriptValue(-1.25)).as<double>(), -0.25);
  EXPECT_EQ(calc_fract(ScriptValue(*Decimal::parse("-3.25"))).as<Decimal>().to_string(), "-0.25");
  EXPECT_TRUE(calc_odd(-3));
  EXPECT_TRUE(calc_even(0));
}

}  // namespace
