// The region that `measure` lays content out into.
#include "library/layout/measure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/foundations/cascade.hpp"
#include "library/foundations/length_bindings.hpp"

namespace setmark {
namespace {

// Saves the current resolver in the member initializer, before the constructor body installs the
// new one, so the destructor can put it back for later tests.
struct TextSizeScope {
  TextSizeResolver saved = text_size_resolver();
  explicit TextSizeScope(TextSizeResolver r) { set_text_size_resolver(r); }
  ~TextSizeScope() { set_text_size_resolver(saved); }
};

TEST(MeasureRegion, AutoIsUnboundedAndEmResolvesAgainstTheTextSize) {
  TextSizeScope size([](const StyleCascade*) { return 11 * kUnitsPerPt; });
  StyleCascade chain;
  // 10pt + 2em at a text size of 11pt gives 10 + 22 = 32pt.
  auto [w, h] = measure_region_size(Length{10 * kUnitsPerPt, 2}, std::nullopt, &chain);
  EXPECT_DOUBLE_EQ(w, 32 * kUnitsPerPt);
  EXPECT_TRUE(std::isinf(h));
}

TEST(MeasureRegion, NonFiniteProductsCountAsZero) {
  TextSizeScope size([](const StyleCascade*) { return std::numeric_limits<double>::infinity(); });
  StyleCascade chain;
  // 1em times infinity is infinite and 0em times infinity is NaN; both count as 0, which leaves
  // 5pt and 0.
  auto [w, h] = measure_region_size(Length{5 * kUnitsPerPt, 1}, Length{0, 0}, &chain);
  EXPECT_DOUBLE_EQ(w, 5 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(h, 0);
}

}  // namespace
}  // namespace setmark
