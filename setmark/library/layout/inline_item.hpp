// What an inline element (an inline equation) hands to paragraph layout: spacing the line
// may break at, or a laid-out piece.
#pragma once
#include <variant>

#include "library/layout/frame.hpp"

namespace setmark {

struct InlineSpacing {
  AbsLength amount;
  bool weak = false;
};

struct InlineItem {
  std::variant<InlineSpacing, Frame> value;
};

}  // namespace setmark
