/*
 * Compares and scales Scalars; the comparisons check for NaN again because v is public and can be
 * set past the constructor.
 */
#include "utils/scalar.hpp"

#include <cmath>

#include "utils/fatal.hpp"

namespace setmark {

int scalar_cmp(Scalar a, Scalar b) {
  if (std::isnan(a.v) || std::isnan(b.v)) fatal("float is NaN");
  return a.v < b.v ? -1 : a.v > b.v ? 1 : 0;
}

void scalar_mul_assign(Scalar& value, double factor) {
  if (std::isnan(factor)) factor = 0.0;
  // Rebuilding through the constructor is what clears a NaN product.
  value = Scalar(value.v * factor);
}

bool scalar_eq(Scalar a, Scalar b) {
  if (std::isnan(a.v) || std::isnan(b.v)) fatal("float is NaN");
  return a.v == b.v;
}

}  // namespace setmark
