// The paint cast.
#include "library/visualize/paint.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// The index is the position of the alternative inside the paint variant: color 0, gradient 1,
// tiling 2. Reordering the alternatives breaks these checks; the message names them in that order.
TEST(PaintCast, Cases) {
  auto red = cast_paint(ScriptValue(Color{}));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->index(), 0u);
  EXPECT_EQ(cast_paint(ScriptValue(Gradient{}))->index(), 1u);
  EXPECT_EQ(cast_paint(ScriptValue(Tiling{}))->index(), 2u);
  EXPECT_EQ(cast_outcome(cast_paint(str_value("red"))), "expected color, gradient, or tiling, found string");
}

}  // namespace
