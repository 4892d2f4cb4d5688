// The stops of sharp and repeated gradients.
#pragma once
#include <span>
#include <vector>

#include "library/foundations/value.hpp"

namespace setmark {

struct ColorStop {
  Color color;
  double offset = 0;
};
// The i-th sampled colour with the i-th position, as many as the shorter list; a
// position that is not a number becomes 0.
std::vector<ColorStop> sharp_gradient_stops(std::span<const Color> colors, std::span<const double> positions);
// n copies of the stops squeezed into [0, 1]; with `mirror` every odd copy runs backwards.
std::vector<ColorStop> repeated_gradient_stops(std::span<const ColorStop> stops, std::size_t n, bool mirror);
// Drops every stop equal to the one before it (same colour, same offset).
void dedup_adjacent_stops(std::vector<ColorStop>& stops);

}  // namespace setmark
