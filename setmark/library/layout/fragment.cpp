/*
 * Wraps a frame as a one-frame fragment and takes it out again, with any other count being fatal.
 */
#include "library/layout/fragment.hpp"

#include <string>

#include "utils/fatal.hpp"

namespace setmark {

LayoutFragment fragment_from_frame(Frame frame) {
  LayoutFragment f;
  f.frames.reserve(1);
  f.frames.push_back(std::move(frame));
  return f;
}

Frame fragment_into_frame(LayoutFragment fragment, std::source_location caller) {
  if (fragment.frames.size() != 1)
    fatal("expected exactly one frame (found " + std::to_string(fragment.frames.size()) + ", expected 1) at " +
          caller.file_name() + ":" + std::to_string(caller.line()));
  // The fragment came in by value, so its frame can be moved out.
  return std::move(fragment.frames.front());
}

}  // namespace setmark
