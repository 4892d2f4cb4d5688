// How far what a frame draws reaches, past its edges too: a frame is never larger than its
// region, so content that overflows it shows only in its items.
#pragma once
#include "library/layout/frame.hpp"

namespace setmark {

// The box of what a frame draws, from its origin, in internal units: text runs (a size
// above their baseline down to it), pictures and the geometry of shapes (a stroked line's
// without the run-on of half its thickness at each end, as lines meeting at corners have),
// into groups that only move their content; a clipped or transformed group counts as its
// frame. `any` is false when it draws nothing.
struct DrawnReach {
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0;
};
DrawnReach frame_drawn_reach(const Frame& f);

}  // namespace setmark
