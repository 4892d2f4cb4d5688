// Alignments resolved for a text direction into per-axis alignments, and the offset of
// an aligned item inside free space.
#pragma once
#include <optional>

#include "library/foundations/layout_values.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/length.hpp"

namespace setmark {

// The text direction: the given one, else right-to-left for a right-to-left language.
Direction text_direction(std::optional<Direction> dir, bool lang_is_rtl);
// Left-to-right and top-to-bottom run forward; the other two are reversed.
bool direction_is_forward(Direction dir);

// One horizontal part for the direction (`start` is the end edge when reversed; `left`
// and `right` never change). Outer parts use the same table without `center`.
AxisAlignment resolve_axis_alignment_dir(HAlign h, Direction dir);
// Both axes: a missing horizontal part resolves as `start`, a missing vertical part as
// the start; vertical parts keep their code.
Axes<AxisAlignment> resolve_alignment_dir(const Alignment& a, Direction dir);

// The offset inside `free` space: 0, half (0 when not a number) or all of it.
double align_position(AxisAlignment a, double free);

}  // namespace setmark
