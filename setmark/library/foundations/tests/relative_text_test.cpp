// Float and relative-length debug texts of element debug output.
#include "library/foundations/relative_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace setmark {
namespace {

TEST(ElementDebugText, Floats) {
  struct Case {
    double x;
    const char* text;
  };
  // The cases sit on both sides of the switch to exponent form: 9999999999999998.0 and 0.0001 are
  // written out, 1e16 and 1.5e-5 are not. Whole numbers written out keep their ".0".
  const Case cases[] = {
      {50.0, "50.0"}, {0.25, "0.25"}, {-3.0, "-3.0"}, {0.0, "0.0"}, {1e16, "1e16"}, {1.5e-5, "1.5e-5"},
      {9999999999999998.0, "9999999999999998.0"}, {0.0001, "0.0001"}, {-2.5e20, "-2.5e20"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_float_element(c.x), c.text) << c.x;
}

TEST(ElementDebugText, RelativeLengths) {
  const double pt = kUnitsPerPt;
  // A part that is zero is left out, but when both are zero "0.0pt" remains, so the text is never
  // empty.
  EXPECT_EQ(debug_relative(Relative{Ratio{0.0}, Length{0, 0}}), "0.0pt");
  EXPECT_EQ(debug_relative(Relative{Ratio{0.5}, Length{0, 0}}), "50.0%");
  EXPECT_EQ(debug_relative(Relative{Ratio{0.5}, Length{pt, 0}}), "50.0% + 1.0pt");
  // The resolved form takes a plain ratio and a length in internal units, so 2 * pt prints as
  // 2.0pt.
  EXPECT_EQ(debug_resolved_relative(0.0, 2 * pt), "2.0pt");
  EXPECT_EQ(debug_resolved_relative(0.25, 0.0), "25.0%");
  EXPECT_EQ(debug_resolved_relative(0.25, 2 * pt), "25.0% + 2.0pt");
}

}  // namespace
}  // namespace setmark
