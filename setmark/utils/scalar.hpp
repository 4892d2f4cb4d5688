// Scalar: the engine's 64-bit float that never holds NaN, with its ordering.
#pragma once

namespace setmark {

struct Scalar {
  double v = 0.0;
  constexpr Scalar() = default;
  constexpr Scalar(double x) : v(x != x ? 0.0 : x) {}  // NOLINT: implicit by design
};

int scalar_cmp(Scalar a, Scalar b);
bool scalar_eq(Scalar a, Scalar b);

}  // namespace setmark
