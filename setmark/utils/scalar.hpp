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
// Scales in place: a NaN factor counts as 0, and a NaN product (infinity times 0) is
// stored as 0.
void scalar_mul_assign(Scalar& value, double factor);

}  // namespace setmark
