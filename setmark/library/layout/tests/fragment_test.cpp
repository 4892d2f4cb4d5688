// One frame as a fragment and back.
#include "library/layout/fragment.hpp"

#include <gtest/gtest.h>

#include "utils/fatal.hpp"

namespace setmark {
namespace {

// Wraps a frame in a fragment and takes it out again, checking that size, baseline, kind, hash and
// the shared item list survive. Taking the frame out consumes the fragment and demands exactly one
// frame, so counts of zero and two must raise a fatal error.
Frame sample() {
  Frame f = frame_hard({abs_pt(10), abs_pt(20)});
  f.baseline = abs_pt(15);
  frame_push(f, {abs_pt(1), abs_pt(2)}, LinkItem{Str("u"), {abs_pt(1), abs_pt(1)}});
  return f;
}

TEST(Fragment, OneFrameRoundTrip) {
  Frame f = sample();
  LayoutFragment frag = fragment_from_frame(f);
  EXPECT_EQ(frag.frames.size(), 1u);
  // The vector is sized for exactly one frame, with no spare room.
  EXPECT_EQ(frag.frames.capacity(), 1u);
  Frame back = fragment_into_frame(std::move(frag));
  EXPECT_TRUE(frame_shares_items(back, f));  // moved, not copied
  EXPECT_EQ(back.size, f.size);
  ASSERT_TRUE(back.baseline);
  EXPECT_EQ(back.baseline->v, f.baseline->v);
  EXPECT_EQ(back.kind, FrameKind::Hard);
  EXPECT_EQ(frame_hash(back), frame_hash(f));
}

TEST(Fragment, AnyOtherCountIsFatal) {
  for (std::size_t n : {0u, 2u}) {
    LayoutFragment frag;
    for (std::size_t i = 0; i < n; ++i) frag.frames.push_back(sample());
    try {
      fragment_into_frame(std::move(frag));
      // Reached only if nothing was thrown; it records a failure and lets the loop go on.
      ADD_FAILURE() << n << " frames taken";
    } catch (const FatalError& e) {
      EXPECT_NE(e.message().find("expected exactly one frame (found " + std::to_string(n) + ", expected 1) at "),
                std::string::npos) << e.message();
      // Reported at the caller.
      EXPECT_NE(e.message().find("fragment_test.cpp"), std::string::npos) << e.message();
    }
  }
}

}  // namespace
}  // namespace setmark
