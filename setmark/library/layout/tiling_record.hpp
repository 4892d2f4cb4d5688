// The shared record of a tiling paint: the laid-out tile, its size, the spacing between
// tiles and what the tiling is placed against.
#pragma once
#include <optional>

#include "library/layout/frame.hpp"
#include "library/visualize/color_bindings.hpp"

namespace setmark {

struct TilingRecord {
  Frame frame;
  mutable HashCell frame_hash;  // of `frame`, 0 until computed
  Size size;
  Size spacing;
  std::optional<RelativePlacement> relative;  // none: auto
};

}  // namespace setmark
