/*
 * Pins the exact text made from numbers and from lists of ready-made strings. The repr form keeps
 * a float recognisable as code, the display form is meant for reading, and the list helpers choose
 * between one line and several. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/foundations/number_text.hpp"

using namespace setmark;

namespace {

TEST(NumberText, FloatRepr) {
  struct C {
    double x;
    const char* out;
  };
  const C cases[] = {{1.0, "1.0"},  {0.1, "0.1"},   {1e16, "1e16"},          {1e-5, "1e-5"},
                     {-0.0, "-0.0"}, {1.5e-7, "1.5e-7"}, {-INFINITY, "-float.inf"}, {NAN, "float.nan"},
                     {123.25, "123.25"}};
  for (const auto& c : cases) EXPECT_EQ(repr_float(c.x, std::nullopt, true, ""), c.out) << c.out;
  // With precision 2 the text is rounded but not padded, so 12 does not become 12.00pt.
  EXPECT_EQ(repr_float(12, 2, false, "pt"), "12pt");
  EXPECT_EQ(repr_float(1.0 / 3.0, 2, false, "pt"), "0.33pt");
  // NaN has no digits to put a unit on, so it is written as a product with 1pt.
  EXPECT_EQ(repr_float(NAN, 2, false, "pt"), "float.nan * 1pt");
}

TEST(NumberText, FloatDisplay) {
  // Display uses the minus sign U+2212, while repr keeps the ASCII hyphen.
  EXPECT_EQ(display_float(-1.5), "\u22121.5");
  EXPECT_EQ(display_float(3.0), "3");
  EXPECT_EQ(display_float(-0.0), "0");
  EXPECT_EQ(display_float(NAN), "NaN");
  EXPECT_EQ(display_float(INFINITY), "\u221E");
}

TEST(NumberText, IntInBase) {
  EXPECT_EQ(format_int_in_base(255, 16), "ff");
  EXPECT_EQ(format_int_in_base(-10, 2), "\u22121010");
  EXPECT_EQ(format_int_in_base(0, 7), "0");
  // The magnitude 2^63 does not fit in int64, so negating the input first would overflow.
  EXPECT_EQ(format_int_in_base(INT64_MIN, 2), "\u2212" + std::string("1") + std::string(63, '0'));
  EXPECT_EQ(format_int_in_base(35, 36), "z");
}

TEST(NumberText, ParenList) {
  std::vector<std::string> five(5, "123456789");
  EXPECT_EQ(format_paren_list(five, false),
            "(\n  123456789,\n  123456789,\n  123456789,\n  123456789,\n  123456789,\n)");
  std::vector<std::string> one{"a"};
  EXPECT_EQ(format_paren_list(one, true), "(a,)");
  EXPECT_EQ(format_paren_list({}, false), "()");
  // An item with a line break forces the broken layout, and its own lines move in by two spaces.
  std::vector<std::string> nested{"x", "(\n  a,\n)"};
  EXPECT_EQ(format_paren_list(nested, false), "(\n  x, (\n    a,\n  )\n)");
}

TEST(NumberText, JoinList) {
  std::vector<std::string> two{"a", "b"}, three{"a", "b", "c"};
  EXPECT_EQ(join_str_list(two, "and"), "a and b");
  EXPECT_EQ(join_str_list(three, "or"), "a, b, or c");
}

}  // namespace
