// Rounding to decimal digits, and the ordering of the engine's scalar floats.
#pragma once
#include <cstdint>
#include <optional>

namespace setmark {

double round_to_digits(double x, std::int16_t digits);
std::optional<std::int64_t> round_int_to_digits(std::int64_t value, std::int16_t digits);

// A 64-bit float that never holds NaN; producing arithmetic turns NaN into 0.
struct Scalar {
  double v = 0.0;
  constexpr Scalar() = default;
  constexpr Scalar(double x) : v(x != x ? 0.0 : x) {}  // NOLINT: implicit by design
};

int scalar_cmp(Scalar a, Scalar b);
bool scalar_eq(Scalar a, Scalar b);

}  // namespace setmark
