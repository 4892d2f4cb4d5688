/*
 * Checks decimal numbers through their text: operands are parsed from strings, one operation runs,
 * and the result is printed and compared. Comparing text rather than value matters because the
 * number of fraction digits is part of the result, so 3.0 and 3.00 count as different outcomes.
 * Failed operations print as none and sit in the same tables as successful ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/foundations/decimal.hpp"

using namespace setmark;

namespace {

// Dereferences the parse result without a check, so it may only be given text that parses.
Decimal d(std::string_view t) { return *Decimal::parse(t); }
// Maps an empty optional to none, which lets one expected column cover results and failures alike.
std::string s(const std::optional<Decimal>& x) { return x ? x->to_string() : "none"; }

TEST(Decimal, Parse) {
  struct C {
    const char* in;
    const char* out;
  };
  // The largest magnitude is 2^96 - 1, and one more fails to parse. Trailing zeros survive,
  // negative zero loses its sign, and a 29th fraction digit is rounded into the 28th: ...123456789
  // ends as ...12345679.
  const C cases[] = {
      {"1.50", "1.50"},   {"-2", "-2"},     {"+3.0", "3.0"},   {"0.000", "0.000"},
      {"-0", "0"},        {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"79228162514264337593543950336", "none"}, {"abc", "none"}, {"", "none"},
      {"1.2.3", "none"},  {"0.12345678901234567890123456789", "0.1234567890123456789012345679"},
  };
  for (const auto& c : cases) EXPECT_EQ(s(Decimal::parse(c.in)), c.out) << c.in;
}

TEST(Decimal, Arithmetic) {
  struct C {
    const char *a, *op, *b, *out;
  };
  // Sums keep the longer fraction (1.5 + 1.50 is 3.00) and products add the fraction lengths (1.5
  // * 2 is 3.0). Quotients stop as soon as they are exact, otherwise at 28 digits. A product too
  // small for 28 digits becomes zero instead of failing.
  const C cases[] = {
      {"1.5", "+", "1.50", "3.00"},
      {"0.1", "+", "0.2", "0.3"},
      {"1", "-", "1.5", "-0.5"},
      {"1.5", "*", "2", "3.0"},
      {"1.25", "*", "1.25", "1.5625"},
      {"1", "/", "3", "0.3333333333333333333333333333"},
      {"2", "/", "3", "0.6666666666666666666666666667"},
      {"10", "/", "4", "2.5"},
      {"6", "/", "2", "3"},
      {"1", "/", "0", "none"},
      {"79228162514264337593543950335", "+", "1", "none"},
      {"79228162514264337593543950335", "*", "0.5", "39614081257132168796771975168"},
      {"0.0000000000000000000000000001", "*", "0.1", "0.0000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    // An operator that matches none of the branches leaves this empty and would read as none, so
    // rows must use one of the four signs.
    std::optional<Decimal> r;
    std::string op = c.op;
    if (op == "+") r = checked_add(d(c.a), d(c.b));
    if (op == "-") r = checked_sub(d(c.a), d(c.b));
    if (op == "*") r = checked_mul(d(c.a), d(c.b));
    if (op == "/") r = checked_div(d(c.a), d(c.b));
    EXPECT_EQ(s(r), c.out) << c.a << c.op << c.b;
  }
}

// Euclidean quotients leave a remainder that is not negative: -7 = -4 * 2 + 1 and 7 = -3 * -2 + 1.
// Rounding sends halves away from zero, so 2.5 gives 3 and -2.345 gives -2.35. Negative digit
// counts round left of the point, and asking for more digits than exist adds no zeros.
TEST(Decimal, EuclidAndRounding) {
  EXPECT_EQ(s(decimal_div_euclid(d("-7"), d("2"))), "-4");
  EXPECT_EQ(s(decimal_div_euclid(d("-7"), d("-2"))), "4");
  EXPECT_EQ(s(decimal_div_euclid(d("7"), d("-2"))), "-3");
  EXPECT_EQ(s(decimal_div_euclid(d("7"), d("2"))), "3");
  EXPECT_EQ(s(decimal_round_digits(d("1234.5"), -2)), "1200");
  EXPECT_EQ(s(decimal_round_digits(d("5"), -1)), "10");
  EXPECT_EQ(s(decimal_round_digits(d("-0.00000000000000000001"), -10)), "0");
  EXPECT_TRUE(decimal_round_digits(d("-0.00000000000000000001"), -10)->is_zero());
  EXPECT_EQ(s(decimal_round_digits(d("2.345"), 2)), "2.35");
  EXPECT_EQ(s(decimal_round_digits(d("-2.345"), 2)), "-2.35");
  EXPECT_EQ(s(decimal_round_digits(d("2.5"), 0)), "3");
  EXPECT_EQ(s(decimal_round_digits(d("1.5"), 5)), "1.5");
}

// The remainder takes the sign of the dividend: -7.5 = -3 * 2 - 1.5. The power 10^29 fails because
// it exceeds the largest value, about 7.9 * 10^28.
TEST(Decimal, RemainderAndPower) {
  EXPECT_EQ(s(checked_rem(d("-7.5"), d("2"))), "-1.5");
  EXPECT_EQ(s(checked_rem(d("7.5"), d("-2"))), "1.5");
  EXPECT_EQ(s(checked_rem(d("1"), d("0.3"))), "0.1");
  EXPECT_FALSE(checked_rem(d("1"), d("0")));
  EXPECT_EQ(s(checked_powi(d("1.5"), 2)), "2.25");
  EXPECT_EQ(s(checked_powi(d("2"), -2)), "0.25");
  EXPECT_EQ(s(checked_powi(d("-3"), 0)), "1");
  EXPECT_FALSE(checked_powi(d("10"), 29));
}

TEST(Decimal, OrderAndText) {
  EXPECT_TRUE(decimal_num_eq(d("1.5"), d("1.50")));
  EXPECT_EQ(decimal_cmp(d("-1"), d("0.5")), std::strong_ordering::less);
  EXPECT_EQ(decimal_cmp(d("-1"), d("-2")), std::strong_ordering::greater);
  EXPECT_EQ(repr_decimal(d("1.50")), "decimal(\"1.50\")");
  EXPECT_EQ(repr_decimal(d("-2")), "decimal(\"-2\")");
  EXPECT_EQ(decimal_display(d("-1.5")), "\u22121.5");
  EXPECT_EQ(s(Decimal::from_double(1.1)), "1.1");
  EXPECT_EQ(s(Decimal::from_double(1e30)), "none");
  EXPECT_EQ(s(Decimal::from_double(NAN)), "none");
  EXPECT_EQ(*d("2.5").to_double(), 2.5);
  EXPECT_EQ(*decimal_to_i64(d("-3.9")), -3);
}

}  // namespace
