// The visualize library: colours, gradients, strokes and the drawing elements.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "library/foundations/value.hpp"

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_visualize();

// The vertices of `polygon.regular`: n + 1 points (the last repeats the first) on the
// circle of diameter `size`, moved so that the smallest coordinates are zero.
std::vector<std::pair<Length, Length>> regular_polygon_points(Length size, std::uint64_t vertices);
// Binds `polygon.regular`. Called by install_visualize.
void install_polygon_regular();

}  // namespace setmark
