// The paint cast.
#include "library/visualize/paint.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

template <class T>
std::string error_of(const CastResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}

ScriptValue s(std::string_view t) { return ScriptValue(Str(t)); }

TEST(PaintCast, Cases) {
  auto red = cast_paint(ScriptValue(Color{}));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->index(), 0u);
  EXPECT_EQ(cast_paint(ScriptValue(Gradient{}))->index(), 1u);
  EXPECT_EQ(cast_paint(ScriptValue(Tiling{}))->index(), 2u);
  EXPECT_EQ(error_of(cast_paint(s("red"))), "expected color, gradient, or tiling, found string");
}

}  // namespace
