// What laying content out across a region sequence gives: one frame per region used, the
// first region's first; and the conversions to and from one frame.
#pragma once
#include <cstdint>
#include <source_location>
#include <vector>

#include "library/layout/frame.hpp"

namespace setmark {

struct LayoutFragment {
  std::vector<Frame> frames;
};

// A fragment of exactly this frame (room for one).
LayoutFragment fragment_from_frame(Frame frame);
// The only frame of a fragment that must hold exactly one; any other count is a broken
// invariant reported at the calling layout routine.
Frame fragment_into_frame(LayoutFragment fragment,
                          std::source_location caller = std::source_location::current());

}  // namespace setmark
