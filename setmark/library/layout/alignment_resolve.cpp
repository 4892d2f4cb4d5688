/*
 * Turns script-level alignments into start, center or end on each axis, and then into an offset
 * within free space. Only the horizontal part depends on the direction.
 */
#include "library/layout/alignment_resolve.hpp"

#include <cmath>

namespace setmark {

Direction text_direction(std::optional<Direction> dir, bool lang_is_rtl) {
  if (dir) return *dir;
  return lang_is_rtl ? Direction::Rtl : Direction::Ltr;
}

bool direction_is_forward(Direction dir) { return dir == Direction::Ltr || dir == Direction::Ttb; }

AxisAlignment resolve_axis_alignment_dir(HAlign h, Direction dir) {
  bool forward = direction_is_forward(dir);
  switch (h) {
    // `start` and `end` swap when the direction is reversed: under Rtl, `start` gives End, while
    // `left` still gives Start.
    case HAlign::Start: return forward ? AxisAlignment::Start : AxisAlignment::End;
    case HAlign::Left: return AxisAlignment::Start;
    case HAlign::Center: return AxisAlignment::Center;
    case HAlign::Right: return AxisAlignment::End;
    case HAlign::End: return forward ? AxisAlignment::End : AxisAlignment::Start;
  }
  return AxisAlignment::Start;
}

Axes<AxisAlignment> resolve_alignment_dir(const Alignment& a, Direction dir) {
  AxisAlignment x = resolve_axis_alignment_dir(a.h.value_or(HAlign::Start), dir);
  // The cast needs VAlign and AxisAlignment to number their values alike.
  AxisAlignment y = a.v ? AxisAlignment(std::uint8_t(*a.v)) : AxisAlignment::Start;
  return {x, y};
}

// With 30 free, the offsets are 0, 15 and 30. Negative space gives negative offsets: -10 centred
// gives -5.
double align_position(AxisAlignment a, double free) {
  switch (a) {
    case AxisAlignment::Start: return 0.0;
    case AxisAlignment::Center: {
      double half = free / 2.0;
      return std::isnan(half) ? 0.0 : half;
    }
    case AxisAlignment::End: return free;
  }
  return 0.0;
}

}  // namespace setmark
