/*
 * Computes the stop lists of derived gradients as plain data, with no shared state. One function
 * pairs colors with positions up to the shorter input, another packs n scaled copies of a list
 * into one, and the last drops a stop equal to its predecessor. Mirroring a list that runs from 0
 * to 1 doubles the stop where copies meet, which the last function can merge.
 */
#include "library/visualize/gradient_stops.hpp"

#include <algorithm>
#include <cmath>

#include "library/visualize/color.hpp"

namespace setmark {

std::vector<ColorStop> sharp_gradient_stops(std::span<const Color> colors, std::span<const double> positions) {
  std::size_t n = std::min(colors.size(), positions.size());
  std::vector<ColorStop> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(ColorStop{colors[i], std::isnan(positions[i]) ? 0.0 : positions[i]});
  return out;
}

std::vector<ColorStop> repeated_gradient_stops(std::span<const ColorStop> stops, std::size_t n, bool mirror) {
  std::vector<ColorStop> out;
  out.reserve(stops.size() * n);
  double count = double(n);
  for (std::size_t i = 0; i < n; ++i) {
    double fi = double(i);
    std::vector<ColorStop> copy(stops.begin(), stops.end());
    bool backwards = mirror && i % 2 == 1;
    for (auto& s : copy) {
      double t = s.offset;
      // With n = 2 and mirroring, a stop at 0.25 lands at 0.125 in the first copy and at (2 -
      // 0.25) / 2 = 0.875 in the second.
      double offset = backwards ? ((fi + 1.0) - t) / count : (fi + t) / count;
      s.offset = std::isnan(offset) ? 0.0 : offset;
    }
    // Mirroring turns ascending offsets into descending ones; reversing restores the order.
    if (backwards && copy.size() >= 2) std::reverse(copy.begin(), copy.end());
    out.insert(out.end(), copy.begin(), copy.end());
  }
  return out;
}

void dedup_adjacent_stops(std::vector<ColorStop>& stops) {
  auto same = [](const ColorStop& a, const ColorStop& b) {
    return a.offset == b.offset && color_equals(a.color, b.color);
  };
  stops.erase(std::unique(stops.begin(), stops.end(), same), stops.end());
}

}  // namespace setmark
