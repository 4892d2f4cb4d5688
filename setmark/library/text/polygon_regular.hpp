// The vertices of `polygon.regular`.
#pragma once
#include <cstdint>
#include <utility>

#include "library/foundations/value.hpp"

namespace setmark {

// The i-th of n vertices on the circle of radius r, the polygon shifted to touch both
// axes (NaN parts count as 0).
std::pair<Length, Length> regular_polygon_vertex(std::uint64_t i, std::uint64_t n, Length r);

// Binds `regular` in the polygon element's scope.
void install_polygon_regular();

}  // namespace setmark
