/*
 * Runs the size choice over a table of work areas and scales, covering exact fits, near misses,
 * shortened heights and scales that produce infinity or NaN.
 */
#include "app/sizing/window_size.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace proselane::sizing {
namespace {

TEST(ChooseMainWindowSize, PresetsAndCaps) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::uint32_t width, height;
    double scale;
    std::optional<LogicalSize> expected;
  };
  // A width between two presets falls to the narrower one: 1366 is below 1600, so 1280 is chosen,
  // and 728 leaves room for the full 720.
  const Case cases[] = {
      {1920, 1040, 1.0, LogicalSize{1600, 900}},
      {1920, 1040, 1.5, LogicalSize{1280, 1040 / 1.5}},  // height capped at 693.33…
      {1366, 728, 1.0, LogicalSize{1280, 720}},
      {1280, 680, 1.25, LogicalSize{1024, 544}},
      {1024, 728, 1.25, LogicalSize{800, 450}},          // W = 819.2
      {760, 700, 1.0, std::nullopt},
      // Equality counts.
      {1600, 900, 1.0, LogicalSize{1600, 900}},
      {2560, 1440, 2.0, LogicalSize{1280, 720}},
      {1024, 600, 1.0, LogicalSize{1024, 600}},
      {920, 518, 1.0, LogicalSize{920, 518}},
      {800, 450, 1.0, LogicalSize{800, 450}},
      {7999, 4500, 10.0, std::nullopt},                  // W = 799.9
      // Height shortened, width never reduced.
      {1600, 500, 1.0, LogicalSize{1600, 500}},
      // Not-a-number rules.
      {1920, 1080, kNaN, std::nullopt},
      {1920, 0, 0.0, LogicalSize{1600, 900}},            // W = inf, H = 0/0 = NaN: preset height
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the rows share the same assertions.
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.scale);
    const auto got = choose_main_window_size(c.width, c.height, c.scale);
    // Stops the test on a mismatch, so the expected value is not dereferenced below when it is
    // empty.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      // The width is copied from a preset and compares exactly; the height may come from a
      // division, so it gets a tolerance of a few rounding steps.
      EXPECT_EQ(got->width, c.expected->width);
      EXPECT_DOUBLE_EQ(got->height, c.expected->height);
    }
  }
}

}  // namespace
}  // namespace proselane::sizing
